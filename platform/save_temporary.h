// The hidden temporary file a save writes beside its target (".korvane-save-XXXXXX") and renames
// over it once complete. A save that is ended part-way must not leave it behind: it may be as
// large as the file saved, in a sample folder that nobody looks into.
//
//  - Ended by a signal that can be caught (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE...): the
//    handler removes every temporary file being written, then ends the process as the signal
//    would have.
//  - Killed outright (SIGKILL, a crash, a power cut): the next save in that folder removes it.
//    A file is taken for such a leftover only when all of these hold: its name is exactly the
//    stem and six letters or digits; it is a regular file with one link, not a link; it belongs
//    to this process's user; it was last written over a minute ago; and no process holds the
//    lock that every save keeps on its temporary file while it writes it (so a slow save of
//    another process is never taken for a dead one). Backup copies (".korvane-backup-...") are
//    never removed: one may hold the only whole copy of a file's old content.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr char kSaveTemporaryStem[] = ".korvane-save";
inline constexpr std::chrono::seconds kStaleSaveAge{60};

// Whether a file name has the form of a save's temporary file: the stem, "-", six letters or
// digits.
bool is_save_temporary_name(std::string_view name);

// While it lives, the temporary file `path` (opened as `fd`) is locked against the stale-file
// removal of other saves and is removed if a signal ends the process. The handlers are installed
// once, for the signals whose action is still the default one (an ignored signal stays ignored,
// a program's own handler stays its own).
class SaveTemporaryGuard {
public:
    SaveTemporaryGuard(const std::string& path, int fd);
    ~SaveTemporaryGuard();
    SaveTemporaryGuard(const SaveTemporaryGuard&) = delete;
    SaveTemporaryGuard& operator=(const SaveTemporaryGuard&) = delete;

private:
    int m_slot = -1;
};

// Removes the leftover temporary files of earlier saves in `folder` (see above); the number
// removed.
std::size_t remove_stale_save_temporaries(const std::string& folder,
                                          std::chrono::seconds min_age = kStaleSaveAge);

}  // namespace korvane
