#include "platform/block_reader.h"

#include <cerrno>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane {

BlockReader::~BlockReader() {
    close();
}

void BlockReader::close() {
#ifdef _WIN32
    if (m_owned && m_fd >= 0) ::_close(m_fd);
#else
    if (m_owned && m_fd >= 0) ::close(m_fd);
#endif
    m_fd = -1;
    m_owned = false;
    delete[] m_block;
    m_block = nullptr;
}

ReadStatus BlockReader::open(const std::string& path, const BlockReaderOptions& options) {
    close();
    m_status = ReadStatus::open_failed;
    m_error = 0;
    if (path.empty() || path.find('\0') != std::string::npos) return m_status;
#ifdef _WIN32
    const int fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
    // Where streams are refused, the open must not wait for a FIFO's writer (the look at the
    // descriptor refuses the FIFO then); where they are read, it waits as any reader of a FIFO
    // does, since a FIFO opened before its writer would read as empty. Never the controlling
    // terminal.
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (options.streams ? 0 : O_NONBLOCK));
#endif
    if (fd < 0) {
        m_error = errno;
        return m_status;
    }
    return begin(fd, true, options);
}

ReadStatus BlockReader::open_at(std::intptr_t folder_handle, const std::string& name,
                                const std::string& path, const BlockReaderOptions& options) {
#ifdef _WIN32
    (void)folder_handle, (void)name;
    return open(path, options);
#else
    (void)path;
    close();
    m_status = ReadStatus::open_failed;
    m_error = 0;
    if (name.empty() || name.find('\0') != std::string::npos) return m_status;
    const int fd = ::openat(static_cast<int>(folder_handle), name.c_str(),
                            O_RDONLY | O_CLOEXEC | O_NOCTTY | (options.streams ? 0 : O_NONBLOCK));
    if (fd < 0) {
        m_error = errno;
        return m_status;
    }
    return begin(fd, true, options);
#endif
}

ReadStatus BlockReader::adopt(int fd, const BlockReaderOptions& options) {
    close();
    m_status = ReadStatus::open_failed;
    m_error = 0;
    return begin(fd, false, options);
}

ReadStatus BlockReader::begin(int fd, bool owned, const BlockReaderOptions& options) {
    m_fd = fd;
    m_owned = owned;
#ifdef _WIN32
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0) {
#else
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
#endif
        m_error = errno;
        close();
        return m_status;
    }
    const bool regular = (st.st_mode & S_IFMT) == S_IFREG;
    if ((st.st_mode & S_IFMT) == S_IFDIR || (!regular && !options.streams)) {
        m_error = (st.st_mode & S_IFMT) == S_IFDIR ? EISDIR : 0;
        close();
        return m_status;
    }
#ifndef _WIN32
    if (!regular) {
        // A stream is read blocking: its writer may simply be slower than the reader.
        const int fl = ::fcntl(fd, F_GETFL);
        if (fl >= 0 && (fl & O_NONBLOCK)) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
#endif
    m_stream = !regular;
    m_known_size = regular ? static_cast<std::uint64_t>(st.st_size) : UINT64_MAX;
    m_position = options.start;
    m_end =
        options.length > UINT64_MAX - options.start ? UINT64_MAX : options.start + options.length;
    if (regular && m_end > m_known_size) m_end = m_known_size;
    m_block_size = options.block_size ? options.block_size : 1;
    // A small file takes a small block: a scan reads thousands of them.
    if (regular) {
        const std::uint64_t wanted = m_end > m_position ? m_end - m_position : 0;
        if (wanted < m_block_size) m_block_size = wanted ? static_cast<std::size_t>(wanted) : 1;
    }
    m_max_keep = options.max_keep;
    m_capacity = m_block_size + m_max_keep;
    m_block = new (std::nothrow) unsigned char[m_capacity];
    if (!m_block) {
        m_status = ReadStatus::read_failed;
        close();
        return m_status;
    }
    m_offset = m_position;
    m_size = 0;
    m_at_end = false;
    m_started = false;
    m_shrank = false;
    m_status = ReadStatus::ok;
    return m_status;
}

std::int64_t BlockReader::read_some(unsigned char* into, std::size_t room) {
    for (;;) {
#ifdef _WIN32
        if (room > (1u << 30)) room = 1u << 30;
        const long long got =
            m_stream ? ::_read(m_fd, into, static_cast<unsigned>(room))
                     : (::_lseeki64(m_fd, static_cast<long long>(m_position), SEEK_SET) < 0
                            ? -1
                            : ::_read(m_fd, into, static_cast<unsigned>(room)));
#else
        const ssize_t got = m_stream ? ::read(m_fd, into, room)
                                     : ::pread(m_fd, into, room, static_cast<off_t>(m_position));
#endif
        if (got >= 0) return got;
        if (errno != EINTR) {
            m_error = errno;
            return -1;
        }
    }
}

// A stream cannot seek: the bytes before `start` are read and dropped.
bool BlockReader::skip_to_start() {
    std::uint64_t dropped = 0;
    const std::uint64_t wanted = m_position;
    while (dropped < wanted) {
        const std::uint64_t left = wanted - dropped;
        const std::size_t room = left < m_capacity ? static_cast<std::size_t>(left) : m_capacity;
        const std::int64_t got = read_some(m_block, room);
        if (got < 0) {
            m_status = ReadStatus::read_failed;
            return false;
        }
        if (got == 0) {
            m_at_end = true;
            return true;
        }
        dropped += static_cast<std::uint64_t>(got);
    }
    return true;
}

bool BlockReader::next(std::size_t keep) {
    if (m_status != ReadStatus::ok || !m_block) return false;
    if (!m_started) {
        m_started = true;
        if (m_stream && m_position > 0 && !skip_to_start()) return false;
        keep = 0;
    }
    if (keep > m_size) keep = m_size;
    if (keep > m_max_keep) keep = m_max_keep;
    if (keep && !m_into) std::memmove(m_block, m_block + m_size - keep, keep);
    m_offset += m_size - keep;
    m_size = keep;
    if (m_at_end) {
        m_size = 0;
        if (m_shrank) m_status = ReadStatus::read_failed;
        return false;
    }
    // A regular file's block is filled; a stream's window goes out with its first bytes.
    std::size_t fresh = 0;
    while (fresh < m_block_size && m_position < m_end) {
        std::uint64_t room = m_block_size - fresh;
        if (room > m_end - m_position) room = m_end - m_position;
        unsigned char* target = m_into ? m_into + (m_position - m_start) : m_block + m_size + fresh;
        const std::int64_t got = read_some(target, static_cast<std::size_t>(room));
        if (got < 0) {
            m_status = ReadStatus::read_failed;
            m_size = 0;
            return false;
        }
        if (got == 0) {
            m_at_end = true;  // the end of a stream, or a file that shrank
            if (!m_stream) m_shrank = true;
            break;
        }
        fresh += static_cast<std::size_t>(got);
        m_position += static_cast<std::uint64_t>(got);
        if (m_stream) break;
    }
    if (m_position >= m_end) m_at_end = true;
    m_size += fresh;
    const bool more = fresh > 0 || (m_at_end && keep > 0);
    if (!more && m_shrank) m_status = ReadStatus::read_failed;
    return more;
}

void BlockReader::read_into(unsigned char* whole, std::size_t capacity) {
    // Only before the first window, and only where the rest of the input is known to fit.
    if (m_started || m_stream || !whole || m_end - m_position > capacity) return;
    m_into = whole;
    m_start = m_position;
}

}  // namespace korvane
