#include "pe/pe_resource_pictures.h"

#include <algorithm>

namespace korvane {
namespace {

constexpr std::uint32_t kInfoHeaderMin = 12;

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}

bool IsPng(const std::vector<std::uint8_t>& d) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return d.size() >= 8 && std::equal(kSignature, kSignature + 8, d.begin());
}

}  // namespace

std::optional<PeResourcePicture> resource_picture(const PeImage& image, const PeResource& r) {
    if (r.type.id != kResourceTypeIcon && r.type.id != kResourceTypeBitmap) return std::nullopt;
    std::vector<std::uint8_t> data = resource_bytes(image, r);
    if (IsPng(data)) return PeResourcePicture{"png", std::move(data)};
    if (data.size() < 40) return std::nullopt;
    const std::uint32_t header = Le32(data, 0);
    if (header < kInfoHeaderMin || header > data.size()) return std::nullopt;
    const auto width = static_cast<std::int32_t>(Le32(data, 4));
    const auto height = static_cast<std::int32_t>(Le32(data, 8));
    const std::uint16_t bits = Le16(data, 14);
    std::vector<std::uint8_t> out;
    if (r.type.id == kResourceTypeIcon) {
        // ICONDIR and one ICONDIRENTRY; the DIB's height counts the colour and mask rows.
        Put16(out, 0);
        Put16(out, 1);
        Put16(out, 1);
        out.push_back(width > 0 && width < 256 ? static_cast<std::uint8_t>(width) : 0);
        out.push_back(height > 0 && height / 2 < 256 ? static_cast<std::uint8_t>(height / 2) : 0);
        out.push_back(0);  // colours in the palette: taken from the DIB
        out.push_back(0);
        Put16(out, 1);
        Put16(out, bits);
        Put32(out, static_cast<std::uint32_t>(data.size()));
        Put32(out, 22);
        out.insert(out.end(), data.begin(), data.end());
        return PeResourcePicture{"ico", std::move(out)};
    }
    // BITMAPFILEHEADER: "BM", the file's size, two reserved words, where the pixels start.
    const std::uint32_t compression = Le32(data, 16);
    std::uint64_t colours = header >= 36 ? Le32(data, 32) : 0;
    if (!colours && bits <= 8) colours = std::uint64_t{1} << bits;
    const std::uint64_t masks = compression == 3 && header == 40 ? 12 : 0;  // BI_BITFIELDS
    const std::uint64_t pixels = 14 + std::uint64_t{header} + masks + colours * 4;
    if (pixels > 14 + data.size()) return std::nullopt;
    out = {'B', 'M'};
    Put32(out, static_cast<std::uint32_t>(14 + data.size()));
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(pixels));
    out.insert(out.end(), data.begin(), data.end());
    return PeResourcePicture{"bmp", std::move(out)};
}

}  // namespace korvane
