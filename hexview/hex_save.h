#pragma once
// Saving the hex view's bytes. When they go back to the file they were read from and their
// length is unchanged, only the changed ranges are written, in place, with a journal of their
// old bytes (save_journal.h). Otherwise the whole content is streamed from the piece table into
// a new file that takes the old one's place with its identity (links, owner, mode, ACLs,
// extended attributes), as every other save of the program does.

#include <cstdint>
#include <string>
#include <vector>

#include "hexview/hex_buffer.h"
#include "hexview/save_journal.h"
#include "platform/file_io.h"

namespace korvane {

// read_only: nothing was written, the file has no write permission bit (see
// SaveOptions::overwrite_read_only).
enum class HexSaveStatus { ok, open_failed, write_failed, leftover_journal, read_only };

struct HexSaveResult {
    HexSaveStatus status = HexSaveStatus::open_failed;
    bool in_place = false;      // only the changed ranges were written
    int64_t bytes_written = 0;  // bytes of the file written (journal not counted)
    std::string kept_copy;      // where the old content is, when a failed save left it aside
};

// In-place saves are used up to this many changed bytes; beyond, the stream is cheaper than
// keeping their old bytes for undo.
inline constexpr int64_t kInPlaceLimit = int64_t{64} << 20;

// The ranges where the buffer differs from its file as the file is now.
std::vector<ByteRange> changed_ranges(const HexBuffer& buffer);

// Writes the buffer to path. A save to the buffer's own file marks the buffer saved and keeps
// its history readable; a save to another path changes nothing in the buffer.
HexSaveResult save_hex_buffer(HexBuffer& buffer, const std::string& path,
                              const CrashPoint& crash = {}, const SaveOptions& options = {});

}  // namespace korvane
