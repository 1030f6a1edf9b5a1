// Reading whole files and streams into a FileBuffer: the one reading path of the program.
#include "platform/file_io.h"
#include "platform/native_file.h"

#include <cstdint>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace korvane {
namespace {

// With an observer the file comes in pieces small enough to stay in the core's cache between
// the read and the observer's pass over them; without one, in as few calls as possible.
constexpr std::size_t kObservedPiece = 256 * 1024;
constexpr std::size_t kPlainPiece = std::size_t{1} << 30;
constexpr std::size_t kFirstStreamBlock = 64 * 1024;

// The bytes gathered from a stream, in a block that doubles as it fills.
class StreamBlock {
public:
    // Room for at least one more byte; false when the memory cannot be had.
    bool make_room(std::uint64_t limit) {
        if (m_used < m_block.size()) return true;
        std::size_t next = m_block.size() == 0 ? kFirstStreamBlock : m_block.size() * 2;
        if (next > limit) next = static_cast<std::size_t>(limit);
        if (next <= m_used) return false;
        FileBuffer bigger = FileBuffer::allocate(next);
        if (!bigger) return false;
        if (m_used) std::memcpy(bigger.get(), m_block.get(), m_used);
        m_block = std::move(bigger);
        return true;
    }
    unsigned char* free_space() const { return m_block.get() + m_used; }
    std::size_t free_size() const { return m_block.size() - m_used; }
    void add(std::size_t n) { m_used += n; }
    std::size_t used() const { return m_used; }
    FileBuffer take() {
        if (!m_block) m_block = FileBuffer::allocate(0);
        m_block.shrink_to(m_used);
        return std::move(m_block);
    }

private:
    FileBuffer m_block;
    std::size_t m_used = 0;
};

// How many bytes a stream may give: with refuse, the one byte more that tells "longer than
// allowed" from "exactly that".
std::uint64_t stream_limit(std::uint64_t max_size, OverLimit limit) {
    if (max_size >= static_cast<std::uint64_t>(SIZE_MAX)) return SIZE_MAX;
    return limit == OverLimit::refuse ? max_size + 1 : max_size;
}

// Reads a file of known length into one block through `read_piece(into, want, error)`, which
// gives the bytes it got, 0 at the end, or -1 on a failure (with the system's error number in
// `error` where there is one). The observer sees the bytes after each piece.
template <class ReadPiece>
ReadResult read_known_length(std::size_t length, const ReadOptions& options, ReadPiece read_piece) {
    ReadResult r;
    FileBuffer buffer = FileBuffer::allocate(length);
    if (!buffer) {
        r.status = ReadStatus::read_failed;
        return r;
    }
    const std::size_t piece = options.observer ? kObservedPiece : kPlainPiece;
    std::size_t done = 0;
    while (done < length) {
        const std::size_t want = length - done < piece ? length - done : piece;
        const std::int64_t got = read_piece(buffer.get() + done, want, r.error);
        if (got < 0) {
            r.status = ReadStatus::read_failed;
            return r;
        }
        if (got == 0) break;  // the file shrank while it was read
        done += static_cast<std::size_t>(got);
        if (options.observer && !options.observer(buffer.get(), done, length)) {
            r.status = ReadStatus::abandoned;
            return r;
        }
    }
    if (done < length) {
        if (options.exact_length) {
            r.status = ReadStatus::read_failed;
            return r;
        }
        buffer.shrink_to(done);
    }
    if (length == 0 && options.observer && !options.observer(buffer.get(), 0, 0)) {
        r.status = ReadStatus::abandoned;
        return r;
    }
    r.status = ReadStatus::ok;
    r.bytes = std::move(buffer);
    return r;
}

// Gathers a stream's bytes through `read_piece(into, room, error)` (as above) up to max_size.
template <class ReadPiece>
ReadResult read_unknown_length(std::uint64_t max_size, OverLimit limit_kind, ReadPiece read_piece) {
    ReadResult r;
    const std::uint64_t limit = stream_limit(max_size, limit_kind);
    StreamBlock block;
    while (block.used() < limit) {
        if (!block.make_room(limit)) {
            r.status = ReadStatus::read_failed;
            return r;
        }
        const std::int64_t got = read_piece(block.free_space(), block.free_size(), r.error);
        if (got < 0) {
            r.status = ReadStatus::read_failed;
            return r;
        }
        if (got == 0) break;
        block.add(static_cast<std::size_t>(got));
    }
    if (block.used() > max_size) {
        r.status = ReadStatus::too_large;
        return r;
    }
    r.status = ReadStatus::ok;
    r.bytes = block.take();
    return r;
}

}  // namespace

ReadResult read_whole_file(const std::string& path, std::uint64_t max_size, OpenMode mode) {
    ReadOptions options;
    options.max_size = max_size;
    options.mode = mode;
    return read_whole_file(path, options);
}

#ifndef _WIN32

