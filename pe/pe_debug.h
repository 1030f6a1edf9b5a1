// The debug directory: one entry per kind of debug data, the CodeView one naming the PDB.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pe/pe_image.h"

namespace korvane {

struct PeCodeView {
    std::string signature;                // "RSDS" or "NB10"
    std::string pdb_path;                 // the bytes up to the NUL
    std::array<std::uint8_t, 16> guid{};  // RSDS; NB10 keeps its 4-byte signature in the first 4
    std::uint32_t age = 0;
};

struct PeDebugEntry {
    std::uint32_t characteristics = 0, time_date_stamp = 0, type = 0, size_of_data = 0,
                  address_of_raw_data = 0, pointer_to_raw_data = 0;
    std::uint16_t major_version = 0, minor_version = 0;
    std::optional<PeCodeView> codeview;
};

// Entries beyond this are not read: a real image has a handful.
inline constexpr std::size_t kMaxDebugEntries = 4096;

// Entries the directory's size holds, at most one per 28 bytes of the file (cut at the first that
// cannot be read); empty without one.
std::vector<PeDebugEntry> read_pe_debug(const PeImage& image);

// "CODEVIEW", "POGO" ... for an IMAGE_DEBUG_TYPE value, or nullptr.
const char* debug_type_name(std::uint32_t type);
// The GUID as Windows writes it, {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}.
std::string guid_text(const std::array<std::uint8_t, 16>& g);

}  // namespace korvane
