#include "hexview/hex_save.h"

#include <sys/stat.h>

#include <algorithm>

namespace korvane {

std::vector<ByteRange> changed_ranges(const HexBuffer& buffer) {
    std::vector<ByteRange> out;
    const std::shared_ptr<FileSource>& file = buffer.File();
    auto add = [&out](int64_t at, int64_t n) {
        if (n <= 0) return;
        if (!out.empty() && out.back().offset + out.back().length == at)
            out.back().length += n;
        else
            out.push_back({at, n});
    };
    const auto old = file ? file->OldRanges() : std::vector<std::pair<int64_t, int64_t>>{};
    buffer.Table().ForEach(0, buffer.Length(), [&](const Piece& p, int64_t at) {
        if (!(file && p.source == file.get() && p.offset == at)) {
            add(at, p.length);
            return true;
        }
        // The file's own bytes at their own place, except where the file has changed since it
        // was opened (an earlier save wrote there): those still read the bytes of then.
        int64_t from = at;
        const int64_t end = at + p.length;
        auto it = std::upper_bound(old.begin(), old.end(), std::make_pair(at, INT64_MAX));
        if (it != old.begin()) --it;
        for (; it != old.end() && it->first < end; ++it) {
            const int64_t s = std::max(it->first, at), e = std::min(it->first + it->second, end);
            if (s >= e) continue;
            from = std::max(from, s);
            add(s, e - s);
            from = e;
        }
        return true;
    });
    return out;
}

namespace {

bool is_own_file(const HexBuffer& buffer, const std::string& path) {
    return buffer.File() && buffer.File()->SameFile(path);
}

}  // namespace

HexSaveResult save_hex_buffer(HexBuffer& buffer, const std::string& path, const CrashPoint& crash,
                              const SaveOptions& options) {
    HexSaveResult out;
    if (path.empty()) return out;
    // A file whose owner took every write bit away is written only when the user has said so,
    // whichever way the bytes get there.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0 &&
        !options.overwrite_read_only) {
        out.status = HexSaveStatus::read_only;
        return out;
    }
    const std::shared_ptr<FileSource> file = buffer.File();
    const bool same_inode = is_own_file(buffer, path);
    // A file deleted or replaced under the view is still its own file by name: saving there
    // brings the bytes back.
    const bool own = same_inode || (file && file->Path() == path);
    if (same_inode && !file->IsBlockDevice() && file->Check() == SourceHealth::ok &&
        buffer.Length() == file->Size()) {
        const std::vector<ByteRange> ranges = changed_ranges(buffer);
        int64_t changed = 0;
        for (const ByteRange& r : ranges) changed += r.length;
        if (changed <= kInPlaceLimit) {
            // The old bytes are kept by the source before the first write: a later range's
            // new bytes may come from an earlier range's old place, and undo reads them too.
            for (const ByteRange& r : ranges) {
                std::vector<uint8_t> old(static_cast<size_t>(r.length));
                if (!file->ReadFile(r.offset, old.data(), old.size())) {
                    out.status = HexSaveStatus::write_failed;
                    return out;
                }
                file->KeepOldBytes(r.offset, old);
            }
            const PieceTable table = buffer.Table();
            const JournalStatus s = ranges.empty()
                                        ? JournalStatus::ok
                                        : write_with_journal(
                                              path, file->Size(), ranges,
                                              [&table](int64_t at, uint8_t* p, size_t n) {
                                                  return table.Read(at, p, n);
                                              },
                                              nullptr, crash);
            switch (s) {
            case JournalStatus::ok:
                buffer.MarkSaved();
                out.status = HexSaveStatus::ok;
                out.in_place = true;
                out.bytes_written = changed;
                return out;
            case JournalStatus::open_failed:
                // No journal beside the file (a folder that takes no new file) or the file
                // cannot be opened for writing: nothing was written; the whole content goes
                // the way of every other save, which knows those cases.
                break;
            case JournalStatus::leftover: out.status = HexSaveStatus::leftover_journal; return out;
            default: out.status = HexSaveStatus::write_failed; return out;
            }
        }
    }

    SaveContent content;
    content.size = static_cast<uint64_t>(buffer.Length());
    const PieceTable table = buffer.Table();
    content.read = [&table](uint64_t at, uint8_t* p, size_t n) {
        table.Read(static_cast<int64_t>(at), p, n, true);
        return true;
    };
    content.reads_target = same_inode;
    const SaveResult r = save_file_content(path, content, options);
    out.kept_copy = r.kept_copy;
    switch (r.status) {
    case WriteStatus::ok: out.status = HexSaveStatus::ok; break;
    case WriteStatus::open_failed: out.status = HexSaveStatus::open_failed; return out;
    case WriteStatus::write_failed: out.status = HexSaveStatus::write_failed; return out;
    case WriteStatus::read_only: out.status = HexSaveStatus::read_only; return out;
    }
    out.bytes_written = buffer.Length();
    if (!own) return out;
    // The file at path is a new one (or the old one rewritten whole): the bytes come from it now.
    OpenedSource reopened = FileSource::Open(path);
    if (r.method == SaveMethod::in_place) buffer.DropHistory();
    if (reopened.source)
        buffer.Rebase(std::move(reopened.source));
    else
        buffer.MarkSaved();
    return out;
}

}  // namespace korvane
