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

// One window of a file read for the check: `length` bytes from input offset `offset` on, the
// last window with `last` set. The visitor sets `keep_from` to the first offset the next window
// must still begin with (the tail of this one that its patterns may still need); returning
// false abandons the read.
using PdfWindowVisitor = std::function<bool(const unsigned char* window, std::size_t offset,
                                            std::size_t length, bool last, std::size_t& keep_from)>;

// From this length on a file read whole for the check is read on one thread while another
// has its block's pages mapped in just ahead of the read and follows the read with the passes
// over its raw bytes (see PdfScanResult::Check); the loader leaves such a block unpopulated.
inline constexpr std::size_t kPdfFollowedReadFrom = std::size_t{64} << 20;

enum class PdfReadStatus { ok, missing, unreadable, abandoned };

// Reads the file for the check in blocks of bounded size (the whole file is never held) and
// hands each window to the visitor; `size` gets the file's length. The same rules as
// load_whole_file: a regular file only, shorter than 2^31 bytes, whose length must not change
// while it is read. A path that is missing at the first look is `missing` without a message;
// one that vanishes between that look and the open gets "文件不存在！" / "系统错误" through the
// reporter too. Each file is looked at once before it is opened (a FIFO or device is refused
// unopened) and once, through its descriptor, after.
//
// With `whole`, a block of the file's length is allocated there once the file is open (left
// empty for an empty file or when the memory cannot be had) and the file is read straight into
// it: every window then lies in that block, at its offset.
PdfReadStatus read_in_windows(const std::string& path, std::int32_t& size,
                              const PdfWindowVisitor& visit, const PdfErrorReporter& report = {},
                              FileBuffer* whole = nullptr);

// The same for the entry `name` of an open folder, whose kind the listing told: the entry is
// opened at once and looked at once, through its descriptor. A missing entry is `missing`
// without a message.
PdfReadStatus read_in_windows_at(const OpenFolder& folder, const std::string& name,
                                 const std::string& path, std::int32_t& size,
                                 const PdfWindowVisitor& visit, FileBuffer* whole = nullptr);

}  // namespace korvane
