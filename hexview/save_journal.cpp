/*
 * Saves changed ranges in place under a rollback journal, and undoes a save that stopped halfway.
 * write_with_journal first clears any earlier journal, then copies the old bytes into a new one,
 * overwrites the file and finally unlinks the journal, with a sync between these stages.
 * recover_journal reads the same layout back, checks it whole and writes the old bytes over the
 * file. The writer also calls it when overwriting fails, so both ways of rolling back share one
 * path.
 */
#include "hexview/save_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvane {

namespace {

// Layout: "KVJRNL1\0", file size, range count; per range offset, length, old bytes; then
// "KVJEND1\0" and the FNV-1a hash of everything before it. Numbers are little-endian 64-bit.
constexpr char kHead[8] = {'K', 'V', 'J', 'R', 'N', 'L', '1', '\0'};
constexpr char kTail[8] = {'K', 'V', 'J', 'E', 'N', 'D', '1', '\0'};
// Ranges are copied in pieces of this size, so the buffer stays at 4 MiB or less: a 10 MiB range
// goes as 4, 4 and 2.
constexpr size_t kPiece = size_t{4} << 20;

// A running hash: feeding the bytes in several pieces gives the same value as feeding them at
// once. The writer adds piece by piece, while recovery hashes the whole journal in one call.
struct Hash {
    uint64_t h = 0xcbf29ce484222325ull;
    void add(const uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    }
};

// Shifting makes the byte order independent of the machine: 0x0102 is stored as 02 01 and then six
// zeros.
void put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t get64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= uint64_t{p[i]} << (8 * i);
    return v;
}

// "a.bin" gives ".", "/a.bin" gives "/" and "/d/a.bin" gives "/d".
std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creating or unlinking a file changes its folder, and syncing the file alone does not make that
// change durable.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// pwrite may take fewer bytes than asked or be interrupted by a signal, so the loop goes on from
// where it got to.
bool write_at(int fd, const uint8_t* p, size_t n, int64_t at) {
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return true;
}

// Reaching the end of the file before n bytes counts as failure, since pread then returns 0.
bool read_at(int fd, uint8_t* p, size_t n, int64_t at) {
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
        at += r;
    }
    return true;
}

// Owns one descriptor and closes it on every return path. A negative value stands for a failed
// open; copying is deleted because two owners would close the same descriptor twice.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::string journal_path(const std::string& path) {
    return path + ".korvane-journal";
}

JournalStatus write_with_journal(
    const std::string& path, int64_t file_size, const std::vector<ByteRange>& ranges,
    const std::function<bool(int64_t offset, uint8_t* out, size_t n)>& new_bytes,
    std::vector<std::vector<uint8_t>>* old_kept, const CrashPoint& crash) {
    int step = 0;
    // With two ranges and no failure the steps are 1 header, 2 and 3 old bytes, 4 tail, 5 journal
    // sync, 6 and 7 new bytes, 8 file sync.
    auto crashed = [&] { return crash && crash(++step); };
    const std::string journal = journal_path(path);
    // An earlier journal has to be dealt with before the old bytes are read, because a rollback
    // changes the file they come from.
    if (::access(journal.c_str(), F_OK) == 0) {
        const RecoveryResult r = recover_journal(path);
        if (r.what == Recovery::failed) return JournalStatus::leftover;
    }
    Fd file(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size != file_size)
        return JournalStatus::open_failed;
    for (const ByteRange& r : ranges)
        if (r.offset < 0 || r.length <= 0 || r.offset + r.length > file_size)
            return JournalStatus::open_failed;

    // 1. The journal: header, every range's old bytes, the tail; synced with its folder.
    Fd j(::open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    // O_EXCL makes the open fail if a journal exists by now, so its old bytes are not overwritten.
    if (j.get() < 0) return JournalStatus::open_failed;
    Hash hash;
    int64_t at = 0;
    std::vector<uint8_t> buffer;
    // Everything before the tail goes through here, which keeps the hash and the write position in
    // step.
    auto emit = [&](const uint8_t* p, size_t n) {
        hash.add(p, n);
        const bool ok = write_at(j.get(), p, n, at);
        at += static_cast<int64_t>(n);
        return ok;
    };
    bool ok = true;
    uint8_t head[24];
    std::memcpy(head, kHead, 8);
    put64(head + 8, static_cast<uint64_t>(file_size));
    put64(head + 16, ranges.size());
    ok = emit(head, sizeof head);
    if (crashed()) return JournalStatus::crashed;
    if (old_kept) old_kept->clear();
    for (const ByteRange& r : ranges) {
        if (!ok) break;
        uint8_t rh[16];
        put64(rh, static_cast<uint64_t>(r.offset));
        put64(rh + 8, static_cast<uint64_t>(r.length));
        ok = emit(rh, sizeof rh);
        if (old_kept) old_kept->emplace_back();
        for (int64_t done = 0; ok && done < r.length;) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(r.length - done, kPiece));
            buffer.resize(n);
            ok = read_at(file.get(), buffer.data(), n, r.offset + done) && emit(buffer.data(), n);
            if (ok && old_kept)
                old_kept->back().insert(old_kept->back().end(), buffer.begin(), buffer.end());
            done += static_cast<int64_t>(n);
        }
        if (crashed()) return JournalStatus::crashed;
    }
    uint8_t tail[16];
    std::memcpy(tail, kTail, 8);
    put64(tail + 8, hash.h);
    // Written without emit, because the hash covers only the bytes before the tail.
    ok = ok && write_at(j.get(), tail, sizeof tail, at);
    if (crashed()) return JournalStatus::crashed;
    // The journal must be on disk before the file changes; otherwise a power cut could leave new
    // bytes in the file and no complete journal to undo them.
    ok = ok && ::fsync(j.get()) == 0;
    sync_folder(folder_of(journal));
    if (crashed()) return JournalStatus::crashed;
    if (!ok) {
        ::unlink(journal.c_str());
        return JournalStatus::write_failed;
    }

    // 2. The new bytes in place, then synced.
    for (const ByteRange& r : ranges) {
        for (int64_t done = 0; ok && done < r.length;) {
            const size_t n = static_cast<size_t>(std::min<int64_t>(r.length - done, kPiece));
            buffer.resize(n);
            ok = new_bytes(r.offset + done, buffer.data(), n) &&
                 write_at(file.get(), buffer.data(), n, r.offset + done);
            done += static_cast<int64_t>(n);
        }
        if (crashed()) return JournalStatus::crashed;
    }
    // The new bytes must be durable before the journal goes, as until then it is the only way
    // back.
    ok = ok && ::fsync(file.get()) == 0;
    if (crashed()) return JournalStatus::crashed;
    if (!ok) {
        // The old bytes go back from the journal; if that fails too the journal stays for the
        // next open.
        recover_journal(path);
        return JournalStatus::write_failed;
    }

    // 3. Done: the journal goes.
    ::unlink(journal.c_str());
    // If the removal were lost in a crash, the journal would reappear and the next recovery would
    // undo a finished save.
    sync_folder(folder_of(journal));
    return JournalStatus::ok;
}

