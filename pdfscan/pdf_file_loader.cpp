#include "pdfscan/pdf_file_loader.h"

#include "platform/open_folder.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <cstdio>
#endif

namespace korvane {
namespace {

// Pieces small enough to stay in the core's cache between the read and the pattern pass.
constexpr std::size_t kPieceSize = 256 * 1024;
constexpr std::uint64_t kMaxFileSize = 0x7fffffff;

#ifndef _WIN32
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};
#endif

}  // namespace

// Both never throw: on Windows turning a path text into a path may (its code page conversion).
bool path_exists(const std::string& path) try {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec) && !ec;
} catch (const std::exception&) {
    return false;
}

bool is_existing_folder(const std::string& path) try {
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(path), ec) && !ec;
} catch (const std::exception&) {
    return false;
}

#ifndef _WIN32
namespace {

// Non-blocking so that opening a FIFO returns at once; it is then refused as not regular.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

bool load_open_file(const FileDescriptor& file, std::int32_t& size, FileBuffer& data,
                    const PdfLoadObserver& observer) {
    if (file.get() < 0) return false;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kMaxFileSize) return false;
    const std::size_t length = static_cast<std::size_t>(info.st_size);
    FileBuffer buffer = FileBuffer::allocate(length);
    if (!buffer) return false;
    std::size_t done = 0;
    while (done < length) {
        const std::size_t want = length - done < kPieceSize ? length - done : kPieceSize;
        const ssize_t got = ::read(file.get(), buffer.get() + done, want);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // an error, or the file shrank under us
        done += static_cast<std::size_t>(got);
        if (observer && !observer(buffer.get(), done, length)) return false;
    }
    if (length == 0 && observer && !observer(buffer.get(), 0, 0)) return false;
    size = static_cast<std::int32_t>(length);
    data = std::move(buffer);
    return true;
}

}  // namespace

bool load_whole_file(const std::string& path, std::int32_t& size,
                     FileBuffer& data, const PdfErrorReporter& report,
                     const PdfLoadObserver& observer) {
    if (!path_exists(path)) {
        if (report) report(path, kFileMissingText, kSystemErrorCaption);
        return false;
    }
    FileDescriptor file(::open(path.c_str(), kOpenFlags));
    return load_open_file(file, size, data, observer);
}

bool load_whole_file_at(const OpenFolder& folder, const std::string& name, const std::string& path,
                        std::int32_t& size, FileBuffer& data, const PdfErrorReporter& report,
                        const PdfLoadObserver& observer) {
    if (!folder.entry_exists(name)) {
        if (report) report(path, kFileMissingText, kSystemErrorCaption);
        return false;
    }
    FileDescriptor file(::openat(static_cast<int>(folder.handle()), name.c_str(), kOpenFlags));
    return load_open_file(file, size, data, observer);
}

#else

bool load_whole_file(const std::string& path, std::int32_t& size,
                     FileBuffer& data, const PdfErrorReporter& report,
                     const PdfLoadObserver& observer) {
    if (!path_exists(path)) {
        if (report) report(path, kFileMissingText, kSystemErrorCaption);
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(f, &std::fclose);
    if (_fseeki64(f, 0, SEEK_END) != 0) return false;
    const long long end = _ftelli64(f);
    if (end < 0 || static_cast<std::uint64_t>(end) > kMaxFileSize) return false;
    if (_fseeki64(f, 0, SEEK_SET) != 0) return false;
    const std::size_t length = static_cast<std::size_t>(end);
    FileBuffer buffer = FileBuffer::allocate(length);
    if (!buffer) return false;
    std::size_t done = 0;
    while (done < length) {
        const std::size_t want = length - done < kPieceSize ? length - done : kPieceSize;
        const std::size_t got = std::fread(buffer.get() + done, 1, want, f);
        if (got == 0) return false;
        done += got;
        if (observer && !observer(buffer.get(), done, length)) return false;
    }
    if (length == 0 && observer && !observer(buffer.get(), 0, 0)) return false;
    size = static_cast<std::int32_t>(length);
    data = std::move(buffer);
    return true;
}

bool load_whole_file_at(const OpenFolder&, const std::string&, const std::string& path,
                        std::int32_t& size, FileBuffer& data, const PdfErrorReporter& report,
                        const PdfLoadObserver& observer) {
    return load_whole_file(path, size, data, report, observer);  // reached by its path text there
}

#endif

}  // namespace korvane
