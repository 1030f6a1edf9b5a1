/*
 * Splits a stream into paths, one per call.
 */
#include "cli/path_list.h"

bool PathListReader::next(std::string& path) {
    path.clear();
    for (;;) {
        const int c = std::getc(m_file);
        // False means the end or a read error; failed() tells which.
        if (c == EOF) return !path.empty();
        if (static_cast<char>(c) == m_separator) {
            if (!path.empty()) return true;
            continue;
        }
        path += static_cast<char>(c);
    }
}
