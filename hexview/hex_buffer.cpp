/*
 * Keeps the bytes in one block with spare room behind them and tells observers before and after a
 * change. InsertGap and DeleteRange are special cases of ReplaceRange, which moves the tail and
 * fills the gap; Assign and Adopt swap the whole block through Take. Lengths are 32-bit, while
 * sums and capacities are worked out in 64 bits because they can pass INT32_MAX.
 */
#include "hexview/hex_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace korvane {

namespace {

FileBuffer allocate(int64_t n) {
    return FileBuffer::allocate(static_cast<size_t>(n));
}

// Room for a grown buffer of `needed` bytes: a sixteenth more, between 4 KiB
// and 64 MiB, so repeated inserts rarely reallocate and a 1 GiB buffer does
// not ask for much beyond what it needs.
int64_t grown_capacity(int64_t needed) {
    // For example, 1 MiB needed gets 64 KiB of slack, and 10,000 bytes get the minimum of 4096.
    const int64_t slack = std::clamp<int64_t>(needed / 16, 4096, 64 << 20);
    // The cap is the longest length plus one spare byte. ReplaceRange has already refused anything
    // longer than kHexMaxLength, so the cap cannot cut below what is needed.
    return std::min<int64_t>(needed + slack, int64_t{kHexMaxLength} + 1);
}

}  // namespace

// Installs a new block and announces it as a replacement of everything. The removed count is read
// from m_length, so a caller must leave the old length there until this call.
void HexBuffer::Take(FileBuffer block, int64_t capacity, int32_t n) {
    const int32_t old_length = m_length;
    m_block = std::move(block);
    m_capacity = capacity;
    m_length = n;
    Notify({0, old_length, n});
}

bool HexBuffer::Assign(const uint8_t* source, int32_t n) {
    if (n < 0 || (source == nullptr && n > 0)) n = 0;
    const int32_t old_length = m_length;
    // Must come before the old block is dropped, since a reader on another thread may still be
    // using it.
    NotifyChanging();
    m_block = FileBuffer();
    m_capacity = 0;
    m_length = 0;
    // One spare byte keeps an empty buffer a valid block.
    FileBuffer block = allocate(int64_t{n} + 1);
    if (!block) {
        Notify({0, old_length, 0});
        return false;
    }
    if (n > 0) std::memcpy(block.get(), source, static_cast<size_t>(n));
    // The length was set to 0 in case the allocation failed. It is put back for a moment so that
    // Take reports the old length as removed.
    m_length = old_length;
    Take(std::move(block), int64_t{n} + 1, n);
    return true;
}

bool HexBuffer::Adopt(FileBuffer block, int32_t n) {
    if (n < 0 || (!block && n > 0) || (block && block.size() < static_cast<size_t>(n)))
        return false;
    NotifyChanging();
    if (!block) {
        // An empty buffer still owns a block of one byte, which is what makes HasData true for it.
        block = allocate(1);
        if (!block) return false;
    }
    // The block's full size counts, not n, so any excess becomes room for later inserts.
    const int64_t capacity = static_cast<int64_t>(block.size());
    Take(std::move(block), capacity, n);
    return true;
}

HexEdit HexBuffer::ReplaceByte(int32_t i, uint8_t value) {
    if (!m_block || i < 0 || i >= m_length) return HexEdit::out_of_range;
    NotifyChanging();
    m_block.get()[static_cast<size_t>(i)] = value;
    Notify({i, 1, 1});
    return HexEdit::done;
}

HexEdit HexBuffer::InsertGap(int32_t position, int32_t n) {
    return ReplaceRange(position, position, nullptr, n);
}

HexEdit HexBuffer::DeleteRange(int32_t first, int32_t last) {
    return ReplaceRange(first, last, nullptr, 0);
}

HexEdit HexBuffer::ReplaceRange(int32_t first, int32_t last, const uint8_t* source, int32_t n,
                                int32_t zeros) {
    if (!m_block || first < 0 || first > last || last > m_length || n < 0 || zeros < 0)
        return HexEdit::out_of_range;
    // Computed in 64 bits: a full buffer plus an insert would overflow int32_t before the limit
    // could be tested.
    const int64_t new_length = int64_t{m_length} - (last - first) + n + zeros;
    if (new_length > kHexMaxLength) return HexEdit::too_long;
    // Fits in 32 bits, because the inserted bytes are part of new_length, which has just been
    // checked.
    const auto inserted = static_cast<int32_t>(int64_t{n} + zeros);
    NotifyChanging();
    const size_t head = static_cast<size_t>(first);
    const size_t tail = static_cast<size_t>(m_length - last);
    uint8_t* room = nullptr;
    if (new_length <= m_capacity) {
        // In place: the tail moves once to its new start.
        uint8_t* p = m_block.get();
        // The old and new places of the tail may overlap, hence memmove. Replacing [2, 5) of 10
        // bytes by 5 moves the 5 tail bytes from 5 to 7. When the sizes match, nothing moves.
        if (tail > 0 && inserted != last - first) std::memmove(p + head + inserted, p + last, tail);
        room = p + head;
    } else {
        // One new block: the head and the tail are copied once each.
        int64_t capacity = grown_capacity(new_length);
        FileBuffer block = allocate(capacity);
        if (!block) {
            // If the slack cannot be had, the exact size is tried. The old block is still in
            // place, so no_memory leaves the bytes and the length as they were.
            capacity = new_length;
            block = allocate(capacity);
            if (!block) return HexEdit::no_memory;
        }
        std::memcpy(block.get(), m_block.get(), head);
        if (tail > 0) std::memcpy(block.get() + head + inserted, m_block.get() + last, tail);
        m_block = std::move(block);
        m_capacity = capacity;
        room = m_block.get() + head;
    }
    if (source != nullptr && n > 0) std::memcpy(room, source, static_cast<size_t>(n));
    // Without a source the zeros start at the gap's beginning and cover n as well; InsertGap
    // relies on this.
    const int32_t zero_from = source != nullptr ? n : 0;
    if (inserted > zero_from)
        std::memset(room + zero_from, 0, static_cast<size_t>(inserted - zero_from));
    m_length = static_cast<int32_t>(new_length);
    Notify({first, last - first, inserted});
    return HexEdit::done;
}

void HexBuffer::AddObserver(HexBufferObserver* observer) {
    // Null is ignored, and a second registration has no effect, so an observer is told once per
    // change.
    if (observer &&
        std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void HexBuffer::RemoveObserver(HexBufferObserver* observer) {
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

void HexBuffer::NotifyChanging() {
    const std::vector<HexBufferObserver*> observers = m_observers;
    for (HexBufferObserver* o : observers) o->OnBytesChanging();
}

void HexBuffer::Notify(const HexChange& change) {
    // A copy: an observer may remove itself while being told.
    const std::vector<HexBufferObserver*> observers = m_observers;
    for (HexBufferObserver* o : observers) o->OnBytesChanged(change);
}

}  // namespace korvane
