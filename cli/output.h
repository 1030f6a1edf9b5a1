#pragma once
// Standard output for the commands: text is gathered and written in blocks, every write and the
// final flush are checked, so a full disk, /dev/full or a closed pipe is a failure (exit 1)
// instead of a silently cut listing.

#include <cstddef>
#include <string>

namespace korvane {

class Output {
public:
    Output();
    std::string& text() { return m_buffer; }
    void append(const std::string& s) { m_buffer += s; }
    // Writes the gathered text once it is large enough.
    void maybe_flush() {
        if (m_buffer.size() >= kFlushAt) flush();
    }
    // Writes everything gathered so far and pushes it out of the C library; false once any
    // write has failed (later writes are skipped then).
    bool flush();
    // The last flush; true when every byte reached the system. Says nothing itself.
    bool finish() { return flush(); }
    bool ok() const { return m_ok; }
    // The error number of the first failure (0 when the system gave none).
    int error() const { return m_error; }

private:
    static constexpr std::size_t kFlushAt = 1 << 16;
    std::string m_buffer;
    bool m_ok = true;
    int m_error = 0;
};

// The command's last flush; when it fails, "korvane-cli COMMAND: writing the output failed:
// REASON" on stderr and false.
bool finish_output(const char* command, Output& out);

}  // namespace korvane
