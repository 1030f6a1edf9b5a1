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

SavedFile save_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    SavedFile out;
    const SaveResult r = save_file_bytes(path, data, size);
    switch (r.status) {
    case WriteStatus::ok: out.message = FileMessage::none; break;
    case WriteStatus::open_failed: out.message = FileMessage::open_error; break;
    case WriteStatus::write_failed: out.message = FileMessage::write_error; break;
    }
    out.kept_copy = r.kept_copy;
    return out;
}

std::string saved_file_text(const SavedFile& saved) {
    const char* text = file_message_text(saved.message);
    std::string out = text ? text : "";
    if (!saved.kept_copy.empty()) out += std::string("\n") + kOldContentKeptAt + saved.kept_copy;
    return out;
}

FileMessage check_save_target(const std::string& path, bool view_from_path) {
    if (path.empty()) return FileMessage::open_error;
    if (!view_from_path) return FileMessage::save_after_failed_load;
    return FileMessage::none;
}

}  // namespace korvane