namespace {

using native::Descriptor;

// One read(2) that is not cut short by a signal.
std::int64_t read_piece(int fd, unsigned char* into, std::size_t want, int& error) {
    for (;;) {
        const ssize_t got = ::read(fd, into, want);
        if (got >= 0) return got;
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

ReadResult read_regular(int fd, std::size_t length, const ReadOptions& options) {
    return read_known_length(length, options,
                             [fd](unsigned char* into, std::size_t want, int& error) {
                                 return read_piece(fd, into, want, error);
                             });
}

ReadResult read_open(int fd, const ReadOptions& options) {
    ReadResult r;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        r.error = errno;
        return r;
    }
    if (S_ISREG(st.st_mode)) {
        if (st.st_size < 0) {
            r.status = ReadStatus::read_failed;
        } else if (static_cast<std::uint64_t>(st.st_size) <= options.max_size) {
            r = read_regular(fd, static_cast<std::size_t>(st.st_size), options);
        } else if (options.over_limit == OverLimit::cut) {
            r = read_regular(fd, static_cast<std::size_t>(options.max_size), options);
        } else {
            r.status = ReadStatus::too_large;
        }
        return r;
    }
    // A folder is not an empty file; a FIFO, socket or device has no whole content to show.
    if (S_ISDIR(st.st_mode) || !options.streams) {
        r.error = S_ISDIR(st.st_mode) ? EISDIR : 0;
        return r;
    }
    return read_stream(fd, options.max_size, options.over_limit);
}

int open_flags(const ReadOptions& options) {
    // Non-blocking unless streams are wanted: opening a FIFO for reading would otherwise wait
    // for a writer and hang the caller; the flag does nothing for regular files. A terminal
    // never becomes the program's controlling terminal (whose hang-up would end it).
    return O_RDONLY | O_CLOEXEC | O_NOCTTY | (options.streams ? 0 : O_NONBLOCK);
}

// Where streams are not wanted, a FIFO, socket or device is refused before it is opened:
// opening one acts on it (a FIFO's waiting writer is let go, a tape rewinds, a watchdog
// starts counting). One swapped in between this look and the open is still refused by the
// fstat after the open.
bool refused_unopened(const struct stat& st, const ReadOptions& options) {
    return !options.streams && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

// Opens the path; a missing one is created only as a new regular file at the path itself
// (O_EXCL | O_NOFOLLOW), so a dangling link never makes its target appear.
int open_for_reading(const std::string& path, const ReadOptions& options) {
    const int flags = open_flags(options);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path.c_str(), flags);
        if (fd >= 0 || errno != ENOENT || options.mode != OpenMode::create_if_missing) return fd;
        const int created = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (created >= 0 || errno != EEXIST) return created;
        // Something is there now: a dangling link (refused on the next round) or a file made
        // by someone else in between (opened on the next round).
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

ReadResult read_whole_file(const std::string& path, const ReadOptions& options) {
    if (path.empty()) return ReadResult{};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && refused_unopened(st, options)) return ReadResult{};
    Descriptor fd(open_for_reading(path, options));
    return read_open(fd.get(), options);
}

ReadResult read_whole_file_at(std::intptr_t folder_handle, const std::string& name,
                              const std::string&, const ReadOptions& options) {
    if (name.empty()) return ReadResult{};
    struct stat st {};
    if (::fstatat(static_cast<int>(folder_handle), name.c_str(), &st, 0) == 0 &&
        refused_unopened(st, options))
        return ReadResult{};
    Descriptor fd(::openat(static_cast<int>(folder_handle), name.c_str(), open_flags(options)));
    return read_open(fd.get(), options);
}

ReadResult read_stream(int fd, std::uint64_t max_size, OverLimit limit_kind) {
    // A descriptor opened without blocking (the caller's choice) is read blocking: a pipe's
    // writer may simply be slower than the reader.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0 && (fl & O_NONBLOCK)) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return read_unknown_length(max_size, limit_kind,
                               [fd](unsigned char* into, std::size_t room, int& error) {
                                   return read_piece(fd, into, room, error);
                               });
}

#else  // Windows

namespace {

using native::widen;

ReadResult read_handle(HANDLE h, const ReadOptions& options) {
    ReadResult r;
    LARGE_INTEGER size{};
    if (GetFileType(h) != FILE_TYPE_DISK) return r;  // pipes and devices: no whole content
    if (!GetFileSizeEx(h, &size) || size.QuadPart < 0) {
        r.status = ReadStatus::read_failed;
        return r;
    }
    std::uint64_t file_length = static_cast<std::uint64_t>(size.QuadPart);
    if (file_length > options.max_size) {
        if (options.over_limit == OverLimit::refuse) {
            r.status = ReadStatus::too_large;
            return r;
        }
        file_length = options.max_size;
    }
    const std::size_t length = static_cast<std::size_t>(file_length);
    return read_known_length(length, options,
                             [h](unsigned char* into, std::size_t want, int&) -> std::int64_t {
                                 DWORD got = 0;
                                 if (!ReadFile(h, into, static_cast<DWORD>(want), &got, nullptr))
                                     return -1;
                                 return got;
                             });
}

}  // namespace

ReadResult read_whole_file(const std::string& path, const ReadOptions& options) {
    if (path.empty()) return ReadResult{};
    const std::wstring wide = widen(path);
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && options.mode == OpenMode::create_if_missing &&
        GetLastError() == ERROR_FILE_NOT_FOUND) {
        h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) return ReadResult{};
    ReadResult r = read_handle(h, options);
    CloseHandle(h);
    return r;
}

ReadResult read_whole_file_at(std::intptr_t, const std::string&, const std::string& path,
                              const ReadOptions& options) {
    ReadOptions existing = options;
    existing.mode = OpenMode::existing;
    return read_whole_file(path, existing);  // reached by its path text there
}

ReadResult read_stream(int fd, std::uint64_t max_size, OverLimit limit_kind) {
    return read_unknown_length(max_size, limit_kind,
                               [fd](unsigned char* into, std::size_t room, int&) -> std::int64_t {
                                   if (room > (1u << 30)) room = 1u << 30;
                                   return _read(fd, into, static_cast<unsigned>(room));
                               });
}

#endif

}  // namespace korvane
