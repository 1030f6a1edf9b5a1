#include "tools/byte_array.h"

#include <cstring>

#include "disasm/text_out.h"

namespace korvane {
namespace {

constexpr std::size_t kBytesPerRow = 16;
constexpr std::string_view kRowIndent = "    ";

// Rows opened at the positions of [0, x): the multiples of 16 below x.
std::size_t rows_before(std::size_t x) {
    return (x + kBytesPerRow - 1) / kBytesPerRow;
}

}  // namespace

std::string byte_array_head(std::size_t size, std::string_view line_end) {
    std::string head = "unsigned char shellcode[";
    head += std::to_string(size);
    head += "]=";
    head += line_end;
    head += '{';
    return head;
}

std::string byte_array_tail(std::string_view line_end) {
    std::string tail(line_end);
    tail += '}';
    return tail;
}

void append_byte_array_entries(std::string& out, std::span<const std::uint8_t> bytes,
                               std::size_t begin, std::size_t end, std::string_view line_end) {
    if (end > bytes.size()) end = bytes.size();
    if (begin >= end) return;
    append_byte_array_window(out, bytes.subspan(begin, end - begin), begin, bytes.size(), line_end);
}

void append_byte_array_window(std::string& out, std::span<const std::uint8_t> window,
                              std::uint64_t position, std::uint64_t size,
                              std::string_view line_end) {
    const std::size_t begin = static_cast<std::size_t>(position);
    const std::size_t end = begin + window.size();
    if (window.empty()) return;
    const std::size_t rows = rows_before(end) - rows_before(begin);
    const std::size_t commas = (end - begin) - (end == size ? 1 : 0);
    const std::size_t old_size = out.size();
    out.resize(old_size + 4 * (end - begin) + commas +
               rows * (line_end.size() + kRowIndent.size()));
    char* p = out.data() + old_size;
    const std::uint8_t* bytes = window.data();
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint8_t byte = bytes[i - begin];
        if (i % kBytesPerRow == 0) {
            std::memcpy(p, line_end.data(), line_end.size());
            p += line_end.size();
            std::memcpy(p, kRowIndent.data(), kRowIndent.size());
            p += kRowIndent.size();
        }
        p[0] = '0';
        p[1] = 'x';
        std::memcpy(p + 2, text_out::kHexPairs.pair[byte], 2);
        p += 4;
        if (i + 1 != size) *p++ = ',';
    }
}

std::string format_byte_array(std::span<const std::uint8_t> bytes, std::string_view line_end) {
    std::string out = byte_array_head(bytes.size(), line_end);
    append_byte_array_entries(out, bytes, 0, bytes.size(), line_end);
    out += byte_array_tail(line_end);
    return out;
}

}  // namespace korvane
