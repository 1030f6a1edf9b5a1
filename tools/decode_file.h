// The decode tool's files: the input read whole, and the decoded bytes written beside it under
// the input's whole name followed by "_decode" (sample.bin gives sample.bin_decode).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_io.h"

namespace korvane {

std::string decoded_file_path(const std::string& input_path);

// Reads the input whole. A missing input is refused (open_failed) and never created: a decode
// must not leave new files in a sample's folder.
ReadResult read_decode_input(const std::string& input_path);

// Writes `data` as the whole content of decoded_file_path(input_path) with the main window's
// save: the bytes go to a new file beside it that replaces the old output only once it is
// complete (or, for an output that a new file could not stand in for, the old bytes are copied
// aside first and put back on failure), so a failed write leaves neither a truncated result nor
// a damaged earlier one. An output name that is a symbolic link (to the input or anywhere else)
// is refused where it is opened, however late it was planted, and a hard link to the input is
// refused: the input and files outside are never written. An output without write permission
// bits is refused (WriteStatus::read_only) unless `overwrite_read_only`.
SaveResult write_decoded_file(const std::string& input_path, const std::uint8_t* data,
                              std::size_t size);
// The same to another name (the command line's --output); `input_path` may be empty when the
// input was no file (standard input).
SaveResult write_decoded_file_to(const std::string& output_path, const std::string& input_path,
                                 const std::uint8_t* data, std::size_t size,
                                 bool overwrite_read_only = false);

// The same with the decoded bytes made piece by piece while they are written (a decode of an
// input read in blocks, never held whole).
SaveResult write_decoded_content_to(const std::string& output_path, const std::string& input_path,
                                    const SaveContent& content, bool overwrite_read_only = false);

// The message for a failed read ("打开文件出错!", "文件太大!"); nullptr for success.
const char* decode_read_message(ReadStatus status);
// The message for a failed write ("打开文件出错!" when the output cannot be created,
// "写入文件出错!" when it could not be completed), followed by the place of the earlier output's
// copy (escaped) when its bytes could not be put back; empty for success.
std::string decode_write_message(const SaveResult& result);

}  // namespace korvane
