#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/file_io.h"
#include "temp_folder.h"

using namespace korvane;

namespace {

std::string as_string(const FileBytes& b) {
    return std::string(reinterpret_cast<const char*>(b.data.get()), b.size);
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Makes every write beyond `limit` bytes fail with EFBIG for the scope, which root cannot
// bypass: the way to make a regular file's write fail halfway in a test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_old_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit l = m_saved;
        l.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_old_handler);
    }

private:
    rlimit m_saved{};
    sighandler_t m_old_handler;
};

}  // namespace

TEST(ReadWholeFile, ReadsContentAndRefusesLargerThanLimit) {
    TempFolder dir;
    const std::string path = dir.file("ten.bin");
    TempFolder::write(path, std::string("0123456789"));

    ReadResult r = read_whole_file(path, 10);
    ASSERT_EQ(r.status, ReadStatus::ok);
    EXPECT_EQ(as_string(r.bytes), "0123456789");

    EXPECT_EQ(read_whole_file(path, 9).status, ReadStatus::too_large);
}

TEST(ReadWholeFile, OpenModes) {
    TempFolder dir;
    const std::string missing = dir.file("missing.bin");
    EXPECT_EQ(read_whole_file(missing, 100).status, ReadStatus::open_failed);
    EXPECT_FALSE(std::filesystem::exists(missing));

    ReadResult created = read_whole_file(missing, 100, OpenMode::create_if_missing);
    ASSERT_EQ(created.status, ReadStatus::ok);
    EXPECT_EQ(created.bytes.size, 0u);
    EXPECT_TRUE(std::filesystem::is_regular_file(missing));

    EXPECT_EQ(read_whole_file(dir.file("no-folder/x.bin"), 100, OpenMode::create_if_missing).status,
              ReadStatus::open_failed);
    // A folder is not an empty file.
    EXPECT_NE(read_whole_file(dir.path().string(), 100, OpenMode::create_if_missing).status, ReadStatus::ok);
    EXPECT_NE(read_whole_file(dir.path().string(), 100).status, ReadStatus::ok);
    EXPECT_EQ(read_whole_file("", 100).status, ReadStatus::open_failed);
}

TEST(ReadWholeFile, FifoIsRefusedAtOnceInsteadOfWaitingForAWriter) {
    TempFolder dir;
    const std::string fifo = dir.file("pipe.pdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Without a writer a blocking open would never return; both modes must refuse it.
    EXPECT_EQ(read_whole_file(fifo, 100).status, ReadStatus::open_failed);
    EXPECT_EQ(read_whole_file(fifo, 100, OpenMode::create_if_missing).status, ReadStatus::open_failed);
    // Nor may a save wait for a reader.
    const std::uint8_t byte = 'y';
    EXPECT_EQ(write_file_atomic(fifo, &byte, 1), WriteStatus::open_failed);
}

TEST(WriteFileAtomic, CreatesAndReplacesKeepingPermissions) {
    TempFolder dir;
    const std::string fresh = dir.file("new.bin");
    const std::uint8_t bytes[] = {'a', 'b', 0, 'c'};
    ASSERT_EQ(write_file_atomic(fresh, bytes, sizeof bytes), WriteStatus::ok);
    EXPECT_EQ(TempFolder::read(fresh), std::string("ab\0c", 4));
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(mode_of(fresh), 0666 & ~mask);

    const std::string kept = dir.file("kept.bin");
    TempFolder::write(kept, "old content that is longer");
    ::chmod(kept.c_str(), 0640);
    ASSERT_EQ(write_file_atomic(kept, bytes, 2), WriteStatus::ok);
    EXPECT_EQ(TempFolder::read(kept), "ab");
    EXPECT_EQ(mode_of(kept), 0640u);

    ASSERT_EQ(write_file_atomic(kept, nullptr, 0), WriteStatus::ok);
    EXPECT_EQ(TempFolder::read(kept), "");
    EXPECT_EQ(dir.entry_count(), 2u);  // no temporary file left
}

TEST(WriteFileAtomic, LongestFileNameCanBeReplaced) {
    TempFolder dir;
    std::string name;
    while (name.size() + 3 <= 255 - 4) name += "样";  // 3 bytes a character in UTF-8
    name += ".bin";
    const std::string target = dir.file(name);
    TempFolder::write(target, "old");
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    ASSERT_EQ(write_file_atomic(target, bytes, 3), WriteStatus::ok);
    EXPECT_EQ(TempFolder::read(target), "new");
    EXPECT_EQ(dir.entry_count(), 1u);
}

TEST(WriteFileAtomic, FollowsSymbolicLink) {
    TempFolder dir;
    const std::string real = dir.file("real.bin");
    const std::string link = dir.file("link.bin");
    TempFolder::write(real, "old");
    std::filesystem::create_symlink(real, link);
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    ASSERT_EQ(write_file_atomic(link, bytes, 3), WriteStatus::ok);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempFolder::read(real), "new");
}

TEST(WriteFileAtomic, FailedWriteLeavesTargetIntact) {
    TempFolder dir;
    const std::string target = dir.file("target.bin");
    TempFolder::write(target, "ORIGINAL");
    std::string big(4096, 'x');
    {
        FileSizeLimit limit(100);
        EXPECT_EQ(write_file_atomic(target, reinterpret_cast<const std::uint8_t*>(big.data()), big.size()),
                  WriteStatus::write_failed);
    }
    EXPECT_EQ(TempFolder::read(target), "ORIGINAL");
    EXPECT_EQ(dir.entry_count(), 1u);
}

TEST(WriteFileAtomic, TargetsThatCannotBeWritten) {
    TempFolder dir;
    const std::string plain = dir.file("plain.bin");
    TempFolder::write(plain, "x");
    const std::uint8_t byte = 'y';
    // The parent is a regular file: nothing can be created there, not even by root.
    EXPECT_EQ(write_file_atomic(plain + "/child.bin", &byte, 1), WriteStatus::open_failed);
    EXPECT_EQ(write_file_atomic(dir.file("no-folder/x.bin"), &byte, 1), WriteStatus::open_failed);
    EXPECT_EQ(write_file_atomic("", &byte, 1), WriteStatus::open_failed);
    EXPECT_EQ(write_file_atomic(dir.path().string(), &byte, 1), WriteStatus::open_failed);
    // A device is written in place (never replaced); a full one reports the failed write.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(write_file_atomic("/dev/full", &byte, 1), WriteStatus::write_failed);
        EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    }
    EXPECT_EQ(TempFolder::read(plain), "x");
}

TEST(MappedFile, MapsWholeFile) {
    TempFolder dir;
    const std::string path = dir.file("m.bin");
    TempFolder::write(path, "mapped bytes");
    MappedFile m;
    ASSERT_TRUE(m.open(path));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data()), m.size()), "mapped bytes");

    MappedFile moved = std::move(m);
    EXPECT_EQ(m.data(), nullptr);
    EXPECT_EQ(moved.size(), 12u);

    TempFolder::write(path, "");
    MappedFile empty;
    EXPECT_TRUE(empty.open(path));
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_FALSE(empty.open(dir.file("missing")));
    EXPECT_FALSE(empty.open(dir.path().string()));
}
