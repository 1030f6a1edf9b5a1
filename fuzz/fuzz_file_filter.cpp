// File-dialog filter strings and the default-extension rule on arbitrary text:
// no crash, no read outside the input, and every parsed choice renders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/file_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const korvane::FileFilter& f : korvane::parse_file_filters(text)) {
        if (f.patterns.empty()) std::abort();  // a choice always has a pattern
        (void)korvane::to_name_filter(f);
    }
    // The first line is a path, the rest an extension.
    const size_t cut = text.find('\n');
    const std::string path(text.substr(0, cut));
    const std::string_view ext =
        cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
    const std::string out = korvane::add_default_extension(path, ext);
    if (out.compare(0, path.size(), path) != 0) std::abort();  // only ever appends
    return 0;
}
