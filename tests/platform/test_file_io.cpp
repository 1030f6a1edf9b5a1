/*
 * Checks whole-file reads, stream reads, saves and mappings against real files, pipes and a
 * pseudo-terminal. Tests that need files put them in a TempFolder of their own, and mostly prepare
 * and inspect contents through its helpers, so that a fault in the reading code cannot hide one in
 * the saving code. Some tests change state of the whole process, such as a signal's handling, the
 * file size limit or the umask, and restore it before they end, because later tests in the same
 * process would inherit it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <future>
#include <thread>

#include "file_size_limit.h"
#include "platform/file_io.h"
#include "temp_folder.h"

using namespace korvane;

namespace {

// Built from pointer and length, so zero bytes inside the content are kept and compared too.
std::string as_string(const FileBuffer& b) {
    return std::string(reinterpret_cast<const char*>(b.get()), b.size());
}

mode_t mode_of(const std::string& path) {
    // Zeroed first, so a failed stat gives mode 0 and not leftover stack bytes.
    struct stat st {};
    ::stat(path.c_str(), &st);
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky: 0100640
    // becomes 0640.
    return st.st_mode & 07777;
}

}  // namespace

// The limit is inclusive: ten bytes pass a limit of 10 and are refused at 9.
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
    // The default mode must not leave a file behind when it fails to find one.
    EXPECT_FALSE(std::filesystem::exists(missing));

    ReadResult created = read_whole_file(missing, 100, OpenMode::create_if_missing);
    ASSERT_EQ(created.status, ReadStatus::ok);
    EXPECT_EQ(created.bytes.size(), 0u);
    EXPECT_TRUE(std::filesystem::is_regular_file(missing));

    // Only the file itself is created when missing, not the folders above it.
    EXPECT_EQ(read_whole_file(dir.file("no-folder/x.bin"), 100, OpenMode::create_if_missing).status,
              ReadStatus::open_failed);
    // A folder is not an empty file.
    EXPECT_NE(read_whole_file(dir.path().string(), 100, OpenMode::create_if_missing).status,
              ReadStatus::ok);
    EXPECT_NE(read_whole_file(dir.path().string(), 100).status, ReadStatus::ok);
    EXPECT_EQ(read_whole_file("", 100).status, ReadStatus::open_failed);
}

TEST(ReadWholeFile, FifoIsRefusedAtOnceInsteadOfWaitingForAWriter) {
    TempFolder dir;
    const std::string fifo = dir.file("pipe.pdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Without a writer a blocking open would never return; both modes must refuse it.
    EXPECT_EQ(read_whole_file(fifo, 100).status, ReadStatus::open_failed);
    EXPECT_EQ(read_whole_file(fifo, 100, OpenMode::create_if_missing).status,
              ReadStatus::open_failed);
    // Nor may a save wait for a reader.
    const std::uint8_t byte = 'y';
    EXPECT_EQ(save_file_bytes(fifo, &byte, 1).status, WriteStatus::open_failed);
}

// A device is refused without being opened: a terminal offered to a program that has none (a
// session leader, as a desktop session may start it) would otherwise become its controlling
// terminal, whose hang-up then ends the program.
TEST(ReadWholeFile, DeviceIsRefusedWithoutBeingOpened) {
    // A child does the work because setsid cannot be undone, and because it fails in a process
    // group leader, which a freshly forked child is not. The findings come back as its exit
    // status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setsid();
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        // 77 is kept for a system without pseudo-terminals; the parent turns it into a skip.
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) ::_exit(77);
        const std::string slave = ::ptsname(master);
        // Splits the path for the read by folder: "/dev/pts/5" gives the name "5" in "/dev/pts".
        const std::string name = slave.substr(slave.rfind('/') + 1);
        const int folder =
            ::open(slave.substr(0, slave.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY);
        // One bit for each wrong outcome, so that a single exit status names them all: 5 means
        // that the first and the third read went wrong.
        int bad = 0;
        if (read_whole_file(slave, 100).status != ReadStatus::open_failed) bad |= 1;
        if (read_whole_file(slave, 100, OpenMode::create_if_missing).status !=
            ReadStatus::open_failed)
            bad |= 2;
        if (read_whole_file_at(folder, name, slave, ReadOptions{}).status !=
            ReadStatus::open_failed)
            bad |= 4;
        // Opening /dev/tty works only for a process that has a controlling terminal, so success
        // here shows that one of the reads above took it.
        if (::open("/dev/tty", O_RDONLY | O_NOCTTY) >= 0)
            bad |= 8;  // a controlling terminal was taken
        ::_exit(bad);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to decode, so that case has to fail first.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no pseudo-terminal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1, 2: read; 4: read by folder; 8: terminal taken";
}

TEST(ReadWholeFile, StreamsAreReadToTheirEndOnlyWhenAsked) {
    TempFolder dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer opens once the reader waits; the read takes everything up to the writer's close.
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        // Larger than a Linux pipe's usual 64 KiB, so the writer blocks until the reader drains it
        // and the content arrives in several pieces.
        const std::string piece(100000, 'p');
        for (int i = 0; i < 3; ++i) EXPECT_EQ(::write(fd, piece.data(), piece.size()), 100000);
        ::close(fd);
    });
    ReadOptions options;
    options.streams = true;
    ReadResult r = read_whole_file(fifo, options);
    // Joined before the first ASSERT, which returns from the test on failure; destroying a thread
    // that is still joinable ends the whole program.
    writer.join();
    ASSERT_EQ(r.status, ReadStatus::ok);
    EXPECT_EQ(r.bytes.size(), 300000u);
    EXPECT_EQ(as_string(r.bytes), std::string(300000, 'p'));
}

// A pipe does not tell its length in advance, so only a byte past the limit shows that there is
// too much: 10 bytes pass a limit of 10, the 11th gets the stream refused or cut.
TEST(ReadStream, LimitRefusesOrCutsAfterOneByteMore) {
    struct Case {
        std::size_t sent, limit;
        OverLimit over;
        ReadStatus status;
        std::size_t got;
    };
    // The last column is compared only when the status is ok; in the refused rows it is a filler.
    const Case cases[] = {
        {0, 10, OverLimit::refuse, ReadStatus::ok, 0},
        {10, 10, OverLimit::refuse, ReadStatus::ok, 10},
        {11, 10, OverLimit::refuse, ReadStatus::too_large, 0},
        {200000, 70000, OverLimit::refuse, ReadStatus::too_large, 0},  // past the first block
        {200000, 70000, OverLimit::cut, ReadStatus::ok, 70000},
        {5, 10, OverLimit::cut, ReadStatus::ok, 5},
    };
    // The reader closes its end early when it stops at the limit: the writer then gets EPIPE.
    const sighandler_t old_handler = ::signal(SIGPIPE, SIG_IGN);
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::string sent(c.sent, '\0');
        // The pattern repeats only every 256 bytes, so content shifted by less than that does not
        // compare equal.
        for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7);
        std::thread writer([&] {
            std::size_t done = 0;
            while (done < sent.size()) {
                // A write may take only part of the bytes, hence the loop; it ends early on EPIPE
                // once the reader is gone.
                const ssize_t n = ::write(fds[1], sent.data() + done, sent.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fds[1]);
        });
        // The read end is closed before the join. After a stop at 70000 of 200000 bytes the rest
        // does not fit in the pipe, and the blocked writer would otherwise never return.
        ReadResult r = read_stream(fds[0], c.limit, c.over);
        ::close(fds[0]);
        writer.join();
        EXPECT_EQ(r.status, c.status) << c.sent << " " << c.limit;
        if (r.status == ReadStatus::ok) {
            EXPECT_EQ(as_string(r.bytes), sent.substr(0, c.got)) << c.sent;
        }
    }
    ::signal(SIGPIPE, old_handler);
}

TEST(ReadWholeFile, CutKeepsTheStartOfALongerFileAndExactLengthRefusesAShrunkOne) {
    TempFolder dir;
    const std::string path = dir.file("ten.bin");
    TempFolder::write(path, "0123456789");
    ReadOptions cut;
    cut.max_size = 4;
    cut.over_limit = OverLimit::cut;
    ReadResult r = read_whole_file(path, cut);
    ASSERT_EQ(r.status, ReadStatus::ok);
    EXPECT_EQ(as_string(r.bytes), "0123");

    // The observer sees the pieces as they come; truncating the file under it makes the read
    // come up short: the bytes that were there, or a failure with exact_length.
    for (bool exact : {false, true}) {
        // Written again in each round, because the round before left the file truncated.
        std::string big(1 << 20, 'b');
        TempFolder::write(path, big);
        ReadOptions options;
        options.exact_length = exact;
        options.observer = [&](const unsigned char*, std::size_t available, std::size_t size) {
            EXPECT_EQ(size, big.size());
            // Relies on a progress call at exactly 256 KiB. The cut to 300 KiB then leaves 44 KiB
            // to read, well short of the 1 MiB announced at the start. If the piece size changes
            // so that no call lands on this value, nothing is truncated and the checks below fail.
            if (available == 256 * 1024) {
                EXPECT_EQ(::truncate(path.c_str(), 300 * 1024), 0);
            }
            return true;
        };
        ReadResult shrunk = read_whole_file(path, options);
        if (exact) {
            EXPECT_EQ(shrunk.status, ReadStatus::read_failed);
        } else {
            ASSERT_EQ(shrunk.status, ReadStatus::ok);
            EXPECT_EQ(shrunk.bytes.size(), 300u * 1024);
        }
    }
    ReadOptions abandon;
    // Returning false stops the read, and the caller gets a status of its own, not a read failure.
    abandon.observer = [](const unsigned char*, std::size_t, std::size_t) { return false; };
    EXPECT_EQ(read_whole_file(path, abandon).status, ReadStatus::abandoned);
}

TEST(ReadWholeFile, EntryOfAnOpenFolder) {
    TempFolder dir;
    TempFolder::write(dir.file("e.bin"), "entry");
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ReadResult r = read_whole_file_at(folder, "e.bin", dir.file("e.bin"), ReadOptions{});
    EXPECT_EQ(r.status, ReadStatus::ok);
    EXPECT_EQ(as_string(r.bytes), "entry");
    EXPECT_EQ(read_whole_file_at(folder, "none.bin", dir.file("none.bin"), ReadOptions{}).status,
              ReadStatus::open_failed);
    ::close(folder);
}

TEST(SaveFileBytes, CreatesAndReplacesKeepingPermissions) {
    TempFolder dir;
    const std::string fresh = dir.file("new.bin");
    const std::uint8_t bytes[] = {'a', 'b', 0, 'c'};
    ASSERT_EQ(save_file_bytes(fresh, bytes, sizeof bytes).status, WriteStatus::ok);
    // The length is given because a string made from the bare literal would end at the zero byte.
    EXPECT_EQ(TempFolder::read(fresh), std::string("ab\0c", 4));
    // The umask can only be read by setting it, so it is changed for a moment and put back. With a
    // mask of 022 the new file must have mode 0644.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(mode_of(fresh), 0666 & ~mask);

    const std::string kept = dir.file("kept.bin");
    // Longer than what replaces it, so any old bytes left behind the new ones would show.
    TempFolder::write(kept, "old content that is longer");
    ::chmod(kept.c_str(), 0640);
    ASSERT_EQ(save_file_bytes(kept, bytes, 2).status, WriteStatus::ok);
    EXPECT_EQ(TempFolder::read(kept), "ab");
    EXPECT_EQ(mode_of(kept), 0640u);

    // A null pointer is accepted with length 0 and empties the file.
    ASSERT_EQ(save_file_bytes(kept, nullptr, 0).status, WriteStatus::ok);
    EXPECT_EQ(TempFolder::read(kept), "");
    EXPECT_EQ(dir.entry_count(), 2u);  // no temporary file left
}

// A name may have 255 bytes. The loop stops at 83 characters, 249 bytes, and the ending makes 253;
// one more character would need 256. A temporary name made by adding to this one could exceed the
// limit and fail the save.
TEST(SaveFileBytes, LongestFileNameCanBeReplaced) {
    TempFolder dir;
    std::string name;
    while (name.size() + 3 <= 255 - 4) name += "样";  // 3 bytes a character in UTF-8
    name += ".bin";
    const std::string target = dir.file(name);
    TempFolder::write(target, "old");
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    ASSERT_EQ(save_file_bytes(target, bytes, 3).status, WriteStatus::ok);
    EXPECT_EQ(TempFolder::read(target), "new");
    EXPECT_EQ(dir.entry_count(), 1u);
}

TEST(SaveFileBytes, FollowsSymbolicLink) {
    TempFolder dir;
    const std::string real = dir.file("real.bin");
    const std::string link = dir.file("link.bin");
    TempFolder::write(real, "old");
    std::filesystem::create_symlink(real, link);
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    ASSERT_EQ(save_file_bytes(link, bytes, 3).status, WriteStatus::ok);
    // Renaming a new file onto the link's own path would put a regular file in its place and leave
    // the real one old.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(TempFolder::read(real), "new");
}

TEST(SaveFileBytes, FailedWriteLeavesTargetIntact) {
    TempFolder dir;
    const std::string target = dir.file("target.bin");
    TempFolder::write(target, "ORIGINAL");
    std::string big(4096, 'x');
    {
        // Only 100 of the 4096 bytes can be written. The limit holds for the whole process, so the
        // inner scope lifts it before anything else is checked.
        FileSizeLimit limit(100);
        EXPECT_EQ(
            save_file_bytes(target, reinterpret_cast<const std::uint8_t*>(big.data()), big.size())
                .status,
            WriteStatus::write_failed);
    }
    EXPECT_EQ(TempFolder::read(target), "ORIGINAL");
    // The partly written temporary file must be gone as well after the failure.
    EXPECT_EQ(dir.entry_count(), 1u);
}

TEST(SaveFileBytes, TargetsThatCannotBeWritten) {
    TempFolder dir;
    const std::string plain = dir.file("plain.bin");
    TempFolder::write(plain, "x");
    const std::uint8_t byte = 'y';
    // The parent is a regular file: nothing can be created there, not even by root.
    EXPECT_EQ(save_file_bytes(plain + "/child.bin", &byte, 1).status, WriteStatus::open_failed);
    EXPECT_EQ(save_file_bytes(dir.file("no-folder/x.bin"), &byte, 1).status,
              WriteStatus::open_failed);
    EXPECT_EQ(save_file_bytes("", &byte, 1).status, WriteStatus::open_failed);
    EXPECT_EQ(save_file_bytes(dir.path().string(), &byte, 1).status, WriteStatus::open_failed);
    // A device is written in place (never replaced); a full one reports the failed write.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(save_file_bytes("/dev/full", &byte, 1).status, WriteStatus::write_failed);
        // A save that renamed a new file over the device would have turned it into a regular file.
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

    // The mapping passes to the new object and the old one is left null, so that it is not
    // unmapped twice.
    MappedFile moved = std::move(m);
    EXPECT_EQ(m.data(), nullptr);  // NOLINT(bugprone-use-after-move): the moved-from state
    EXPECT_EQ(moved.size(), 12u);

    // This empties the file that "moved" still maps. Its bytes must not be touched from here on,
    // since reading a page past the file's end raises SIGBUS.
    TempFolder::write(path, "");
    MappedFile empty;
    // mmap rejects a length of zero, so an empty file must count as open without a mapping.
    EXPECT_TRUE(empty.open(path));
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_FALSE(empty.open(dir.file("missing")));
    EXPECT_FALSE(empty.open(dir.path().string()));

    // A FIFO with no writer is refused at once, not waited on (a wait fails the test in 10 s).
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Shared with the detached thread, which may outlive the test if the open hangs; for the same
    // reason the thread holds its own copy of the path and no references.
    auto refused = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = refused->get_future();
    std::thread([fifo, refused] { refused->set_value(!MappedFile().open(fifo)); }).detach();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(answer.get());
}
