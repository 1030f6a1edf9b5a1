#include "app/file_commands.h"

#include "platform/file_io.h"

namespace korvane {

const char* file_message_text(FileMessage message) {
    switch (message) {
    case FileMessage::none: return nullptr;
    case FileMessage::open_error: return kOpenFileError;
    case FileMessage::read_error: return kReadFileError;
    case FileMessage::write_error: return kWriteFileError;
    case FileMessage::save_after_failed_load: return kSaveAfterFailedLoad;
    }
    return nullptr;
}

LoadedFile load_file(const std::string& path) {
    LoadedFile out;
    ReadResult r = read_whole_file(path, kMaxViewBytes, OpenMode::create_if_missing);
    switch (r.status) {
    case ReadStatus::open_failed: out.message = FileMessage::open_error; break;
    case ReadStatus::too_large:
    case ReadStatus::read_failed:
    case ReadStatus::abandoned: out.message = FileMessage::read_error; break;
    case ReadStatus::ok:
        out.message = FileMessage::none;
        out.length = static_cast<std::int32_t>(r.bytes.size());
        out.data = std::move(r.bytes);
        break;
    }
    return out;
}

FileMessage save_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    switch (write_file_atomic(path, data, size)) {
    case WriteStatus::ok: return FileMessage::none;
    case WriteStatus::open_failed: return FileMessage::open_error;
    case WriteStatus::write_failed: return FileMessage::write_error;
    }
    return FileMessage::write_error;
}

FileMessage check_save_target(const std::string& path, bool view_from_path) {
    if (path.empty()) return FileMessage::open_error;
    if (!view_from_path) return FileMessage::save_after_failed_load;
    return FileMessage::none;
}

}  // namespace korvane
