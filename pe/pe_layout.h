// Positions of the PE32 header fields the inspector reads, shared by the image, its views and
// Load so that each offset is written once.
#pragma once

#include <cstdint>

namespace korvane::pe_layout {

// From the start of the file.
inline constexpr std::uint32_t e_lfanew = 0x3C;

// Relative to NT (the "PE\0\0" signature): the file header, then the optional header.
namespace nt {
inline constexpr std::uint32_t machine = 0x04, number_of_sections = 0x06,
                               size_of_optional_header = 0x14, characteristics = 0x16,
                               major_linker = 0x1A, minor_linker = 0x1B, size_of_code = 0x1C,
                               size_of_initialized_data = 0x20, size_of_uninitialized_data = 0x24,
                               address_of_entry_point = 0x28, base_of_code = 0x2C,
                               base_of_data = 0x30, image_base = 0x34, section_alignment = 0x38,
                               file_alignment = 0x3C, major_os = 0x40, minor_os = 0x42,
                               major_image = 0x44, minor_image = 0x46, major_subsystem = 0x48,
                               minor_subsystem = 0x4A, size_of_image = 0x50, size_of_headers = 0x54,
                               check_sum = 0x58, subsystem = 0x5C, dll_characteristics = 0x5E;
// The data directory: export table RVA first, the import table's 8 bytes on.
inline constexpr std::uint32_t data_directory = 0x78;
}  // namespace nt

}  // namespace korvane::pe_layout
