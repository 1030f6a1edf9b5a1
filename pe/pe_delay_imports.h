// Delay-load imports: modules the program binds on first call, described like the import table.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pe/pe_image.h"

namespace korvane {

struct PeDelayImport {
    std::uint32_t attributes = 0, name_rva = 0, module_handle_rva = 0, iat_rva = 0,
                  name_table_rva = 0, bound_iat_rva = 0, unload_iat_rva = 0, time_date_stamp = 0;
    std::optional<PeName> dll;
    std::vector<PeImportFunction> functions;
};

// Descriptors up to the all-zero one (or the first whose name RVA is 0 or that cannot be read),
// each with its name table's entries up to its 0. Old descriptors (attribute bit 0 clear) hold
// VAs; they are turned into RVAs. Entries together are at most the file's length over the thunk
// width.
std::vector<PeDelayImport> read_pe_delay_imports(const PeImage& image);

}  // namespace korvane
