// The triage keys of korvane-cli pe --dump: hashes, imphash, overlay, Rich header, TLS, debug,
// delay imports, bound imports, resources, version strings, certificates, relocations, load config,
// CLR, checksum and anomalies.
#pragma once

#include <nlohmann/json.hpp>

#include "pe/pe_image.h"

namespace korvane {

// Appends the triage keys to the dump's document.
void add_pe_triage_keys(nlohmann::ordered_json& doc, const PeImage& image);
// The per-section keys: `entropy` and `md5` of section i's raw data.
void add_pe_section_triage(nlohmann::ordered_json& row, const PeImage& image, int i);

}  // namespace korvane
