/*
 * Parses dialog filter strings into choices, renders a choice for a dialog, and completes a path
 * with an extension. Parsing walks name and pattern parts in pairs, and split() breaks up the
 * pattern part. Everything works on text alone, without shared state or a look at the disk.
 */
#include "platform/file_filter.h"

namespace korvane {
namespace {

std::vector<std::string> split(std::string_view text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // A start equal to the size gives one last empty part, which is dropped: "*.pdf;" yields
    // "*.pdf", nothing at 6, and start 7 ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(sep, start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(start, end - start);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!part.empty()) out.emplace_back(part);
        start = end + 1;
    }
    return out;
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

}  // namespace

std::vector<FileFilter> parse_file_filters(std::string_view filter) {
    // The first "||" ends the list, so an empty pattern part does too.
    if (std::size_t end = filter.find("||"); end != std::string_view::npos)
        filter = filter.substr(0, end);
    std::vector<FileFilter> out;
    std::size_t pos = 0;
    while (pos < filter.size()) {
        std::size_t bar = filter.find('|', pos);
        if (bar == std::string_view::npos) break;  // a name without patterns
        std::string_view name = filter.substr(pos, bar - pos);
        std::size_t next = filter.find('|', bar + 1);
        if (next == std::string_view::npos) next = filter.size();
        std::string_view patterns = filter.substr(bar + 1, next - bar - 1);
        FileFilter f{std::string(name), split(patterns, ';')};
        if (!f.patterns.empty()) out.push_back(std::move(f));
        pos = next + 1;
    }
    return out;
}

std::string to_name_filter(const FileFilter& filter) {
    std::string matching;
    for (const std::string& p : filter.patterns) {
        if (!matching.empty()) matching += ' ';
        matching += (p == "*.*") ? std::string("*") : p;
    }
    return filter.name + " (" + matching + ")";
}

std::string add_default_extension(std::string path, std::string_view extension) {
    while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
    if (extension.empty() || path.empty() || is_separator(path.back())) return path;
    std::size_t base = path.size();
    while (base > 0 && !is_separator(path[base - 1])) --base;
    const std::size_t dot = path.rfind('.');
    // In "dir.d/file" base is 6 and the dot 3, so the extension is added; in ".profile" both are
    // 0, with the same result. A trailing dot, as in "name.", counts as an extension.
    if (dot != std::string::npos && dot > base) return path;  // has an extension already
    path += '.';
    path += extension;
    return path;
}

}  // namespace korvane
