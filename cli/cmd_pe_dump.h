// korvane-cli pe FILE --dump: the image's headers, sections, imports, exports and entry as one
// JSON document, under the names Microsoft's PE format documentation gives the fields, for
// scripts and for checking the reading against other tools.
#pragma once

#include <string>

#include "pe/pe_image.h"

namespace korvane {

// Numbers are JSON integers; a field that lies outside the file is null. Text from the file is
// its UTF-8 with every other byte (and control, separator and bidirectional characters and the
// backslash) written \xHH, as the other commands print it. A crafted image whose import tables
// together hold more than kMaxDumpedImports entries is cut there, and "truncated" is true.
std::string pe_dump_json(const PeImage& image);

inline constexpr std::size_t kMaxDumpedImports = std::size_t{1} << 20;

}  // namespace korvane
