/*
 * Gathers characters up to a separator or the end of the input into the caller's string, one path
 * a call.
 */
#include "cli/path_list.h"

bool PathListReader::next(std::string& path) {
    path.clear();
    for (;;) {
        const int c = std::getc(m_file);
        if (c == EOF || static_cast<char>(c) == m_separator) {
            if (m_separator == '\n' && !path.empty() && path.back() == '\r') path.pop_back();
            if (!path.empty()) return true;
            // A last path without a separator was returned above; the following call ends here.
            if (c == EOF) return false;
            continue;
        }
        path += static_cast<char>(c);
    }
}
