// The decode tool's hexadecimal preview: eight blanks, then the bytes as "%02X " sixteen to a
// line, each further line starting with the line ending and eight blanks. The last line has no
// ending; an empty buffer gives the eight blanks alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

inline constexpr std::string_view kPreviewIndent = "        ";

// The whole preview; the dialog's uses "\r\n". Throws std::bad_alloc when it does not fit.
std::string format_preview(std::span<const std::uint8_t> bytes, std::string_view line_end = "\r\n");

// The piece of the preview that bytes[begin, end) contribute (everything after the opening
// eight blanks): positions count from the start of `bytes`, so a break falls before every
// non-zero multiple of 16. Consecutive ranges appended in order give the whole preview after
// kPreviewIndent, which lets a large preview be written out in pieces.
void append_preview(std::string& out, std::span<const std::uint8_t> bytes, std::size_t begin,
                    std::size_t end, std::string_view line_end);

// Characters of the preview of `size` bytes with endings of `line_end_size` characters
// (3 a byte, plus the blanks and endings of the lines), saturating at SIZE_MAX.
std::size_t preview_size(std::size_t size, std::size_t line_end_size);

}  // namespace korvane
