// Positions of the PE header fields the inspector reads, shared by the image, its views, Load
// and the dump so that each offset is written once. PE32 and PE32+ share the file header and the
// first 24 bytes of the optional header; after that each has its own layout (Microsoft's PE
// format documentation, its tables of the optional header).
#pragma once

#include <cstdint>

namespace korvane::pe_layout {

// From the start of the file.
inline constexpr std::uint32_t e_lfanew = 0x3C;

// Relative to NT (the "PE\0\0" signature): the file header, then the optional header.
namespace nt {
inline constexpr std::uint32_t machine = 0x04, number_of_sections = 0x06, time_date_stamp = 0x08,
                               pointer_to_symbol_table = 0x0C, number_of_symbols = 0x10,
                               size_of_optional_header = 0x14, characteristics = 0x16,
                               optional_header = 0x18;
}  // namespace nt

inline constexpr std::uint16_t kMagicPe32 = 0x10B, kMagicPe32Plus = 0x20B;

// The optional header's fields in the order the format lists them.
enum class Opt : int {
    Magic,
    MajorLinkerVersion,
    MinorLinkerVersion,
    SizeOfCode,
    SizeOfInitializedData,
    SizeOfUninitializedData,
    AddressOfEntryPoint,
    BaseOfCode,
    BaseOfData,  // PE32 only
    ImageBase,
    SectionAlignment,
    FileAlignment,
    MajorOperatingSystemVersion,
    MinorOperatingSystemVersion,
    MajorImageVersion,
    MinorImageVersion,
    MajorSubsystemVersion,
    MinorSubsystemVersion,
    Win32VersionValue,
    SizeOfImage,
    SizeOfHeaders,
    CheckSum,
    Subsystem,
    DllCharacteristics,
    SizeOfStackReserve,
    SizeOfStackCommit,
    SizeOfHeapReserve,
    SizeOfHeapCommit,
    LoaderFlags,
    NumberOfRvaAndSizes,
};
inline constexpr int kOptCount = static_cast<int>(Opt::NumberOfRvaAndSizes) + 1;

struct OptField {
    const char* name;       // as Microsoft's documentation names it
    std::uint8_t offset32;  // from the optional header's start, PE32
    std::uint8_t width32;   // bytes; 0: not in this layout
    std::uint8_t offset64;  // PE32+
    std::uint8_t width64;
};

inline constexpr OptField kOptFields[kOptCount] = {
    {"Magic", 0, 2, 0, 2},
    {"MajorLinkerVersion", 2, 1, 2, 1},
    {"MinorLinkerVersion", 3, 1, 3, 1},
    {"SizeOfCode", 4, 4, 4, 4},
    {"SizeOfInitializedData", 8, 4, 8, 4},
    {"SizeOfUninitializedData", 12, 4, 12, 4},
    {"AddressOfEntryPoint", 16, 4, 16, 4},
    {"BaseOfCode", 20, 4, 20, 4},
    {"BaseOfData", 24, 4, 0, 0},
    {"ImageBase", 28, 4, 24, 8},
    {"SectionAlignment", 32, 4, 32, 4},
    {"FileAlignment", 36, 4, 36, 4},
    {"MajorOperatingSystemVersion", 40, 2, 40, 2},
    {"MinorOperatingSystemVersion", 42, 2, 42, 2},
    {"MajorImageVersion", 44, 2, 44, 2},
    {"MinorImageVersion", 46, 2, 46, 2},
    {"MajorSubsystemVersion", 48, 2, 48, 2},
    {"MinorSubsystemVersion", 50, 2, 50, 2},
    {"Win32VersionValue", 52, 4, 52, 4},
    {"SizeOfImage", 56, 4, 56, 4},
    {"SizeOfHeaders", 60, 4, 60, 4},
    {"CheckSum", 64, 4, 64, 4},
    {"Subsystem", 68, 2, 68, 2},
    {"DllCharacteristics", 70, 2, 70, 2},
    {"SizeOfStackReserve", 72, 4, 72, 8},
    {"SizeOfStackCommit", 76, 4, 80, 8},
    {"SizeOfHeapReserve", 80, 4, 88, 8},
    {"SizeOfHeapCommit", 84, 4, 96, 8},
    {"LoaderFlags", 88, 4, 104, 4},
    {"NumberOfRvaAndSizes", 92, 4, 108, 4},
};

// The data directories follow NumberOfRvaAndSizes: 8 bytes each (RVA, size), at most 16 used.
inline constexpr std::uint32_t kDataDirectories32 = 96, kDataDirectories64 = 112;
inline constexpr int kMaxDataDirectories = 16;
inline constexpr int kDirExport = 0, kDirImport = 1;

// A section header: 40 bytes.
namespace sec {
inline constexpr std::uint32_t name = 0, virtual_size = 8, virtual_address = 12,
                               size_of_raw_data = 16, pointer_to_raw_data = 20,
                               pointer_to_relocations = 24, pointer_to_linenumbers = 28,
                               number_of_relocations = 32, number_of_linenumbers = 34,
                               characteristics = 36;
}  // namespace sec

}  // namespace korvane::pe_layout
