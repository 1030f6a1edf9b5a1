#pragma once
// The one input of a command: a path, or "-" for standard input. Every command that reads one
// file reads it through here, so "-", the limits and the message of a failed open are the same
// in all of them.
//
// Two ways in: read_input() gives the whole input in one buffer; open_input() gives a descriptor
// to read piece by piece, for a command that decodes while its input is still arriving.

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_io.h"

namespace korvane {

inline constexpr char kStandardInputName[] = "-";

bool is_standard_input(const std::string& path);

// The input as messages name it: "standard input", or the path with the control, separator and
// bidirectional characters of a hostile name escaped.
std::string input_name(const std::string& path);

// The whole input: a path through read_whole_file with `options`, standard input through
// read_stream with its limit (binary on Windows).
ReadResult read_input(const std::string& path, const ReadOptions& options);

// An input opened for reading piece by piece. Standard input is borrowed (never closed); a path
// is opened without following the open into a FIFO's wait: folders are refused, and FIFOs and
// devices unless `streams`.
class InputSource {
public:
    InputSource() = default;
    ~InputSource();
    InputSource(InputSource&& other) noexcept;
    InputSource& operator=(InputSource&& other) noexcept;
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // The system's error number of a failed open (0 when the input was refused for its kind).
    int error() const { return m_error; }
    // A regular file: its length is known and fixed at the open.
    bool is_regular() const { return m_regular; }
    std::uint64_t size() const { return m_size; }

private:
    friend InputSource open_input(const std::string& path, bool streams);
    int m_fd = -1;
    bool m_owned = false;
    int m_error = 0;
    bool m_regular = false;
    std::uint64_t m_size = 0;
};

InputSource open_input(const std::string& path, bool streams);

// Why a read or an open failed, as the system says it ("No such file or directory", "权限不够"
// where LC_MESSAGES is Chinese), or what the input is when the system gave no error ("a
// folder", "not a regular file"); empty when there is nothing to add.
std::string failure_reason(const std::string& path, int error);

// A command's message for an input it could not read: "NAME: MESSAGE: REASON" (the reason left
// out when there is none), MESSAGE being the tool's own text ("打开文件出错!", "文件太大!").
std::string read_failure(const std::string& path, const char* message, const ReadResult& r);

// Copies the stream `fd` (standard input, a pipe) to `spool` (an unnamed temporary file) one
// block at a time, for a command that must know the length before it writes its first line.
// False with `error` set when the copy failed.
bool spool_stream(int fd, std::FILE* spool, int& error);

}  // namespace korvane