RecoveryResult recover_journal(const std::string& path) {
    RecoveryResult out;
    const std::string journal = journal_path(path);
    // O_NONBLOCK keeps the open from waiting on a FIFO of this name; the regular file check below
    // then rejects it.
    Fd j(::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (j.get() < 0) return out;
    out.journal = journal;
    // From here each early return reports failed and leaves the journal in place, unless a later
    // line sets another result.
    out.what = Recovery::failed;
    struct stat js {};
    if (::fstat(j.get(), &js) != 0 || !S_ISREG(js.st_mode)) return out;
    const int64_t size = js.st_size;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(size, 0)));
    if (!bytes.empty() && !read_at(j.get(), bytes.data(), bytes.size(), 0)) return out;

    // Complete: head, ranges that add up, tail with the right hash. Anything less was never
    // finished, and the file was not touched before it was.
    bool complete = size >= 40 && std::memcmp(bytes.data(), kHead, 8) == 0 &&
                    std::memcmp(bytes.data() + size - 16, kTail, 8) == 0;
    if (complete) {
        // The size check has passed, so size is at least 40 (24 bytes of header, 16 of tail) and
        // these subtractions stay in range.
        Hash hash;
        hash.add(bytes.data(), static_cast<size_t>(size - 16));
        complete = hash.h == get64(bytes.data() + size - 8);
    }
    if (!complete) {
        ::unlink(journal.c_str());
        out.what = Recovery::unfinished;
        return out;
    }
    const int64_t file_size = static_cast<int64_t>(get64(bytes.data() + 8));
    const uint64_t count = get64(bytes.data() + 16);
    Fd file(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    struct stat st {};
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size != file_size)
        return out;
    // Checked whole before the first byte goes back.
    int64_t at = 24;
    // The range records must fill the space from byte 24 up to the tail exactly.
    const int64_t end = size - 16;
    std::vector<ByteRange> ranges;
    for (uint64_t i = 0; i < count; ++i) {
        // This also bounds the loop: a huge count ends as soon as fewer than 16 bytes remain.
        if (end - at < 16) return out;
        const ByteRange r{static_cast<int64_t>(get64(bytes.data() + at)),
                          static_cast<int64_t>(get64(bytes.data() + at + 8))};
        at += 16;
        // Comparing with differences instead of sums avoids overflow. The offset is checked
        // against file_size first, so file_size - r.offset is not negative.
        if (r.offset < 0 || r.length < 0 || r.length > end - at || r.offset > file_size ||
            r.length > file_size - r.offset)
            return out;
        ranges.push_back(r);
        at += r.length;
    }
    // Ranges of 10 and 5 bytes end at 24 + 16 + 10 + 16 + 5 = 71, so that journal has to be 87
    // bytes long.
    if (at != end) return out;
    at = 24;
    // A second walk over the same records, skipping each 16-byte range header. Stopping partway
    // does no harm to the journal, so a later run can write the same bytes again.
    for (const ByteRange& r : ranges) {
        at += 16;
        if (!write_at(file.get(), bytes.data() + at, static_cast<size_t>(r.length), r.offset))
            return out;
        at += r.length;
    }
    // The restored bytes are synced before the journal is unlinked, for the same reason as in a
    // save.
    if (::fsync(file.get()) != 0) return out;
    ::unlink(journal.c_str());
    sync_folder(folder_of(journal));
    out.what = Recovery::rolled_back;
    return out;
}

}  // namespace korvane
