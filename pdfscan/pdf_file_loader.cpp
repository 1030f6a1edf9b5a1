#include "pdfscan/pdf_file_loader.h"

#include "platform/open_folder.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/file_io.h"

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

}  // namespace korvane
