/*
 * Gathers a command's text and writes it to stdout in blocks, remembering the first failure so
 * that later flushes write nothing more.
 */
#include "cli/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace korvane {

Output::Output() {
    // Room for one row past the flush mark, so typical appends do not reallocate.
    m_buffer.reserve(kFlushAt + 4096);
}

bool Output::flush() {
    if (m_ok && !m_buffer.empty()) {
        errno = 0;
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout) != m_buffer.size()) {
            m_ok = false;
            m_error = errno;
        }
    }
    // Cleared after a failure too, so the buffer cannot keep growing.
    m_buffer.clear();
    if (m_ok) {
        errno = 0;
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            m_ok = false;
            m_error = errno;
        }
    }
    return m_ok;
}

bool finish_output(const char* command, Output& out) {
    if (out.finish()) return true;
    std::fprintf(stderr, "korvane-cli %s: writing the output failed%s%s\n", command,
                 out.error() ? ": " : "", out.error() ? std::strerror(out.error()) : "");
    return false;
}

}  // namespace korvane
