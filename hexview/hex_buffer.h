#pragma once
// The bytes a hex view shows, with their one owner. Every change goes
// through the edit operations below and is announced to the observers, so
// views never touch the block.
//
// Cost: replacing a byte costs O(1); inserting, deleting or replacing a range
// moves the bytes after it once and allocates at most one new block (only
// when the block has no room left). The block keeps spare room after a
// growth, so a run of small inserts into a big buffer does not reallocate
// every time.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/file_buffer.h"

namespace korvane {

// The longest buffer a view holds: its length is a signed 32-bit count, and
// the loader refuses files longer than this.
inline constexpr int32_t kHexMaxLength = INT32_MAX;

// What an edit did: `removed` bytes at `position` were replaced by `inserted`
// new ones (a byte overwritten in place is removed 1, inserted 1).
struct HexChange {
    int32_t position = 0;
    int32_t removed = 0;
    int32_t inserted = 0;
};

enum class HexEdit {
    done,
    out_of_range,  // a position or range outside 0 ... length, or no data
    too_long,      // the result would be longer than kHexMaxLength
    no_memory,     // the larger block could not be allocated
};

class HexBufferObserver {
public:
    virtual ~HexBufferObserver() = default;
    // Before any byte changes or the block is released: a reader on another
    // thread must let go of the block now.
    virtual void OnBytesChanging() {}
    // After the bytes changed; for a new buffer, position 0, removed the old
    // length, inserted the new one.
    virtual void OnBytesChanged(const HexChange& change) = 0;
};

class HexBuffer {
public:
    HexBuffer() = default;
    HexBuffer(const HexBuffer&) = delete;
    HexBuffer& operator=(const HexBuffer&) = delete;

    // Takes a copy of n bytes. The old block is released first, so a reload
    // never holds two buffers; when the copy cannot be allocated the buffer is
    // left without data and false is returned.
    bool Assign(const uint8_t* source, int32_t n);
    // Takes ownership of `block` (at least n bytes); a null block stands for
    // an empty buffer when n == 0 and is refused otherwise.
    bool Adopt(FileBuffer block, int32_t n);

    bool HasData() const { return static_cast<bool>(m_block); }
    int32_t Length() const { return m_length; }
    const uint8_t* Data() const { return m_block.get(); }
    uint8_t At(int32_t i) const { return m_block.get()[static_cast<size_t>(i)]; }
    // Bytes the block holds beyond the length (room for inserts without a new block).
    int64_t Spare() const { return m_capacity - m_length; }

    HexEdit ReplaceByte(int32_t i, uint8_t value);
    // n zero bytes before the byte at `position` (0 <= position <= length).
    HexEdit InsertGap(int32_t position, int32_t n);
    // Removes [first, last), 0 <= first <= last <= length.
    HexEdit DeleteRange(int32_t first, int32_t last);
    // Replaces [first, last) by n bytes from `source` (zeros when null) and
    // then `zeros` zero bytes, in one move of the tail.
    HexEdit ReplaceRange(int32_t first, int32_t last, const uint8_t* source, int32_t n,
                         int32_t zeros = 0);

    void AddObserver(HexBufferObserver* observer);
    void RemoveObserver(HexBufferObserver* observer);

private:
    void Take(FileBuffer block, int64_t capacity, int32_t n);
    void NotifyChanging();
    void Notify(const HexChange& change);

    FileBuffer m_block;
    int64_t m_capacity = 0;  // bytes the block holds, always at least 1 with data
    int32_t m_length = 0;
    std::vector<HexBufferObserver*> m_observers;
};

}  // namespace korvane
