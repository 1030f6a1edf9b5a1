// Reading one file whole for the PDF check, through the platform's reader, with the check's
// rules and messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "pdfscan/pdf_texts.h"
#include "platform/file_buffer.h"
#include "platform/file_io.h"

namespace korvane {

class OpenFolder;

// Shows a failure to the user: the dialog hands in one that opens the platform's thread-safe
// error box (caption, text, error icon, OK), the command line one that prints to stderr. It is
// called on the thread that runs the check.
using PdfErrorReporter =
    std::function<void(const std::string& path, const char* text, const char* caption)>;

// Called after each piece of the file has arrived, with the number of leading bytes of the
// buffer now valid and the file's whole length; returning false abandons the load.
using PdfLoadObserver = ReadObserver;

// Whether anything exists under this path (links followed; a dangling link does not exist).
bool path_exists(const std::string& path);

// Whether the path names an existing folder (links followed).
bool is_existing_folder(const std::string& path);

// Reads the whole file into a new buffer of exactly its length. When the path does not exist
// the reporter (if any) gets "文件不存在！" / "系统错误". Fails without a message when the file
// cannot be opened or read, is not a regular file (a FIFO or device would block or never end),
// changes length while being read, or is 2^31 bytes or longer (the length is a signed 32-bit
// count) - and when the observer abandons the load.
bool load_whole_file(const std::string& path, std::int32_t& size, FileBuffer& data,
                     const PdfErrorReporter& report = {}, const PdfLoadObserver& observer = {});

// The same for the entry `name` of an open folder, however long its whole path `path` (which
// the reporter is given) may be.
bool load_whole_file_at(const OpenFolder& folder, const std::string& name, const std::string& path,
                        std::int32_t& size, FileBuffer& data, const PdfErrorReporter& report = {},
                        const PdfLoadObserver& observer = {});

}  // namespace korvane
