#include "cli/input.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/block_reader.h"
#include "platform/text_escape.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane {

namespace {

// The system's text for an error number in the user's language (LANG, LC_MESSAGES), so that
// "打开文件出错!" is followed by "权限不够" where the system speaks Chinese. The program's own
// locale stays "C": byte classification and number formats do not change with the user's.
std::string system_error_text(int error) {
#ifndef _WIN32
    static const locale_t user = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (user != static_cast<locale_t>(0)) return ::strerror_l(error, user);
#endif
    return std::strerror(error);
}

}  // namespace

bool is_standard_input(const std::string& path) {
    return path == kStandardInputName;
}

std::string input_name(const std::string& path) {
    return is_standard_input(path) ? "standard input" : escape_text(path);
}

ReadResult read_input(const std::string& path, const ReadOptions& options) {
    if (!is_standard_input(path)) return read_whole_file(path, options);
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    return read_stream(0, options.max_size, options.over_limit);
}

InputSource::~InputSource() {
#ifndef _WIN32
    if (m_owned && m_fd >= 0) ::close(m_fd);
#else
    if (m_owned && m_fd >= 0) ::_close(m_fd);
#endif
}

InputSource::InputSource(InputSource&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_owned(std::exchange(other.m_owned, false)),
      m_error(other.m_error),
      m_regular(other.m_regular),
      m_size(other.m_size) {}

InputSource& InputSource::operator=(InputSource&& other) noexcept {
    if (this != &other) {
        InputSource gone(std::move(*this));
        m_fd = std::exchange(other.m_fd, -1);
        m_owned = std::exchange(other.m_owned, false);
        m_error = other.m_error;
        m_regular = other.m_regular;
        m_size = other.m_size;
    }
    return *this;
}

#ifndef _WIN32

InputSource open_input(const std::string& path, bool streams) {
    InputSource in;
    if (is_standard_input(path)) {
        in.m_fd = 0;
    } else {
        // Without blocking where streams are refused: opening a FIFO would otherwise wait for a
        // writer before the type check below could refuse it. Where they are read, the open
        // waits for the writer as any reader's does: a FIFO opened before its writer reads as
        // empty.
        in.m_fd =
            ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (streams ? 0 : O_NONBLOCK));
        in.m_owned = in.m_fd >= 0;
        if (in.m_fd < 0) {
            in.m_error = errno;
            return in;
        }
    }
    struct stat st {};
    int refusal = -1;  // -1: none
    if (::fstat(in.m_fd, &st) != 0)
        refusal = errno;
    else if (S_ISDIR(st.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(st.st_mode) && !streams && in.m_owned)
        refusal = 0;  // a FIFO or device named where a file is wanted
    if (refusal >= 0) {
        InputSource out;
        out.m_error = refusal;
        return out;  // `in` closes its descriptor
    }
    in.m_regular = S_ISREG(st.st_mode);
    in.m_size = in.m_regular && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    const int flags = ::fcntl(in.m_fd, F_GETFL);
    if (in.m_owned && flags >= 0) ::fcntl(in.m_fd, F_SETFL, flags & ~O_NONBLOCK);
    return in;
}

std::string failure_reason(const std::string& path, int error) {
    if (error != 0) return system_error_text(error);
    if (is_standard_input(path)) return {};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return system_error_text(errno);
    if (S_ISDIR(st.st_mode)) return system_error_text(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return {};
}

#else

InputSource open_input(const std::string& path, bool) {
    InputSource in;
    if (is_standard_input(path)) {
        _setmode(_fileno(stdin), _O_BINARY);
        in.m_fd = 0;
        return in;
    }
    in.m_fd = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
    in.m_error = in.m_fd < 0 ? errno : 0;
    in.m_owned = in.m_fd >= 0;
    return in;
}

std::string failure_reason(const std::string&, int error) {
    return error != 0 ? system_error_text(error) : std::string();
}

#endif

std::string read_failure(const std::string& path, const char* message, const ReadResult& r) {
    std::string text = input_name(path) + ": " + message;
    // A refused size needs no reason; an open or read failure says what the system said.
    if (r.status == ReadStatus::too_large) return text;
    if (r.shrank) return text + ": the file became shorter while it was read";
    const std::string reason = failure_reason(path, r.error);
    if (!reason.empty()) text += ": " + reason;
    return text;
}

bool spool_stream(int fd, std::FILE* spool, int& error) {
    BlockReaderOptions options;
    options.max_keep = 0;
    BlockReader reader;
    if (reader.adopt(fd, options) != ReadStatus::ok) {
        error = reader.error();
        return false;
    }
    while (reader.next()) {
        if (std::fwrite(reader.data(), 1, reader.size(), spool) != reader.size()) {
            error = errno;
            return false;
        }
    }
    error = reader.error();
    return reader.status() == ReadStatus::ok && std::fflush(spool) == 0;
}

}  // namespace korvane
