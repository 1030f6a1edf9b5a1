#include "tools/decode_preview.h"

#include <cstring>
#include <limits>

#include "disasm/text_out.h"

namespace korvane {
namespace {

constexpr std::size_t kBytesPerLine = 16;

// Line breaks before the positions of [1, x) that are multiples of 16.
std::size_t breaks_before(std::size_t x) {
    return x == 0 ? 0 : (x - 1) / kBytesPerLine;
}

std::size_t range_size(std::size_t begin, std::size_t end, std::size_t line_end_size) {
    const std::size_t breaks = breaks_before(end) - breaks_before(begin);
    return 3 * (end - begin) + breaks * (line_end_size + kPreviewIndent.size());
}

}  // namespace

std::size_t preview_size(std::size_t size, std::size_t line_end_size) {
    // Past these the text could not be held anyway; the bound keeps the sum below from overflowing.
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    if (size > kMax / 16 || line_end_size > 64) return kMax;
    return kPreviewIndent.size() + range_size(0, size, line_end_size);
}

void append_preview(std::string& out, std::span<const std::uint8_t> bytes, std::size_t begin,
                    std::size_t end, std::string_view line_end) {
    if (end > bytes.size()) end = bytes.size();
    if (begin >= end) return;
    const std::size_t old_size = out.size();
    out.resize(old_size + range_size(begin, end, line_end.size()));
    char* p = out.data() + old_size;
    for (std::size_t i = begin; i < end; ++i) {
        if (i % kBytesPerLine == 0 && i != 0) {
            std::memcpy(p, line_end.data(), line_end.size());
            p += line_end.size();
            std::memcpy(p, kPreviewIndent.data(), kPreviewIndent.size());
            p += kPreviewIndent.size();
        }
        std::memcpy(p, text_out::kHexPairs.pair[bytes[i]], 2);
        p[2] = ' ';
        p += 3;
    }
}

std::string format_preview(std::span<const std::uint8_t> bytes, std::string_view line_end) {
    std::string out;
    out.reserve(preview_size(bytes.size(), line_end.size()));
    out.append(kPreviewIndent);
    append_preview(out, bytes, 0, bytes.size(), line_end);
    return out;
}

}  // namespace korvane
