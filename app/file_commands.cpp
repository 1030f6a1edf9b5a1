#include "app/file_commands.h"

#include <filesystem>

#include "platform/file_io.h"
#include "platform/text_escape.h"

namespace korvane {

const char* file_message_text(FileMessage message) {
    switch (message) {
    case FileMessage::none: return nullptr;
    case FileMessage::open_error: return kOpenFileError;
    case FileMessage::read_error: return kReadFileError;
    case FileMessage::write_error: return kWriteFileError;
    case FileMessage::save_after_failed_load: return kSaveAfterFailedLoad;
    case FileMessage::read_only: return kOverwriteReadOnlyQuestion;
    }
    return nullptr;
}

SavedFile save_file(const std::string& path, const std::uint8_t* data, std::size_t size,
                    bool overwrite_read_only) {
    SavedFile out;
    SaveOptions options;
    options.overwrite_read_only = overwrite_read_only;
    const SaveResult r = save_file_bytes(path, data, size, options);
    switch (r.status) {
    case WriteStatus::ok: out.message = FileMessage::none; break;
    case WriteStatus::open_failed: out.message = FileMessage::open_error; break;
    case WriteStatus::write_failed: out.message = FileMessage::write_error; break;
    case WriteStatus::read_only: out.message = FileMessage::read_only; break;
    }
    out.kept_copy = r.kept_copy;
    return out;
}

std::string saved_file_text(const SavedFile& saved) {
    const char* text = file_message_text(saved.message);
    std::string out = text ? text : "";
    // The copy's name holds the file's: escaped, as every name shown.
    if (!saved.kept_copy.empty())
        out += std::string("\n") + kOldContentKeptAt + escape_text(saved.kept_copy);
    return out;
}

std::string start_file_path(const std::string& argument, const std::string& current_folder) {
    // std::filesystem::path holds the native bytes unchanged on POSIX systems.
    const std::filesystem::path arg(argument);
    const std::filesystem::path whole =
        arg.is_absolute() ? arg : std::filesystem::path(current_folder) / arg;
    return whole.lexically_normal().string();
}

bool changed_since_load(const std::string& path, const FileIdentity& loaded) {
    return file_identity(path) != loaded;
}

FileMessage check_save_target(const std::string& path, bool view_from_path) {
    if (path.empty()) return FileMessage::open_error;
    if (!view_from_path) return FileMessage::save_after_failed_load;
    return FileMessage::none;
}

}  // namespace korvane
