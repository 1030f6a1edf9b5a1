// The resource tree (type, name, language) and what triage reads from it: the version strings
// and the manifest.
//
// The tree is hostile input: a directory that points back at one already read (a loop) or at a
// fourth level is not followed, entries past kMaxResourceEntries (or one per 8 bytes of the file)
// are not read, and `problems`
// says which of these happened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pe/pe_image.h"

namespace korvane {

// A type, name or language: a number, or a name stored as UTF-16 (here in UTF-8).
struct PeResourceKey {
    std::optional<std::uint32_t> id;
    std::string name;  // when !id
};

struct PeResource {
    PeResourceKey type, name, language;
    std::uint32_t rva = 0, size = 0, code_page = 0;
    std::optional<std::uint64_t> offset;  // of the data in the file
};

struct PeResources {
    std::vector<PeResource> entries;  // in tree order
    std::vector<std::string> problems;
};

inline constexpr std::size_t kMaxResourceEntries = 65536;
inline constexpr std::uint32_t kResourceTypeIcon = 3, kResourceTypeBitmap = 2,
                               kResourceTypeGroupIcon = 14, kResourceTypeVersion = 16,
                               kResourceTypeManifest = 24;

// Absent when the image has no resource directory.
std::optional<PeResources> read_pe_resources(const PeImage& image);

// The well-known name of a resource type id ("RT_VERSION"), or nullptr.
const char* resource_type_name(std::uint32_t id);

// The bytes of one resource as the loaded image holds them; empty when they cannot be read.
std::vector<std::uint8_t> resource_bytes(const PeImage& image, const PeResource& r);

// The version strings of the first RT_VERSION resource ("CompanyName", "FileVersion" ...), from
// every string table in order; absent without a version resource that can be read.
std::optional<std::vector<std::pair<std::string, std::string>>> read_version_strings(
    const PeImage& image, const PeResources& resources);

// The text of the first RT_MANIFEST resource, as it stands.
std::optional<std::string> read_manifest(const PeImage& image, const PeResources& resources);

// UTF-16LE code units to UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string utf16_to_utf8(const std::vector<std::uint16_t>& units);

}  // namespace korvane
