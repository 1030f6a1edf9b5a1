#include "platform/file_io.h"

#include <new>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane {
namespace {

std::unique_ptr<std::uint8_t[]> allocate_uninitialised(std::size_t n) {
    // Plain new[]: a multi-gigabyte buffer is not touched (and so not committed) before the read.
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[n == 0 ? 1 : n]);
}

}  // namespace

#ifdef _WIN32

namespace {

std::wstring widen(const std::string& s) {
    if (s.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

bool write_all(HANDLE h, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(h, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

ReadResult read_whole_file(const std::string& path, std::uint64_t max_size, OpenMode mode) {
    ReadResult r;
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           mode == OpenMode::create_if_missing ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return r;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h, &size) || size.QuadPart < 0) {
        r.status = ReadStatus::read_failed;
    } else if (static_cast<std::uint64_t>(size.QuadPart) > max_size) {
        r.status = ReadStatus::too_large;
    } else if (auto buf = allocate_uninitialised(static_cast<std::size_t>(size.QuadPart))) {
        std::size_t total = 0;
        const std::size_t want = static_cast<std::size_t>(size.QuadPart);
        bool ok = true;
        while (total < want) {
            const DWORD chunk = (want - total) > (1u << 30) ? (1u << 30) : static_cast<DWORD>(want - total);
            DWORD got = 0;
            if (!ReadFile(h, buf.get() + total, chunk, &got, nullptr)) { ok = false; break; }
            if (got == 0) break;
            total += got;
        }
        r.status = ok ? ReadStatus::ok : ReadStatus::read_failed;
        if (ok) r.bytes = FileBytes{std::move(buf), total};
    } else {
        r.status = ReadStatus::read_failed;
    }
    CloseHandle(h);
    return r;
}

WriteStatus write_file_atomic(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (path.empty()) return WriteStatus::open_failed;
    const std::wstring target = widen(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
        return WriteStatus::open_failed;
    const std::wstring temp = target + L".korvane-tmp";
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return WriteStatus::open_failed;
    bool ok = write_all(h, data, size) && FlushFileBuffers(h);
    ok = CloseHandle(h) && ok;
    if (ok) {
        // ReplaceFileW keeps the target's attributes and security; a new target is simply moved.
        ok = attributes != INVALID_FILE_ATTRIBUTES
                 ? ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                 : MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) DeleteFileW(temp.c_str());
    return ok ? WriteStatus::ok : WriteStatus::write_failed;
}

bool MappedFile::open(const std::string& path) {
    close();
    HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(h, &size) != 0;
    if (ok && size.QuadPart > 0) {
        HANDLE mapping = CreateFileMappingW(h, nullptr, PAGE_READONLY, 0, 0, nullptr);
        const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (view) {
            m_data = static_cast<const std::uint8_t*>(view);
            m_size = static_cast<std::size_t>(size.QuadPart);
            m_handle = mapping;
        } else {
            if (mapping) CloseHandle(mapping);
            ok = false;
        }
    }
    CloseHandle(h);
    return ok;
}

void MappedFile::close() {
    if (m_data) UnmapViewOfFile(m_data);
    if (m_handle) CloseHandle(static_cast<HANDLE>(m_handle));
    m_data = nullptr;
    m_size = 0;
    m_handle = nullptr;
}

#else  // POSIX

namespace {

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const std::size_t chunk = size > (std::size_t{1} << 30) ? (std::size_t{1} << 30) : size;
        const ssize_t n = ::write(fd, data, chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// fsync that accepts targets which cannot be synced (some devices and pipes).
bool flush_to_disk(int fd) {
    if (::fsync(fd) == 0) return true;
    return errno == EINVAL || errno == EROFS;
}

mode_t current_umask() {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

WriteStatus write_in_place(const std::string& path, const std::uint8_t* data, std::size_t size) {
    // Non-blocking open: a FIFO without a reader fails at once instead of hanging the caller.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return WriteStatus::open_failed;
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);  // the write itself may wait as usual
    bool ok = write_all(fd, data, size) && flush_to_disk(fd);
    ok = (::close(fd) == 0) && ok;
    return ok ? WriteStatus::ok : WriteStatus::write_failed;
}

}  // namespace

ReadResult read_whole_file(const std::string& path, std::uint64_t max_size, OpenMode mode) {
    ReadResult r;
    if (path.empty()) return r;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer and hang the
    // caller; the flag does nothing for the regular files that are read below.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (mode == OpenMode::create_if_missing) flags |= O_CREAT;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return r;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::close(fd);  // a FIFO, socket or device has no whole content to read: it cannot be opened as a file
        return r;
    }
    if (::fstat(fd, &st) != 0 || st.st_size < 0) {
        r.status = ReadStatus::read_failed;
    } else if (static_cast<std::uint64_t>(st.st_size) > max_size) {
        r.status = ReadStatus::too_large;
    } else if (auto buf = allocate_uninitialised(static_cast<std::size_t>(st.st_size))) {
        const std::size_t want = static_cast<std::size_t>(st.st_size);
        std::size_t total = 0;
        bool ok = true;
        // A folder opened for reading fails its first read; an empty folder must not look empty.
        if (S_ISDIR(st.st_mode)) ok = false;
        while (ok && total < want) {
            const std::size_t chunk = (want - total) > (std::size_t{1} << 30) ? (std::size_t{1} << 30) : want - total;
            const ssize_t n = ::read(fd, buf.get() + total, chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            total += static_cast<std::size_t>(n);
        }
        r.status = ok ? ReadStatus::ok : ReadStatus::read_failed;
        if (ok) r.bytes = FileBytes{std::move(buf), total};
    } else {
        r.status = ReadStatus::read_failed;
    }
    ::close(fd);
    return r;
}

WriteStatus write_file_atomic(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (path.empty()) return WriteStatus::open_failed;
    std::string target = path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) return WriteStatus::open_failed;
        return write_in_place(path, data, size);  // a device cannot be replaced, only written
    }
    if (exists) {
        // A read-only file is not replaced; a link is followed so the link itself survives.
        if (::access(path.c_str(), W_OK) != 0) return WriteStatus::open_failed;
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }

    const std::string folder = folder_of(target);
    // A short name of our own: a name built from the target's could pass the 255-byte limit of a
    // file name when the target's own name is long (80 Chinese characters are 240 bytes).
    std::string temp = folder + "/.korvane-save-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return WriteStatus::open_failed;

    // Owner and mode are carried over where the file system allows it (FAT, for one, refuses
    // chmod). When it does not, the temporary file keeps mkstemp's owner-only 0600 and the save
    // goes on: the bytes matter more than the mode bits.
    if (exists) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) { /* another owner is kept only where allowed */ }
        if (::fchmod(fd, st.st_mode & 07777) != 0) { /* stays 0600 */ }
    } else {
        if (::fchmod(fd, 0666 & ~current_umask()) != 0) { /* stays 0600 */ }
    }
    bool ok = write_all(fd, data, size) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return WriteStatus::write_failed;
    }
    // Make the rename itself durable; a folder that cannot be synced does not undo the save.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return WriteStatus::ok;
}

bool MappedFile::open(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) {
            ok = false;
        } else {
            m_data = static_cast<const std::uint8_t*>(p);
            m_size = static_cast<std::size_t>(st.st_size);
        }
    }
    ::close(fd);
    return ok;
}

void MappedFile::close() {
    if (m_data) ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
    m_data = nullptr;
    m_size = 0;
    m_handle = nullptr;
}

#endif

// Moving and destroying a mapping are the same on every system: only open()
// and close() talk to the OS.
MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        close();
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_handle, other.m_handle);
    }
    return *this;
}

MappedFile::~MappedFile() { close(); }

}  // namespace korvane
