#include "tools/decode_file.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/text_escape.h"
#include "tools/decode_texts.h"

namespace korvane {
namespace {

// Paths are UTF-8 throughout.
std::filesystem::path utf8_path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

}  // namespace

std::string decoded_file_path(const std::string& input_path) {
    return input_path + decode_texts::kOutputSuffix;
}

ReadResult read_decode_input(const std::string& input_path) {
    return read_whole_file(input_path, std::numeric_limits<std::size_t>::max(), OpenMode::existing);
}

SaveResult write_decoded_file(const std::string& input_path, const std::uint8_t* data,
                              std::size_t size) {
    const std::string output = decoded_file_path(input_path);
    std::error_code ec;
    // A link under the output's name is never written through: in a sample folder it may have
    // been planted to lead anywhere (the input, a file outside). The decode reports it as an
    // output that cannot be created.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(utf8_path(output), ec)))
        return SaveResult{};  // open_failed, nothing written
    // Only a name that exists can lead to the input; equivalent() is false (with ec set) otherwise.
    if (std::filesystem::equivalent(utf8_path(output), utf8_path(input_path), ec))
        return SaveResult{};
    return save_file_bytes(output, data, size);
}

const char* decode_read_message(ReadStatus status) {
    switch (status) {
    case ReadStatus::ok: return nullptr;
    case ReadStatus::too_large: return decode_texts::kFileTooLarge;
    case ReadStatus::open_failed:
    case ReadStatus::read_failed:
    case ReadStatus::abandoned: return decode_texts::kOpenFileError;  // no observer is given here
    }
    return decode_texts::kOpenFileError;
}

std::string decode_write_message(const SaveResult& result) {
    std::string message;
    switch (result.status) {
    case WriteStatus::ok: break;
    case WriteStatus::open_failed: message = decode_texts::kOpenFileError; break;
    case WriteStatus::write_failed: message = decode_texts::kWriteFileError; break;
    }
    if (!result.kept_copy.empty())
        message += std::string("\n") + decode_texts::kEarlierOutputKeptAt +
                   escape_text(result.kept_copy);  // a name from the sample's folder
    return message;
}

}  // namespace korvane
