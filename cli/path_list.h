#pragma once
// A list of paths for --files-from: one path a line, or NUL-separated (as `find -print0`
// writes them, the only way a list can hold names with line breaks). Read one path at a time,
// so a list of millions of files is checked while it is still being written.

#include <cstdio>
#include <string>

class PathListReader {
public:
    // Reads `file` from its current position; the caller keeps it open.
    PathListReader(std::FILE* file, bool nul_separated)
        : m_file(file), m_separator(nul_separated ? '\0' : '\n') {}

    // The next path, without its separator. Empty entries are skipped; the last path needs no
    // separator after it. A line list loses the "\r" of a CR LF ending too (lists made on
    // Windows); a NUL-separated list keeps every byte, since a name may end in "\r".
    bool next(std::string& path);
    // True when reading failed (not merely ended).
    bool failed() const { return std::ferror(m_file) != 0; }

private:
    std::FILE* m_file;
    char m_separator;
};
