#include "tools/decode_file.h"

#include <cstring>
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
    return write_decoded_file_to(decoded_file_path(input_path), input_path, data, size);
}

SaveResult write_decoded_file_to(const std::string& output, const std::string& input_path,
                                 const std::uint8_t* data, std::size_t size,
                                 bool overwrite_read_only) {
    SaveContent content;
    content.size = size;
    content.read = [data](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
        std::memcpy(out, data + offset, n);
        return true;
    };
    return write_decoded_content_to(output, input_path, content, overwrite_read_only);
}

SaveResult write_decoded_content_to(const std::string& output, const std::string& input_path,
                                    const SaveContent& content, bool overwrite_read_only) {
    std::error_code ec;
    // Only a name that exists can lead to the input; equivalent() is false (with ec set) otherwise.
    if (!input_path.empty() &&
        std::filesystem::equivalent(utf8_path(output), utf8_path(input_path), ec))
        return SaveResult{};
    // A link under the output's name is never written through: in a sample folder it may have
    // been planted to lead anywhere (the input, a file outside). The save refuses it when it
    // opens the name, not in a look before (a link planted between the two would be followed);
    // the decode reports it as an output that cannot be created.
    SaveOptions options;
    options.follow_links = false;
    options.overwrite_read_only = overwrite_read_only;
    return save_file_content(output, content, options);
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
    case WriteStatus::read_only: message = decode_texts::kOutputReadOnly; break;
    }
    if (!result.kept_copy.empty())
        message += std::string("\n") + decode_texts::kEarlierOutputKeptAt +
                   escape_text(result.kept_copy);  // a name from the sample's folder
    return message;
}

}  // namespace korvane
