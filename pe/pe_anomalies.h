// What the loader accepts but a compiler never writes, each said as the rule it breaks.
#pragma once

#include <string>
#include <vector>

#include "pe/pe_image.h"

namespace korvane {

// In a fixed order: entry point, sections, headers, TLS callbacks, import names. At most
// kMaxAnomalies texts (a crafted table can break one rule thousands of times).
std::vector<std::string> find_pe_anomalies(const PeImage& image);

inline constexpr std::size_t kMaxAnomalies = 256;

}  // namespace korvane
