// Test inputs for the block readers of every module: bytes written to a temporary file, or fed
// through a pipe by a writer thread in pieces of odd sizes, opened in a BlockReader with the
// options under test.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/block_reader.h"

namespace korvane::testing {

class BlockSource {
public:
    // `through_pipe`: the reader gets a pipe's read end, else a file holding the bytes.
    BlockSource(const std::string& bytes, bool through_pipe, const BlockReaderOptions& options) {
        if (through_pipe) {
            ::signal(SIGPIPE, SIG_IGN);  // a reader that stops early leaves the writer EPIPE
            int fds[2];
            if (::pipe(fds) != 0) return;
            m_read_end = fds[0];
            m_writer = std::thread([bytes, fd = fds[1]] {
                for (std::size_t at = 0; at < bytes.size();) {
                    const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + at % 211);
                    const ssize_t put = ::write(fd, bytes.data() + at, n);
                    if (put <= 0) break;
                    at += static_cast<std::size_t>(put);
                }
                ::close(fd);
            });
            m_status = reader.adopt(m_read_end, options);
            return;
        }
        char name[] = "/tmp/korvane-blocks-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) return;
        m_path = name;
        const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        ::close(fd);
        if (written) m_status = reader.open(m_path, options);
    }
    ~BlockSource() {
        if (m_read_end >= 0) {
            ::close(m_read_end);  // a writer still blocked gets EPIPE
            m_read_end = -1;
        }
        if (m_writer.joinable()) m_writer.join();
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }
    BlockSource(const BlockSource&) = delete;
    BlockSource& operator=(const BlockSource&) = delete;
    bool ok() const { return m_status == ReadStatus::ok; }

    BlockReader reader;

private:
    ReadStatus m_status = ReadStatus::open_failed;
    std::string m_path;
    int m_read_end = -1;
    std::thread m_writer;
};

}  // namespace korvane::testing
