/*
 * Edits bytes by swapping piece tables instead of moving data. An edit checks its range, stores
 * the bytes it brings and lets Apply build a new table, keeping the tables before and after as a
 * step, so undo and redo only switch between them. Pieces point into blocks and sources by raw
 * pointer, so both are kept until Release. Observers are told before and after each change to the
 * bytes.
 */
#include "hexview/hex_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace korvane {

namespace {

// Typed and small pasted bytes share blocks of this size; larger pastes get a block each.
constexpr size_t kSharedBlock = size_t{64} << 10;

}  // namespace

// Returns room for n bytes, not yet filled, at an address that stays valid until Release, or null
// when memory runs out.
uint8_t* HexBuffer::Store(int64_t n) {
    const size_t size = static_cast<size_t>(n);
    try {
        // Above 16 KiB a run gets its own block, so moving on to a new shared block leaves less
        // than 16 KiB of the old one unused.
        if (size > kSharedBlock / 4) {
            m_blocks.emplace_back(new uint8_t[size]);
            return m_blocks.back().get();
        }
        if (!m_shared || m_shared_used + size > kSharedBlock) {
            m_blocks.emplace_back(new uint8_t[kSharedBlock]);
            m_shared = m_blocks.back().get();
            m_shared_used = 0;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    uint8_t* at = m_shared + m_shared_used;
    m_shared_used += size;
    return at;
}

// Tables and steps go before the sources and blocks their pieces point into. The typing run ends
// too, since m_typed_byte points into a block freed here. Observers stay registered.
void HexBuffer::Release() {
    m_table = PieceTable();
    m_saved = m_table;
    m_steps.clear();
    m_done = 0;
    m_typing = false;
    m_sources.clear();
    m_blocks.clear();
    m_shared = nullptr;
    m_shared_used = 0;
    m_file.reset();
    m_has_data = false;
}

// Installs the first table after Release. The caller passes old_length because Release has already
// emptied the table. m_saved gets the same tree, which makes the buffer count as unmodified.
void HexBuffer::Take(PieceTable table, std::shared_ptr<ByteSource> source, int64_t old_length) {
    if (source) m_sources.push_back(std::move(source));
    m_table = std::move(table);
    m_saved = m_table;
    m_has_data = true;
    Notify({0, old_length, Length()});
}

bool HexBuffer::Assign(const uint8_t* source, int64_t n) {
    if (n < 0 || (source == nullptr && n > 0)) n = 0;
    // Observers must let go of the old bytes before Release frees them. `source` must not point
    // into this buffer's own storage, as it is read only after that.
    NotifyChanging();
    const int64_t old_length = Length();
    // The old bytes go first, so that the copy never sits beside them.
    Release();
    FileBuffer block = FileBuffer::allocate(static_cast<size_t>(n));
    if (!block) {
        // The old bytes are already gone, so observers still hear that the length fell to 0.
        Notify({0, old_length, 0});
        return false;
    }
    if (n > 0) std::memcpy(block.get(), source, static_cast<size_t>(n));
    auto memory = std::make_shared<MemorySource>(std::move(block), n);
    // The piece holds only a raw pointer; Take puts the owning pointer into m_sources, and the
    // move leaves the object's address unchanged.
    const Piece piece{nullptr, memory.get(), 0, n};
    Take(PieceTable::Of(piece), std::move(memory), old_length);
    return true;
}

bool HexBuffer::Adopt(FileBuffer block, int64_t n) {
    // Refused before anything is released, so the current bytes stay and no notice goes out.
    if (n < 0 || (!block && n > 0) || (block && block.size() < static_cast<size_t>(n)))
        return false;
    NotifyChanging();
    const int64_t old_length = Length();
    Release();
    auto memory = std::make_shared<MemorySource>(std::move(block), n);
    const Piece piece{nullptr, memory.get(), 0, n};
    Take(PieceTable::Of(piece), std::move(memory), old_length);
    return true;
}

bool HexBuffer::Open(std::shared_ptr<FileSource> file) {
    if (!file) return false;
    NotifyChanging();
    const int64_t old_length = Length();
    Release();
    // `file` is a reference of the call's own, so reopening the file already shown survives
    // Release.
    m_file = file;
    const Piece piece{nullptr, file.get(), 0, file->Size()};
    Take(PieceTable::Of(piece), std::move(file), old_length);
    return true;
}

uint8_t HexBuffer::At(int64_t i) const {
    uint8_t b = 0;
    m_table.Read(i, &b, 1);
    return b;
}

HexEdit HexBuffer::Apply(int64_t first, int64_t last, const Piece& piece, bool typing) {
    NotifyChanging();
    Step step;
    step.before = m_table;
    m_table = m_table.Replace(first, last, piece);
    step.after = m_table;
    step.change = {first, last - first, piece.length};
    // Cuts off the undone steps, which no longer follow from the bytes. With 5 steps and m_done at
    // 3, the last two go and the new one becomes the fourth.
    m_steps.resize(m_done);
    m_steps.push_back(std::move(step));
    m_done = m_steps.size();
    m_typing = typing;
    Notify({first, last - first, piece.length});
    return HexEdit::done;
}

HexEdit HexBuffer::ReplaceByte(int64_t i, uint8_t value) {
    if (!m_has_data || i < 0 || i >= Length()) return HexEdit::out_of_range;
    if (ReadOnly()) return HexEdit::read_only;
    uint8_t* at = Store(1);
    if (!at) return HexEdit::no_memory;
    *at = value;
    return Apply(i, i + 1, Piece{at, nullptr, 0, 1}, false);
}

HexEdit HexBuffer::TypeByte(int64_t i, uint8_t value) {
    if (!m_has_data || i < 0 || i >= Length()) return HexEdit::out_of_range;
    if (ReadOnly()) return HexEdit::read_only;
    // A run goes on only if the last step was typing, nothing is undone, and the current table is
    // still the one that step left.
    const bool run =
        m_typing && m_done > 0 && m_done == m_steps.size() && m_steps.back().after.SameAs(m_table);
    if (run && i == m_typed_at) {
        // The same byte again (its second digit): the run's own stored byte changes.
        NotifyChanging();
        *m_typed_byte = value;
        // No new table is needed: m_table and the step's `after` both reach the byte through the
        // same pointer, so both see the new value.
        Notify({i, 1, 1});
        return HexEdit::done;
    }
    uint8_t* at = Store(1);
    if (!at) return HexEdit::no_memory;
    *at = value;
    if (run && i == m_typed_at + 1) {
        NotifyChanging();
        m_table = m_table.Replace(i, i + 1, Piece{at, nullptr, 0, 1});
        Step& step = m_steps.back();
        step.after = m_table;
        const int64_t lo = std::min(step.change.position, i);
        const int64_t hi = std::max(step.change.position + step.change.inserted, i + 1);
        // Widens the step over the new byte. A step of {10, 1, 1} followed by typing at 11 becomes
        // {10, 2, 2}; both counts match because typing overwrites. The notice below covers just
        // the new byte.
        step.change = {lo, hi - lo, hi - lo};
        Notify({i, 1, 1});
    } else {
        Apply(i, i + 1, Piece{at, nullptr, 0, 1}, true);
    }
    m_typed_at = i;
    m_typed_byte = at;
    return HexEdit::done;
}

HexEdit HexBuffer::InsertGap(int64_t position, int64_t n) {
    return ReplaceRange(position, position, nullptr, n);
}

HexEdit HexBuffer::DeleteRange(int64_t first, int64_t last) {
    return ReplaceRange(first, last, nullptr, 0);
}

HexEdit HexBuffer::ReplaceRange(int64_t first, int64_t last, const uint8_t* source, int64_t n,
                                int64_t zeros) {
    if (!m_has_data || first < 0 || first > last || last > Length() || n < 0 || zeros < 0)
        return HexEdit::out_of_range;
    // n and zeros are bounded one by one first, so the sum on the next line cannot overflow.
    if (n > kHexMaxLength || zeros > kHexMaxLength ||
        Length() - (last - first) + n + zeros > kHexMaxLength)
        return HexEdit::too_long;
    if (ReadOnly()) return HexEdit::read_only;
    // Returning before Apply also keeps the steps redo can bring back.
    if (first == last && n + zeros == 0) {  // told, but nothing to take back
        NotifyChanging();
        Notify({first, 0, 0});
        return HexEdit::done;
    }
    // Bytes from outside are copied into the buffer's own blocks, zeros are a piece of their own.
    if (source != nullptr && n > 0) {
        // Zeros that follow copied bytes are stored with them, because Apply takes a single piece.
        uint8_t* at = Store(n + zeros);
        if (!at) return HexEdit::no_memory;
        std::memcpy(at, source, static_cast<size_t>(n));
        std::memset(at + n, 0, static_cast<size_t>(zeros));
        return Apply(first, last, Piece{at, nullptr, 0, n + zeros}, false);
    }
    // A piece with neither bytes nor a source stands for zeros; with length 0 this is a plain
    // delete.
    return Apply(first, last, Piece{nullptr, nullptr, 0, n + zeros}, false);
}

bool HexBuffer::Undo(HexChange* change) {
    if (!CanUndo()) return false;
    NotifyChanging();
    const Step& step = m_steps[--m_done];
    m_table = step.before;
    m_typing = false;
    // Undo runs the change backwards, so the counts swap: an insert recorded as {5, 0, 3} is
    // announced as {5, 3, 0}.
    const HexChange c{step.change.position, step.change.inserted, step.change.removed};
    if (change) *change = c;
    Notify(c);
    return true;
}

bool HexBuffer::Redo(HexChange* change) {
    if (!CanRedo()) return false;
    NotifyChanging();
    const Step& step = m_steps[m_done++];
    m_table = step.after;
    m_typing = false;
    if (change) *change = step.change;
    Notify(step.change);
    return true;
}

void HexBuffer::MarkSaved() {
    m_saved = m_table;
    // If the run went on, typing the same byte again would change it in place under m_saved as
    // well, and Modified would miss it.
    m_typing = false;
}

void HexBuffer::Rebase(std::shared_ptr<FileSource> file) {
    if (!file) return;
    NotifyChanging();
    const PieceTable fresh = PieceTable::Of(Piece{nullptr, file.get(), 0, file->Size()});
    // The trees equal to the bytes now become the fresh one, so that undo and redo back to
    // this point find the buffer unmodified.
    for (Step& step : m_steps) {
        // This must run while m_table still holds the old tree, which is what the steps are
        // compared with.
        if (step.before.SameAs(m_table)) step.before = fresh;
        if (step.after.SameAs(m_table)) step.after = fresh;
    }
    m_table = fresh;
    m_saved = fresh;
    m_typing = false;
    m_file = file;
    // Added beside the old sources, not in their place, since the remaining steps may still read
    // from those.
    m_sources.push_back(std::move(file));
    Notify({0, Length(), Length()});
}

void HexBuffer::DropHistory() {
    m_steps.clear();
    m_done = 0;
    m_typing = false;
}

void HexBuffer::AddObserver(HexBufferObserver* observer) {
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
