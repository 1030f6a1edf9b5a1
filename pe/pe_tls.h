// The TLS directory and its callbacks: code the loader runs before the entry point.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pe/pe_image.h"

namespace korvane {

struct PeTls {
    std::uint64_t start_of_raw_data = 0, end_of_raw_data = 0, address_of_index = 0,
                  address_of_callbacks = 0;
    std::uint32_t size_of_zero_fill = 0, characteristics = 0;
    std::vector<std::uint64_t> callbacks;  // VAs, up to the 0 entry
    bool callbacks_cut = false;  // kMaxTlsCallbacks (or one per 4 bytes of the file) read, no 0
    bool callbacks_unreadable = false;  // the list runs into bytes the image does not hold
};

// Far more callbacks than any real image registers; a list without its 0 stops here.
inline constexpr std::size_t kMaxTlsCallbacks = 4096;
// The inspector lists the first instructions of this many callbacks; the rest show their bytes.
inline constexpr std::size_t kListedTlsCallbacks = 16;

// Absent without a TLS directory or when its fields cannot be read.
std::optional<PeTls> read_pe_tls(const PeImage& image);

// The RVA of a VA in this image, when it is one (VA >= ImageBase, below 4 GiB from it).
std::optional<std::uint32_t> va_to_rva(const PeImage& image, std::uint64_t va);

}  // namespace korvane
