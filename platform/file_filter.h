// File-dialog filter strings in the classic form "Name|pattern;pattern|Name|pattern||", and the
// default-extension rule of the file dialogs. Kept apart from the toolkit so the rules are
// testable on their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct FileFilter {
    std::string name;                   // shown to the user, e.g. "(*.pdf)"
    std::vector<std::string> patterns;  // e.g. {"*.pdf"}; "*.*" is kept as "*.*"
};

// Splits "(*.pdf)|*.pdf|(*.*)|*.*||" into its choices. Parsing stops at the "||" end mark or at
// the end of the text; a trailing name without patterns is dropped.
std::vector<FileFilter> parse_file_filters(std::string_view filter);

// One choice as a toolkit name filter "Name (p1 p2)", for a dialog that shows only the part
// before the last parentheses, so the choice reads exactly as its name. "*.*" matches every
// entry, dotless names too, so it becomes "*".
std::string to_name_filter(const FileFilter& filter);

// The path with "." + extension appended when its last component has no extension of its own
// (a leading dot does not count as one). The extension may be given with or without its dot;
// an empty extension, or a path ending in a separator, leaves the path unchanged.
std::string add_default_extension(std::string path, std::string_view extension);

}  // namespace korvane
