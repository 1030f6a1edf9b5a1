// Icons and bitmaps from the resource tree as files an image reader takes: an icon (RT_ICON, a
// device-independent bitmap or a PNG) as a one-image .ico or the PNG itself, a bitmap
// (RT_BITMAP) as a .bmp with the file header the resource leaves out.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pe/pe_image.h"
#include "pe/pe_resources.h"

namespace korvane {

struct PeResourcePicture {
    const char* format;  // "ico", "png" or "bmp", as Qt's image readers name them
    std::vector<std::uint8_t> bytes;
};

// Absent for other types and for data too short to hold its header.
std::optional<PeResourcePicture> resource_picture(const PeImage& image, const PeResource& r);

}  // namespace korvane
