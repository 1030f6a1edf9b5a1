/*
 * Supplies the viewer's bytes from a memory block or an open descriptor. Open() builds the file
 * source and fixes its length; Read() then collects pages from Page(), a least recently used cache
 * filled by ReadRaw(), while ReadDirect() calls ReadRaw() at once. Both finish with Overlay(),
 * which lays the bytes stored by KeepOldBytes() over the result. The kept ranges have a lock and
 * the health state is atomic, but the cache has neither and belongs to one thread.
 */
#include "hexview/byte_source.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <linux/fs.h>
#endif

namespace korvane {

bool MemorySource::ReadDirect(int64_t offset, uint8_t* out, size_t n) const {
    if (offset < 0 || static_cast<uint64_t>(offset) + n > static_cast<uint64_t>(m_size))
        return false;
    if (n > 0) std::memcpy(out, m_block.get() + offset, n);
    return true;
}

namespace {

// Reads of at least this many bytes skip the holes of sparse files.
constexpr size_t kHoleCheckFrom = size_t{256} << 10;

// Needed beside the trial open in Open(), because root can open even a 0444 file for writing.
bool no_one_may_write(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// st_size does not give a block device's length, so the kernel is asked, with a seek to the end as
// fallback; failure gives 0.
int64_t device_size(int fd) {
#ifdef BLKGETSIZE64
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKGETSIZE64, &bytes) == 0) return static_cast<int64_t>(bytes);
#endif
    const off_t end = ::lseek(fd, 0, SEEK_END);
    return end > 0 ? static_cast<int64_t>(end) : 0;
}

}  // namespace

FileSource::~FileSource() {
    if (m_fd >= 0) ::close(m_fd);
}

OpenedSource FileSource::Open(const std::string& path) {
    OpenedSource out;
    if (path.empty()) return out;
    // Never created: a viewer must not write into an evidence folder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        out.error = errno;
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
        out.error = errno;
        ::close(fd);
        return out;
    }
    // O_NONBLOCK kept the open from hanging on a FIFO without a writer until fstat could refuse
    // it; the reads do not want it.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::shared_ptr<FileSource> s(new FileSource());
    s->m_path = path;
    s->m_fd = fd;
    s->m_dev = static_cast<uint64_t>(st.st_dev);
    s->m_ino = static_cast<uint64_t>(st.st_ino);
    s->m_block_device = S_ISBLK(st.st_mode);
    s->m_size = s->m_block_device ? device_size(fd) : static_cast<int64_t>(st.st_size);
    bool writable = false;
    if (!s->m_block_device && !no_one_may_write(st)) {
        const int w = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (w >= 0) {
            writable = true;
            ::close(w);
        }
    }
    s->m_read_only = !writable;
    // Page -1 marks a free slot. Page() counts its clock from 1, so a use of 0 is older than any
    // real one and free slots are filled first.
    s->m_page_of.assign(kPages, -1);
    s->m_used.assign(kPages, 0);
    s->m_bytes.resize(kPages);
    out.status = OpenSourceStatus::ok;
    out.source = std::move(s);
    return out;
}

bool FileSource::SameFile(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == m_dev &&
           static_cast<uint64_t>(st.st_ino) == m_ino;
}

// A read error is final. The name is tested before the length, so vanished wins over shrunk, and
// shrunk is not lifted while the name stays good.
SourceHealth FileSource::Check() {
    struct stat st {};
    if (m_health.load() == SourceHealth::read_error) return SourceHealth::read_error;
    if (!SameFile(m_path)) {
        m_health.store(SourceHealth::vanished);
    } else if (!m_block_device && ::fstat(m_fd, &st) == 0 &&
               static_cast<int64_t>(st.st_size) < m_size) {
        m_health.store(SourceHealth::shrunk);
    } else if (m_health.load() == SourceHealth::vanished) {
        m_health.store(SourceHealth::ok);  // the file is back under its name
    }
    return m_health.load();
}

