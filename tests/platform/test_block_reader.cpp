// The block reader: windows that carry the asked-for tail of the window before, from files and
// pipes alike, a range of either, a file that shrinks under the reader, and a huge sparse file
// read under a memory limit far below its size.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "platform/block_reader.h"
#include "tests/platform/temp_folder.h"

namespace korvane {
namespace {

std::string pattern_bytes(std::size_t n) {
    std::string s(n, '\0');
    std::mt19937 rng(99);
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

void write_file(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Reads everything, keeping `keep` bytes each time; checks that every window shows the input's
// bytes at its offset and that the windows join up. Gives the bytes seen, each once.
std::string read_all(BlockReader& reader, const std::string& input, std::size_t keep,
                     std::uint64_t first = 0) {
    std::string seen;
    std::uint64_t seen_end = first;
    bool ended = false;
    while (reader.next(keep)) {
        EXPECT_FALSE(ended) << "a window after the last";
        const std::uint64_t end = reader.offset() + reader.size();
        EXPECT_LE(reader.offset(), seen_end);
        EXPECT_LE(end, input.size());
        EXPECT_EQ(std::memcmp(reader.data(), input.data() + reader.offset(), reader.size()), 0);
        if (end > seen_end) {
            seen.append(input, static_cast<std::size_t>(seen_end),
                        static_cast<std::size_t>(end - seen_end));
            seen_end = end;
        }
        ended = reader.at_end();
    }
    EXPECT_EQ(reader.status(), ReadStatus::ok);
    return seen;
}

TEST(BlockReader, FileWindowsCarryTheKeptTail) {
    TempFolder dir;
    const std::string input = pattern_bytes(10000);
    const std::string path = dir.file("in.bin");
    write_file(path, input);
    for (std::size_t block : {1u, 7u, 4096u, 20000u}) {
        for (std::size_t keep : {0u, 3u, 16u}) {
            SCOPED_TRACE(std::to_string(block) + " keep " + std::to_string(keep));
            BlockReaderOptions options;
            options.block_size = block;
            options.max_keep = 16;
            BlockReader reader;
            ASSERT_EQ(reader.open(path, options), ReadStatus::ok);
            EXPECT_EQ(reader.known_size(), input.size());
            EXPECT_EQ(read_all(reader, input, keep), input);
        }
    }
}

// Read straight into a caller's block: the same windows, each lying in the block at its offset
// (from a range's start on), and the block holds the input whole; a block too small for what
// is left is not used.
TEST(BlockReader, ReadIntoACallersBlock) {
    TempFolder dir;
    const std::string input = pattern_bytes(10000);
    const std::string path = dir.file("in.bin");
    write_file(path, input);
    for (std::uint64_t start : {0u, 123u}) {
        for (std::size_t block : {7u, 4096u, 20000u}) {
            SCOPED_TRACE(std::to_string(start) + " block " + std::to_string(block));
            BlockReaderOptions options;
            options.block_size = block;
            options.max_keep = 16;
            options.start = start;
            BlockReader reader;
            ASSERT_EQ(reader.open(path, options), ReadStatus::ok);
            std::string whole(input.size() - start, '\0');
            auto* into = reinterpret_cast<unsigned char*>(whole.data());
            reader.read_into(into, whole.size());
            std::uint64_t end = start;
            while (reader.next(5)) {
                EXPECT_EQ(reader.data(), into + (reader.offset() - start));
                EXPECT_EQ(std::memcmp(reader.data(), input.data() + reader.offset(), reader.size()),
                          0);
                end = reader.offset() + reader.size();
            }
            EXPECT_EQ(reader.status(), ReadStatus::ok);
            EXPECT_EQ(end, input.size());
            EXPECT_EQ(whole, input.substr(start));
        }
    }
    BlockReaderOptions options;
    options.block_size = 100;
    BlockReader reader;
    ASSERT_EQ(reader.open(path, options), ReadStatus::ok);
    std::string small(input.size() - 1, '\0');
    reader.read_into(reinterpret_cast<unsigned char*>(small.data()), small.size());
    EXPECT_EQ(read_all(reader, input, 3), input);
    EXPECT_EQ(small, std::string(input.size() - 1, '\0'));
}

TEST(BlockReader, RangeOfAFileAndOfAPipe) {
    TempFolder dir;
    const std::string input = pattern_bytes(5000);
    const std::string path = dir.file("in.bin");
    write_file(path, input);
    BlockReaderOptions options;
    options.block_size = 300;
    options.start = 1234;
    options.length = 2000;
    BlockReader file;
    ASSERT_EQ(file.open(path, options), ReadStatus::ok);
    EXPECT_EQ(read_all(file, input, 5, 1234), input.substr(1234, 2000));

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([&] {
        // Pieces of odd sizes, as a slow writer gives them.
        for (std::size_t at = 0; at < input.size();) {
            const std::size_t n = std::min<std::size_t>(input.size() - at, 1 + at % 97);
            if (::write(fds[1], input.data() + at, n) != static_cast<ssize_t>(n)) break;
            at += n;
        }
        ::close(fds[1]);
    });
    BlockReader pipe;
    ASSERT_EQ(pipe.adopt(fds[0], options), ReadStatus::ok);
    EXPECT_TRUE(pipe.is_stream());
    EXPECT_EQ(read_all(pipe, input, 5, 1234), input.substr(1234, 2000));
    // The reader stopped at the range's end: the rest is still in the pipe for someone else.
    char rest[64];
    std::size_t left = 0;
    for (ssize_t n; (n = ::read(fds[0], rest, sizeof rest)) > 0;)
        left += static_cast<std::size_t>(n);
    writer.join();
    ::close(fds[0]);
    EXPECT_EQ(left, input.size() - 3234);
}

TEST(BlockReader, RefusesFoldersAndUnwantedStreams) {
    TempFolder dir;
    BlockReader reader;
    EXPECT_EQ(reader.open(dir.path().string(), {}), ReadStatus::open_failed);
    EXPECT_EQ(reader.error(), EISDIR);
    EXPECT_EQ(reader.open(dir.file("missing"), {}), ReadStatus::open_failed);
    EXPECT_EQ(reader.error(), ENOENT);
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    BlockReaderOptions files_only;
    files_only.streams = false;
    EXPECT_EQ(reader.open(fifo, files_only), ReadStatus::open_failed);  // and does not wait
}

// Positioned reads, no mapping: a file cut short while it is read ends the windows early, with
// the bytes that were there, instead of a SIGBUS; the read is then a failure that says the file
// shrank, so that a search does not report "nothing found" for bytes it never saw.
TEST(BlockReader, FileThatShrinksEndsEarlyAndFails) {
    TempFolder dir;
    const std::string input = pattern_bytes(100000);
    const std::string path = dir.file("in.bin");
    write_file(path, input);
    BlockReaderOptions options;
    options.block_size = 4096;
    BlockReader reader;
    ASSERT_EQ(reader.open(path, options), ReadStatus::ok);
    ASSERT_TRUE(reader.next());
    ASSERT_EQ(::truncate(path.c_str(), 10000), 0);
    std::uint64_t end = 0;
    while (reader.next()) end = reader.offset() + reader.size();
    EXPECT_EQ(reader.status(), ReadStatus::read_failed);
    EXPECT_TRUE(reader.shrank());
    EXPECT_EQ(end, 10000u);

    // A file read to its end as it was opened is no failure.
    ASSERT_EQ(reader.open(path, options), ReadStatus::ok);
    while (reader.next()) end = reader.offset() + reader.size();
    EXPECT_EQ(reader.status(), ReadStatus::ok);
    EXPECT_FALSE(reader.shrank());
    EXPECT_EQ(end, 10000u);
}

bool under_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// A 512 MiB sparse file read whole in a child whose address space is limited to 64 MiB (under
// ASan, which reserves terabytes of address space, the child's peak resident size is measured
// against the same bound instead).
TEST(BlockReader, HugeSparseFileUnderAMemoryLimit) {
    TempFolder dir;
    const std::string path = dir.file("sparse.bin");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const off_t size = off_t{512} << 20;
    const bool made = ::pwrite(fd, "end", 3, size - 3) == 3;
    ::close(fd);
    if (!made) GTEST_SKIP() << "no room for a sparse 512 MiB file here";
    constexpr rlim_t kLimit = rlim_t{64} << 20;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!under_address_sanitizer()) {
            const rlimit limit{kLimit, kLimit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        }
        BlockReader reader;
        if (reader.open(path, {}) != ReadStatus::ok) ::_exit(4);
        std::uint64_t end = 0;
        bool tail_ok = false;
        while (reader.next(2)) {
            end = reader.offset() + reader.size();
            if (reader.at_end())
                tail_ok = std::memcmp(reader.data() + reader.size() - 3, "end", 3) == 0;
        }
        if (reader.status() != ReadStatus::ok || end != static_cast<std::uint64_t>(size) ||
            !tail_ok)
            ::_exit(5);
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        ::_exit(static_cast<rlim_t>(usage.ru_maxrss) * 1024 < kLimit ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace korvane
