// MappedFile: a read-only view of a whole file.
#include "platform/file_io.h"
#include "platform/native_file.h"

#include <new>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane {
#ifdef _WIN32

bool MappedFile::open(const std::string& path) {
    close();
    HANDLE h =
        CreateFileW(native::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

bool MappedFile::open(const std::string& path) {
    close();
    // O_NONBLOCK: a FIFO without a writer (refused below) must not hold the open; it does not
    // change how a regular file maps.
    const native::Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0) {
        void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE,
                         fd.get(), 0);
        if (p == MAP_FAILED) {
            ok = false;
        } else {
            m_data = static_cast<const std::uint8_t*>(p);
            m_size = static_cast<std::size_t>(st.st_size);
        }
    }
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
MappedFile::MappedFile(MappedFile&& other) noexcept {
    *this = std::move(other);
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this != &other) {
        close();
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_handle, other.m_handle);
    }
    return *this;
}

MappedFile::~MappedFile() {
    close();
}

}  // namespace korvane
