// The File commands' logic, apart from the window: the messages, writing a block of bytes, and
// the rules that keep Save from writing bytes into a file they did not come from or over another
// program's changes. The hex view reads its file on demand and saves it itself
// (hexview/byte_source.h, hexview/hex_save.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_buffer.h"
#include "platform/file_identity.h"

namespace korvane {

inline constexpr char kNoticeCaption[] = "提示";
inline constexpr char kOpenFileError[] = "打开文件出错!";
inline constexpr char kReadFileError[] = "读取文件出错!";
inline constexpr char kWriteFileError[] = "写入文件出错!";
inline constexpr char kSaveAfterFailedLoad[] = "读取文件出错,不能保存!";
// The question before Save writes a file whose write permission bits are all cleared.
inline constexpr char kOverwriteReadOnlyQuestion[] = "文件为只读,确定要覆盖吗?";
// Follows kWriteFileError when a failed in-place save left the old content only in a copy.
inline constexpr char kOldContentKeptAt[] = "原文件内容的副本保存在: ";

// read_only: nothing was written, the file has no write permission bit; Save asks whether to
// write it all the same (save_file with overwrite_read_only).
enum class FileMessage {
    none,
    open_error,
    read_error,
    write_error,
    save_after_failed_load,
    read_only
};

// The text of a message box for the outcome (nullptr for none); all use kNoticeCaption.
const char* file_message_text(FileMessage message);

struct SavedFile {
    FileMessage message = FileMessage::write_error;
    // Where the old content is, when a failed save could not put it back into the file.
    std::string kept_copy;
};

// Writes size bytes as the new content of path, keeping the file's links, owner, mode, ACLs and
// extended attributes; the old content survives any failure (in the file, or in kept_copy).
// open_error: path is empty, or the target or its folder cannot be written; write_error: the
// bytes could not all be written; read_only: see FileMessage.
SavedFile save_file(const std::string& path, const std::uint8_t* data, std::size_t size,
                    bool overwrite_read_only = false);

// The message box text for a failed save: the outcome's text, and where the old content is
// (escaped, see escape_text).
std::string saved_file_text(const SavedFile& saved);

// The file named on the command line, as an absolute path of the argument's own bytes (a name
// that is not UTF-8 must name the same file, not a converted one): a relative argument is taken
// from current_folder; "." and ".." are resolved by the text alone, as a shell prints them.
std::string start_file_path(const std::string& argument, const std::string& current_folder);

// Whether the file at path is no longer the one loaded (another program wrote, truncated,
// replaced or removed it since): Save asks before it overwrites such a file.
bool changed_since_load(const std::string& path, const FileIdentity& loaded);

// Whether Save may write the view to path: view_from_path tells that the latest load of path
// succeeded, so the view's bytes came from it. An empty path cannot be opened (open_error);
// after a failed load the file is protected from the previous file's bytes.
FileMessage check_save_target(const std::string& path, bool view_from_path);

}  // namespace korvane
