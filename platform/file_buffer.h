// The one block type that holds a whole file's bytes: the PDF check, the hex view and the
// command line all read into it.
#pragma once

#include <cstddef>
#include <memory>

namespace korvane {

// Owns a block of exactly the requested size (at least one byte is allocated, so an empty file
// still has a block). Large blocks are private mappings of their own, given back whole when
// freed; they ask for no huge pages (a fault could wait for memory compaction).
class FileBuffer {
public:
    FileBuffer() = default;
    // An empty FileBuffer (get() == nullptr) when the memory cannot be had.
    static FileBuffer allocate(std::size_t size);
    // The same for a block that is written whole at once (a file read into it): `populate`
    // has a large block's memory mapped in at once rather than page by page.
    static FileBuffer allocate(std::size_t size, bool populate);
    // Has the memory of [offset, offset + size) of a large block mapped in now, in one call
    // rather than a fault a page (a block filled piece by piece, each piece just before it is
    // written). Does nothing for a small block or where the system cannot.
    void populate(std::size_t offset, std::size_t size) const;
    // Takes over a block from new[] of at least `size` bytes (null with size 0 is an empty
    // buffer of one byte; null otherwise yields an empty FileBuffer).
    static FileBuffer adopt(std::unique_ptr<unsigned char[]> block, std::size_t size);
    ~FileBuffer();
    FileBuffer(FileBuffer&& other) noexcept;
    FileBuffer& operator=(FileBuffer&& other) noexcept;
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    unsigned char* get() const { return m_data; }
    std::size_t size() const { return m_size; }
    explicit operator bool() const { return m_data != nullptr; }
    // Makes only the first `size` bytes count (a file that shrank while it was read); the
    // block itself stays as it was allocated. Larger sizes are ignored.
    void shrink_to(std::size_t size) {
        if (size < m_size) m_size = size;
    }

private:
    void release();

    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped_size = 0;  // non-zero when the block is a private mapping
};

}  // namespace korvane
