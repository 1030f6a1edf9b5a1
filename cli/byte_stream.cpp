#include "cli/byte_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/input.h"
#include "platform/block_reader.h"

namespace korvane {
namespace {

struct Source {
    int fd = -1;
    bool owned = false;
    ~Source() {
        if (owned && fd >= 0) ::close(fd);
    }
};

constexpr char kOpenFileError[] = "打开文件出错!";

// Worded as every command's failed open (cli/input.h): "NAME: 打开文件出错!: REASON".
ByteStreamResult failure(const std::string& path, int error) {
    std::string text = input_name(path) + ": " + kOpenFileError;
    const std::string reason = failure_reason(path, error);
    if (!reason.empty()) text += ": " + reason;
    return {false, text};
}

ByteStreamResult open_source(const std::string& path, Source& source) {
    if (path == "-") {
        source.fd = 0;
        return {true, {}};
    }
    source.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0) return failure(path, errno);
    source.owned = true;
    struct stat st {};
    if (::fstat(source.fd, &st) != 0) return failure(path, errno);
    if (S_ISDIR(st.st_mode)) return failure(path, EISDIR);
    return {true, {}};
}

// One read, retried when a signal interrupts it; 0 at the end, -1 on an error.
ssize_t read_some(int fd, std::uint8_t* at, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, at, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

}  // namespace

ByteStreamResult read_in_blocks(const std::string& path,
                                const std::function<bool(std::span<const std::uint8_t>)>& block,
                                std::size_t block_size,
                                const std::function<void()>& after_stream_piece) {
    // The block reader, as every streaming command reads: a stream's piece is handed on as soon
    // as it has arrived (filling the block first held a slow pipe's output until 1 MiB or its
    // end), and a regular file that becomes shorter meanwhile fails the read instead of passing
    // for a whole file.
    const InputSource input = open_input(path, true);
    BlockReaderOptions options;
    options.block_size = block_size == 0 ? 1 : block_size;
    options.max_keep = 0;
    BlockReader reader;
    ReadResult failed;
    if (!input.ok() || reader.adopt(input.fd(), options) != ReadStatus::ok) {
        failed.error = input.ok() ? reader.error() : input.error();
        return {false, read_failure(path, kOpenFileError, failed)};
    }
    while (reader.next()) {
        if (!block({reader.data(), reader.size()})) return {true, {}};
        if (reader.is_stream() && after_stream_piece) after_stream_piece();
    }
    if (reader.status() == ReadStatus::ok) return {true, {}};
    failed.status = ReadStatus::read_failed;
    failed.error = reader.error();
    failed.shrank = reader.shrank();
    return {false, read_failure(path, kOpenFileError, failed)};
}

ByteStreamResult read_range(const std::string& path, std::uint64_t offset, std::size_t count,
                            std::string& bytes) {
    Source source;
    ByteStreamResult opened = open_source(path, source);
    if (!opened.ok) return opened;
    bytes.clear();
    struct stat st {};
    const bool seekable = ::fstat(source.fd, &st) == 0 && S_ISREG(st.st_mode);
    // At or past the end there is nothing to read; pread would refuse an offset beyond off_t.
    if (seekable && offset >= static_cast<std::uint64_t>(st.st_size)) return {true, {}};
    std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
    std::uint64_t skip = seekable ? 0 : offset;
    std::uint64_t position = seekable ? offset : 0;
    while (bytes.size() < count) {
        ssize_t got;
        if (seekable) {
            const std::size_t want = count - bytes.size();
            do {
                got = ::pread(source.fd, buffer.data(), std::min(want, buffer.size()),
                              static_cast<off_t>(position));
            } while (got < 0 && errno == EINTR);
        } else {
            got = read_some(source.fd, buffer.data(), buffer.size());
        }
        if (got < 0) return failure(path, errno);
        if (got == 0) break;
        std::size_t used = 0;
        if (skip > 0) {
            used = static_cast<std::size_t>(
                std::min<std::uint64_t>(skip, static_cast<std::uint64_t>(got)));
            skip -= used;
        }
        const std::size_t take =
            std::min(static_cast<std::size_t>(got) - used, count - bytes.size());
        bytes.append(reinterpret_cast<const char*>(buffer.data() + used), take);
        position += static_cast<std::uint64_t>(got);
    }
    return {true, {}};
}

}  // namespace korvane
