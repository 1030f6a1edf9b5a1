#include "pdfscan/pdf_file_loader.h"

#include "platform/open_folder.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/block_reader.h"
#include "platform/file_io.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <cerrno>

namespace korvane {
namespace {

constexpr std::uint64_t kMaxFileSize = 0x7fffffff;

}  // namespace

// Both never throw: on Windows turning a path text into a path may (its code page conversion).
bool path_exists(const std::string& path) try {
    // A path read from a list may hold a NUL byte; the system would see only the part before it,
    // a different file.
    if (path.find('\0') != std::string::npos) return false;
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

namespace {

// The check's reading rules: a regular file only (a FIFO or device would block or never end),
// of a length a signed 32-bit count can hold, which must not change while it is read.
ReadOptions check_options(const PdfLoadObserver& observer) {
    ReadOptions options;
    options.max_size = kMaxFileSize;
    options.exact_length = true;
    options.observer = observer;
    return options;
}

bool take(ReadResult&& r, std::int32_t& size, FileBuffer& data) {
    if (r.status != ReadStatus::ok) return false;
    size = static_cast<std::int32_t>(r.bytes.size());
    data = std::move(r.bytes);
    return true;
}

}  // namespace

bool load_whole_file(const std::string& path, std::int32_t& size, FileBuffer& data,
                     const PdfErrorReporter& report, const PdfLoadObserver& observer) {
    if (!path_exists(path)) {
        if (report) report(path, kFileMissingText, kSystemErrorCaption);
        return false;
    }
    return take(read_whole_file(path, check_options(observer)), size, data);
}

bool load_whole_file_at(const OpenFolder& folder, const std::string& name, const std::string& path,
                        std::int32_t& size, FileBuffer& data, const PdfErrorReporter& report,
                        const PdfLoadObserver& observer) {
    if (!folder.entry_exists(name)) {
        if (report) report(path, kFileMissingText, kSystemErrorCaption);
        return false;
    }
    return take(read_whole_file_at(folder.handle(), name, path, check_options(observer)), size,
                data);
}

namespace {

// Blocks of a few hundred KiB stay in the core's cache between the read and the passes.
constexpr std::size_t kCheckBlock = 256 * 1024;
// The most a pass asks to keep: the keyword pass holds the head of the file until its
// signature line is known.
constexpr std::size_t kCheckKeep = 4096;

BlockReaderOptions window_options() {
    BlockReaderOptions options;
    options.block_size = kCheckBlock;
    options.max_keep = kCheckKeep;
    options.streams = false;
    return options;
}

PdfReadStatus read_opened(BlockReader& reader, std::int32_t& size, const PdfWindowVisitor& visit,
                          FileBuffer* whole) {
    const std::uint64_t length = reader.known_size();
    if (length > kMaxFileSize) return PdfReadStatus::unreadable;
    size = static_cast<std::int32_t>(length);
    if (whole && length > 0) {
        // A large block is left for the check's other thread to have mapped in just ahead of
        // the read, rather than all at once before the first byte is read.
        const bool populate = length < kPdfFollowedReadFrom;
        *whole = FileBuffer::allocate(static_cast<std::size_t>(length), populate);
        if (whole->get()) reader.read_into(whole->get(), whole->size());
    }
    std::size_t keep = 0;
    std::uint64_t seen = 0;
    bool last_seen = false;
    while (reader.next(keep)) {
        const std::size_t offset = static_cast<std::size_t>(reader.offset());
        const std::size_t end = offset + reader.size();
        seen = end;
        // The file's length must not change while it is read: a shorter file is a failure.
        if (reader.at_end() && end != length) return PdfReadStatus::unreadable;
        last_seen = reader.at_end();
        std::size_t keep_from = end;
        if (!visit(reader.data(), offset, reader.size(), last_seen, keep_from))
            return PdfReadStatus::abandoned;
        keep = keep_from < end ? end - keep_from : 0;
    }
    if (reader.status() != ReadStatus::ok || seen != length) return PdfReadStatus::unreadable;
    if (!last_seen) {
        // An empty file: one empty last window.
        std::size_t keep_from = 0;
        if (!visit(reader.data(), 0, 0, true, keep_from)) return PdfReadStatus::abandoned;
    }
    return PdfReadStatus::ok;
}

}  // namespace

PdfReadStatus read_in_windows(const std::string& path, std::int32_t& size,
                              const PdfWindowVisitor& visit, const PdfErrorReporter& report,
                              FileBuffer* whole) {
    if (path.empty() || path.find('\0') != std::string::npos) return PdfReadStatus::missing;
#ifndef _WIN32
    // The one look before the open: a FIFO or device is refused unopened (opening one acts on
    // it); one swapped in after this look is refused by the reader's look at its descriptor.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PdfReadStatus::missing
                                                   : PdfReadStatus::unreadable;
    if (!S_ISREG(st.st_mode)) return PdfReadStatus::unreadable;
#else
    if (!path_exists(path)) return PdfReadStatus::missing;
#endif
    BlockReader reader;
    if (reader.open(path, window_options()) != ReadStatus::ok) {
        if (reader.error() == ENOENT) {
            if (report) report(path, kFileMissingText, kSystemErrorCaption);
            return PdfReadStatus::missing;
        }
        return PdfReadStatus::unreadable;
    }
    return read_opened(reader, size, visit, whole);
}

PdfReadStatus read_in_windows_at(const OpenFolder& folder, const std::string& name,
                                 const std::string& path, std::int32_t& size,
                                 const PdfWindowVisitor& visit, FileBuffer* whole) {
    BlockReader reader;
    if (reader.open_at(folder.handle(), name, path, window_options()) != ReadStatus::ok)
        return reader.error() == ENOENT ? PdfReadStatus::missing : PdfReadStatus::unreadable;
    return read_opened(reader, size, visit, whole);
}

}  // namespace korvane
