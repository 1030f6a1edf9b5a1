#include "platform/file_buffer.h"

#include <algorithm>
#include <new>
#include <utility>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_PLAIN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_PLAIN_HEAP 1
#endif
#endif

#if !defined(_WIN32) && !defined(KORVANE_PLAIN_HEAP) && defined(MAP_ANONYMOUS)
#define KORVANE_MAP_LARGE_BLOCKS 1
#endif

namespace korvane {
namespace {
#ifdef KORVANE_MAP_LARGE_BLOCKS
// From this size on a block of its own is returned to the system as soon as it is freed.
constexpr std::size_t kMapFrom = std::size_t{2} << 20;
#endif
}  // namespace

FileBuffer FileBuffer::allocate(std::size_t size) {
    return allocate(size, false);
}

FileBuffer FileBuffer::allocate(std::size_t size, bool populate) {
    FileBuffer b;
    b.m_size = size;
#ifdef KORVANE_MAP_LARGE_BLOCKS
    // Sanitizer builds keep the heap so that a read past the end is caught.
    if (size >= kMapFrom) {
        // No huge-page hint: under the common "madvise" defrag setting a fault in such a block
        // waits for the kernel to compact memory, and a load then takes anywhere from the
        // plain read's time to many times it. Where the system hands out huge pages by itself
        // ("always"), the block gets them without asking.
        //
        // Populated, the block's pages are all had in one call instead of one fault each,
        // which takes less time for a block the caller fills at once.
        int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_POPULATE
        if (populate) flags |= MAP_POPULATE;
#endif
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
        if (p == MAP_FAILED) return FileBuffer();
        b.m_data = static_cast<unsigned char*>(p);
        b.m_mapped_size = size;
        return b;
    }
#endif
    (void)populate;
    b.m_data = new (std::nothrow) unsigned char[size ? size : 1];
    if (!b.m_data) b.m_size = 0;
    return b;
}

void FileBuffer::populate(std::size_t offset, std::size_t size) const {
#if defined(KORVANE_MAP_LARGE_BLOCKS) && defined(MADV_POPULATE_WRITE)
    if (!m_mapped_size || offset >= m_mapped_size) return;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t from = offset & ~(page - 1);
    const std::size_t to = offset + std::min(size, m_mapped_size - offset);
    // A failure (an older kernel) leaves the pages to be faulted in as they are written.
    (void)::madvise(m_data + from, to - from, MADV_POPULATE_WRITE);
#else
    (void)offset;
    (void)size;
#endif
}

FileBuffer FileBuffer::adopt(std::unique_ptr<unsigned char[]> block, std::size_t size) {
    if (!block) return size == 0 ? allocate(0) : FileBuffer();
    FileBuffer b;
    // m_mapped_size stays 0, so even a block past kMapFrom goes back through delete[], matching
    // its new[].
    b.m_data = block.release();
    b.m_size = size;
    return b;
}

FileBuffer::~FileBuffer() {
    release();
}

FileBuffer::FileBuffer(FileBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_mapped_size(std::exchange(other.m_mapped_size, 0)) {}

FileBuffer& FileBuffer::operator=(FileBuffer&& other) noexcept {
    // On a self-move, release() would free the very block being kept.
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapped_size = std::exchange(other.m_mapped_size, 0);
    }
    return *this;
}

void FileBuffer::release() {
    if (!m_data) return;
#if !defined(_WIN32)
    if (m_mapped_size) {
        ::munmap(m_data, m_mapped_size);
        m_data = nullptr;
        return;
    }
#endif
    delete[] m_data;
    // The sizes stay stale: move assignment overwrites them next, and the destructor no longer
    // needs them.
    m_data = nullptr;
}

}  // namespace korvane
