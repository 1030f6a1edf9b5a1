#pragma once
// Writing changed ranges of a file in place with their old bytes kept in a journal beside it.
// The journal is written and synced (with its folder) before the file is touched, and removed
// only after the file is synced; so whenever the work stops, the file holds its old bytes (the
// journal is unfinished or the file untouched) or the journal holds them (recover_journal puts
// them back). A journal is hostile input like any file: every range is checked against the
// file's length and the journal's checksum before a byte is written.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

// The journal's name: the file's name with ".korvane-journal" appended, in the same folder.
std::string journal_path(const std::string& path);

struct ByteRange {
    int64_t offset = 0;
    int64_t length = 0;
};

// Tests stop a save where a crash would: called after every write and every sync with its
// number (1, 2, ...); returning true ends the save there and then, leaving everything as it is.
using CrashPoint = std::function<bool(int step)>;

enum class JournalStatus {
    ok,
    open_failed,   // the file or the journal cannot be opened or created
    write_failed,  // a write or sync failed (the old bytes were put back where they could be)
    leftover,      // a journal of an earlier save is still there and could not be recovered
    crashed,       // stopped by the crash point
};

// Writes new bytes over `ranges` (sorted, not overlapping, within the file) of the file at
// path, whose length is file_size. new_bytes(offset, out, n) gives the new bytes; the old ones
// are read from the file itself. `old_kept` receives the old bytes, range by range.
JournalStatus write_with_journal(
    const std::string& path, int64_t file_size, const std::vector<ByteRange>& ranges,
    const std::function<bool(int64_t offset, uint8_t* out, size_t n)>& new_bytes,
    std::vector<std::vector<uint8_t>>* old_kept = nullptr, const CrashPoint& crash = {});

enum class Recovery {
    none,         // no journal
    rolled_back,  // an interrupted save was taken back: the file holds its old bytes again
    unfinished,   // a journal that was never completed was removed; the file was not touched
    failed,       // the journal is there but could not be applied (it stays)
};

struct RecoveryResult {
    Recovery what = Recovery::none;
    std::string journal;
};

// Looks for the journal of path and applies it.
RecoveryResult recover_journal(const std::string& path);

}  // namespace korvane
