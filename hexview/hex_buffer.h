#pragma once
// The bytes a hex view shows, with their one owner: a byte source (a file read on demand, or a
// block in memory) under a piece table of the edits, and the history of those edits for undo and
// redo. Every change goes through the operations below and is announced to the observers, so
// views never touch the pieces.
//
// Cost: every edit costs O(log p) for p pieces, whatever the length, plus the bytes it brings;
// nothing moves the bytes after an edit. A run of typing over consecutive bytes is one undo step
// and one piece; every other edit (insert, delete, cut, paste, clear) is one step of its own.

#include <cstdint>
#include <memory>
#include <vector>

#include "hexview/byte_source.h"
#include "hexview/piece_table.h"
#include "platform/file_buffer.h"

namespace korvane {

// The longest buffer a view holds: far beyond any file, and small enough that row and pixel
// arithmetic on offsets never overflows 64 bits.
inline constexpr int64_t kHexMaxLength = int64_t{1} << 48;

// What an edit did: `removed` bytes at `position` were replaced by `inserted`
// new ones (a byte overwritten in place is removed 1, inserted 1).
struct HexChange {
    int64_t position = 0;
    int64_t removed = 0;
    int64_t inserted = 0;
};

enum class HexEdit {
    done,
    out_of_range,  // a position or range outside 0 ... length, or no data
    too_long,      // the result would be longer than kHexMaxLength
    no_memory,     // the bytes brought in could not be stored
    read_only,     // the file was opened read-only
};

class HexBufferObserver {
public:
    virtual ~HexBufferObserver() = default;
    // Before any byte changes or the source is released: a reader on another
    // thread must let go of the pieces now.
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

    // Takes a copy of n bytes. The old bytes are released first, so a reload
    // never holds two buffers; when the copy cannot be allocated the buffer is
    // left without data and false is returned.
    bool Assign(const uint8_t* source, int64_t n);
    // Takes ownership of `block` (at least n bytes); a null block stands for
    // an empty buffer when n == 0 and is refused otherwise.
    bool Adopt(FileBuffer block, int64_t n);
    // Shows a file read on demand; the history starts empty and the buffer is unmodified.
    bool Open(std::shared_ptr<FileSource> file);

    bool HasData() const { return m_has_data; }
    int64_t Length() const { return m_table.Length(); }
    uint8_t At(int64_t i) const;
    // Copies [from, from + n) (within the length) into out; false when a source byte could not
    // be read (it reads as zero).
    bool Read(int64_t from, uint8_t* out, size_t n) const { return m_table.Read(from, out, n); }
    const PieceTable& Table() const { return m_table; }
    // The file the buffer was opened from (or last saved into), when it shows one.
    const std::shared_ptr<FileSource>& File() const { return m_file; }
    bool ReadOnly() const { return m_file && m_file->ReadOnly(); }

    HexEdit ReplaceByte(int64_t i, uint8_t value);
    // Typing over byte i: joins the undo step and the piece of the typing just before it when
    // that typed at i or i - 1 and nothing else happened since.
    HexEdit TypeByte(int64_t i, uint8_t value);
    // n zero bytes before the byte at `position` (0 <= position <= length).
    HexEdit InsertGap(int64_t position, int64_t n);
    // Removes [first, last), 0 <= first <= last <= length.
    HexEdit DeleteRange(int64_t first, int64_t last);
    // Replaces [first, last) by n bytes from `source` (zeros when null) and
    // then `zeros` zero bytes, as one step.
    HexEdit ReplaceRange(int64_t first, int64_t last, const uint8_t* source, int64_t n,
                         int64_t zeros = 0);
    // The next typing starts a step of its own.
    void EndTypingRun() { m_typing = false; }

    // --- history --------------------------------------------------------------
    bool CanUndo() const { return m_done > 0; }
    bool CanRedo() const { return m_done < m_steps.size(); }
    // Steps done (undo takes the last of them back); the history holds DoneSteps() plus the
    // ones redo can bring back.
    size_t DoneSteps() const { return m_done; }
    // Takes the last step back (or does it again); false when there is none. `change` tells
    // what the bytes did, as an edit's notice does.
    bool Undo(HexChange* change = nullptr);
    bool Redo(HexChange* change = nullptr);
    // Whether the bytes differ from what was last opened or saved (undo back to that point
    // makes the buffer unmodified again).
    bool Modified() const { return m_has_data && !m_table.SameAs(m_saved); }
    // The bytes now are those of the file.
    void MarkSaved();
    // After a save that put a new file in place: the bytes now come from `file`, one piece;
    // the history stays and still reads the old file's bytes through the sources it had.
    void Rebase(std::shared_ptr<FileSource> file);
    // After a save that rewrote the file the history read from: the history is dropped.
    void DropHistory();

    void AddObserver(HexBufferObserver* observer);
    void RemoveObserver(HexBufferObserver* observer);

private:
    struct Step {
        PieceTable before, after;
        HexChange change;
    };
    void Release();
    void Take(PieceTable table, std::shared_ptr<ByteSource> source, int64_t old_length);
    HexEdit Apply(int64_t first, int64_t last, const Piece& piece, bool typing);
    uint8_t* Store(int64_t n);
    void NotifyChanging();
    void Notify(const HexChange& change);

    bool m_has_data = false;
    PieceTable m_table;
    PieceTable m_saved;
    std::shared_ptr<FileSource> m_file;
    // Every source and block a tree of the history may read from.
    std::vector<std::shared_ptr<ByteSource>> m_sources;
    std::vector<std::unique_ptr<uint8_t[]>> m_blocks;
    uint8_t* m_shared = nullptr;  // the block typed bytes go to, and how much of it is used
    size_t m_shared_used = 0;
    std::vector<Step> m_steps;
    size_t m_done = 0;
    // The typing run: the last byte typed and where its value is stored.
    bool m_typing = false;
    int64_t m_typed_at = 0;
    uint8_t* m_typed_byte = nullptr;
    std::vector<HexBufferObserver*> m_observers;
};

}  // namespace korvane
