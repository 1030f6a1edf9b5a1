// The shellcode tool's byte-array declaration in C syntax:
//
//   unsigned char shellcode[3]=
//   {
//       0x90,0x90,0xC3
//   }
//
// "unsigned char shellcode[N]=" and "{", then the bytes as "0x%02X," (the last without the
// comma), a line of sixteen each starting with four blanks, then "}". Line endings are the
// caller's (the dialog's are "\r\n"); the text ends with "}", not with an ending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// The whole declaration. Throws std::bad_alloc when it does not fit.
std::string format_byte_array(std::span<const std::uint8_t> bytes,
                              std::string_view line_end = "\r\n");

// The declaration in pieces, for writing a large one out as it is built: the head (up to and
// including "{"), the entries of bytes[begin, end) (positions count from the start of `bytes`,
// each row of sixteen opened by the ending and four blanks), and the tail ("}" after an ending).
std::string byte_array_head(std::size_t size, std::string_view line_end);
void append_byte_array_entries(std::string& out, std::span<const std::uint8_t> bytes,
                               std::size_t begin, std::size_t end, std::string_view line_end);
std::string byte_array_tail(std::string_view line_end);
// The entries of a window of the input: `window` holds the bytes at positions `position` on of
// an input of `size` bytes (for writing out a declaration while its input is read).
void append_byte_array_window(std::string& out, std::span<const std::uint8_t> window,
                              std::uint64_t position, std::uint64_t size,
                              std::string_view line_end);

}  // namespace korvane
