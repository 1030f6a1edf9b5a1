// The image checksum as the loader's CheckSumMappedFile computes it: the file as 16-bit words
// summed with end-around carry, the CheckSum field left out, plus the file's length.
#pragma once

#include <cstdint>

#include "pe/pe_image.h"

namespace korvane {

struct PeChecksum {
    std::uint32_t stored = 0, computed = 0;
};

PeChecksum pe_checksum(const PeImage& image);

}  // namespace korvane
