// Bound imports: the module time stamps a binding tool recorded so that the loader can keep the
// import addresses it wrote beforehand.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pe/pe_image.h"

namespace korvane {

struct PeBoundForwarder {
    std::uint32_t time_date_stamp = 0;
    std::optional<PeName> name;
};

struct PeBoundImport {
    std::uint32_t time_date_stamp = 0;
    std::optional<PeName> name;
    std::vector<PeBoundForwarder> forwarders;
};

// Descriptors up to the all-zero one or the first that cannot be read; names are at offsets from
// the directory's start. At most one descriptor or forwarder per 8 bytes of the file.
std::vector<PeBoundImport> read_pe_bound_imports(const PeImage& image);

}  // namespace korvane