// Reads the file as it is now, without range check, cache or kept bytes. All n bytes of out are
// set in every case, with zeros for what could not be read.
bool FileSource::ReadRaw(int64_t offset, uint8_t* out, size_t n) const {
#ifdef SEEK_DATA
    // A hole of a sparse file (a disk image, a memory dump) is zeros without a read: large
    // reads ask where the data starts first.
    if (n >= kHoleCheckFrom && !m_block_device) {
        const off_t data = ::lseek(m_fd, static_cast<off_t>(offset), SEEK_DATA);
        const int64_t end = offset + static_cast<int64_t>(n);
        struct stat st {};
        // ENXIO also comes back when the offset lies past the end, so the length is checked: a
        // file that has shrunk must reach pread below, which records it.
        if (((data < 0 && errno == ENXIO) || data >= end) && ::fstat(m_fd, &st) == 0 &&
            static_cast<int64_t>(st.st_size) >= end) {
            std::memset(out, 0, n);
            return true;
        }
        // Only a leading hole is skipped: with offset 0, n 1 MiB and data from 256 KiB, 256 KiB
        // are zeroed and 768 KiB read.
        if (data > offset && data < end) {
            const size_t hole = static_cast<size_t>(data - offset);
            std::memset(out, 0, hole);
            return ReadRaw(data, out + hole, n - hole);
        }
    }
#endif
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(m_fd, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            m_health.store(SourceHealth::read_error);
            std::memset(out + done, 0, n - done);
            return false;
        }
        // An early end is not a failed read: it marks the source as shrunk, and only when it was
        // ok, so vanished is not overwritten.
        if (got == 0) {
            // The file ends before the length it had: the rest reads as zeros.
            if (m_health.load() == SourceHealth::ok) m_health.store(SourceHealth::shrunk);
            std::memset(out + done, 0, n - done);
            return true;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

void FileSource::Overlay(int64_t offset, uint8_t* out, size_t n) const {
    const std::lock_guard<std::mutex> lock(m_old_lock);
    if (m_old.empty()) return;
    const int64_t end = offset + static_cast<int64_t>(n);
    // A range that starts before offset may still reach into the read, hence the step back. With
    // [100, 150) kept and a read of [120, 200), 30 bytes are copied from index 20 of the kept
    // block to the start of out.
    auto it = m_old.upper_bound(offset);
    if (it != m_old.begin()) --it;
    for (; it != m_old.end() && it->first < end; ++it) {
        const int64_t from = std::max(offset, it->first);
        const int64_t to = std::min(end, it->first + static_cast<int64_t>(it->second.size()));
        if (from < to)
            std::memcpy(out + (from - offset), it->second.data() + (from - it->first),
                        static_cast<size_t>(to - from));
    }
}

bool FileSource::ReadFile(int64_t offset, uint8_t* out, size_t n) const {
    return ReadRaw(offset, out, n);
}

bool FileSource::ReadDirect(int64_t offset, uint8_t* out, size_t n) const {
    if (offset < 0 || static_cast<uint64_t>(offset) + n > static_cast<uint64_t>(m_size))
        return false;
    const bool ok = ReadRaw(offset, out, n);
    Overlay(offset, out, n);
    return ok;
}

// The pointer holds until the next call, which may reuse the slot. index must lie within the file,
// or the length of the page would come out negative.
const uint8_t* FileSource::Page(int64_t index) {
    ++m_clock;
    const auto found = m_slot_of.find(index);
    if (found != m_slot_of.end()) {
        m_used[found->second] = m_clock;
        return m_bytes[found->second].get();
    }
    size_t slot = 0;
    for (size_t i = 1; i < kPages; ++i)
        if (m_used[i] < m_used[slot]) slot = i;
    // The evicted page must leave the map before its buffer is overwritten, or a later lookup
    // would get another page's bytes.
    if (m_page_of[slot] >= 0) m_slot_of.erase(m_page_of[slot]);
    if (!m_bytes[slot]) m_bytes[slot].reset(new uint8_t[kPageSize]);
    const int64_t first = index * kPageSize;
    const size_t n = static_cast<size_t>(std::min(kPageSize, m_size - first));
    if (!ReadRaw(first, m_bytes[slot].get(), n)) {
        m_page_of[slot] = -1;
        m_used[slot] = 0;
        return nullptr;  // not cached: a failed read is tried again next time
    }
    m_page_of[slot] = index;
    m_used[slot] = m_clock;
    m_slot_of[index] = slot;
    return m_bytes[slot].get();
}

bool FileSource::Read(int64_t offset, uint8_t* out, size_t n) {
    if (offset < 0 || static_cast<uint64_t>(offset) + n > static_cast<uint64_t>(m_size))
        return false;
    // A large read (a save's or a copy's) goes around the cache instead of flushing it.
    if (n > static_cast<size_t>(kPageSize) * 4) return ReadDirect(offset, out, n);
    bool ok = true;
    size_t done = 0;
    while (done < n) {
        const int64_t at = offset + static_cast<int64_t>(done);
        const int64_t index = at / kPageSize;
        // A read may cross pages: offset 65530 and n 10 take 6 bytes at the end of page 0, then 4
        // from page 1.
        const int64_t within = at - index * kPageSize;
        const size_t take = static_cast<size_t>(
            std::min<int64_t>(kPageSize - within, static_cast<int64_t>(n - done)));
        const uint8_t* page = Page(index);
        if (page) {
            std::memcpy(out + done, page + within, take);
        } else {
            std::memset(out + done, 0, take);
            ok = false;
        }
        done += take;
    }
    Overlay(offset, out, n);
    return ok;
}

// Must run on the thread that uses Read(): the lock covers m_old, not the cache slots cleared at
// the end.
void FileSource::KeepOldBytes(int64_t offset, const std::vector<uint8_t>& old) {
    if (old.empty()) return;
    const int64_t end = offset + static_cast<int64_t>(old.size());
    {
        // Bytes already kept stay (they are the older ones); only the gaps take `old`.
        const std::lock_guard<std::mutex> lock(m_old_lock);
        std::vector<std::pair<int64_t, int64_t>> kept;
        auto it = m_old.upper_bound(offset);
        if (it != m_old.begin()) --it;
        for (; it != m_old.end() && it->first < end; ++it) {
            const int64_t s = it->first, e = s + static_cast<int64_t>(it->second.size());
            if (e > offset) kept.emplace_back(s, e);
        }
        int64_t at = offset;
        auto add = [&](int64_t from, int64_t to) {
            if (from >= to) return;
            m_old[from].assign(old.begin() + (from - offset), old.begin() + (to - offset));
        };
        // With [10, 20) kept and old bytes for [5, 30), the first turn adds [5, 10) and moves at
        // to 20, and the last add stores [20, 30).
        for (const auto& [s, e] : kept) {
            add(at, std::min(s, end));
            at = std::max(at, e);
        }
        add(at, end);
    }
    // end is exclusive, so end - 1 keeps a range that stops at a page border from dropping the
    // next page.
    for (int64_t index = offset / kPageSize; index <= (end - 1) / kPageSize; ++index) {
        const auto found = m_slot_of.find(index);
        if (found == m_slot_of.end()) continue;
        m_page_of[found->second] = -1;
        m_used[found->second] = 0;
        m_slot_of.erase(found);
    }
}

bool FileSource::HasOldBytesIn(int64_t offset, int64_t n) const {
    const std::lock_guard<std::mutex> lock(m_old_lock);
    auto it = m_old.upper_bound(offset);
    if (it != m_old.begin()) --it;
    for (; it != m_old.end() && it->first < offset + n; ++it)
        if (it->first + static_cast<int64_t>(it->second.size()) > offset) return true;
    return false;
}

// Neighbouring ranges are not merged, so one region may come out as several entries.
std::vector<std::pair<int64_t, int64_t>> FileSource::OldRanges() const {
    const std::lock_guard<std::mutex> lock(m_old_lock);
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto& [s, bytes] : m_old) out.emplace_back(s, static_cast<int64_t>(bytes.size()));
    return out;
}

}  // namespace korvane
