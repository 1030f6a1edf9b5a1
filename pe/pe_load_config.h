// The load configuration directory (security cookie, SafeSEH table, Control Flow Guard), and
// the .NET runtime header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pe/pe_image.h"

namespace korvane {

struct PeLoadConfig {
    std::uint32_t size = 0;  // the structure's own size, its first field
    // Fields the size covers (and the image holds); absent otherwise.
    std::optional<std::uint32_t> time_date_stamp, guard_flags;
    std::optional<std::uint64_t> security_cookie, se_handler_table, se_handler_count,
        guard_cf_check_function_pointer, guard_cf_function_table, guard_cf_function_count;
    std::vector<std::uint32_t> se_handlers;  // RVAs, at most kMaxSeHandlers and one per 4 bytes
};

inline constexpr std::size_t kMaxSeHandlers = 65536;

std::optional<PeLoadConfig> read_pe_load_config(const PeImage& image);

struct PeClr {
    std::uint32_t cb = 0, flags = 0, entry_point_token = 0;
    std::uint16_t major_runtime_version = 0, minor_runtime_version = 0;
    std::uint32_t metadata_rva = 0, metadata_size = 0;
    std::optional<std::string> metadata_version;  // from the "BSJB" metadata root
};

std::optional<PeClr> read_pe_clr(const PeImage& image);

}  // namespace korvane
