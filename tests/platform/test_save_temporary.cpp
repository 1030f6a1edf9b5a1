// A save's hidden temporary file does not outlive the save: removed when a signal ends the
// process, and, when the process was killed outright, by the next save in that folder; only
// leftovers of our own are taken. Also the two refusals a save makes at the file itself: a file
// without write permission bits, and (when asked) a symbolic link at the name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "platform/file_io.h"
#include "platform/save_temporary.h"
#include "temp_folder.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

const std::uint8_t kBytes[] = {'s', 'a', 'v', 'e', 'd'};

void make_old(const std::string& path) {
    struct utimbuf t {};
    t.actime = t.modtime = ::time(nullptr) - 3600;
    ::utime(path.c_str(), &t);
}

TEST(SaveTemporary, NamesOfOurTemporaryFiles) {
    EXPECT_TRUE(is_save_temporary_name(".korvane-save-a1B2c3"));
    for (const char* other :
         {".korvane-save-a1B2c", ".korvane-save-a1B2c34", ".korvane-save_a1B2c3",
          ".korvane-backup-a1B2c3", "korvane-save-a1B2c3", ".korvane-save-a1B.c3"})
        EXPECT_FALSE(is_save_temporary_name(other)) << other;
}

// Leftovers of killed saves go; anything that may still be in use, or is not ours, stays.
TEST(SaveTemporary, OnlyStaleLeftoversOfOurOwnAreRemoved) {
    TempFolder dir;
    const auto file = [&](const char* name, bool old) {
        const std::string p = dir.file(name);
        TempFolder::write(p, "partial");
        if (old) make_old(p);
        return p;
    };
    const std::string stale = file(".korvane-save-AAAAAA", true);
    const std::string fresh = file(".korvane-save-BBBBBB", false);    // may be a save starting
    const std::string locked = file(".korvane-save-CCCCCC", true);    // a slow save's, locked
    const std::string backup = file(".korvane-backup-DDDDDD", true);  // maybe the only copy
    const std::string unlike = file(".korvane-save-EEEEE", true);     // not our name
    const std::string linked = file(".korvane-save-FFFFFF", true);    // a second link
    ASSERT_EQ(::link(linked.c_str(), dir.file("other-name").c_str()), 0);
    const std::string target = file("target", true);
    ASSERT_EQ(::symlink(target.c_str(), dir.file(".korvane-save-GGGGGG").c_str()), 0);  // a link
    const int held = ::open(locked.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // Another user's (as root the test can make one).
    std::string foreign;
    if (::geteuid() == 0) {
        foreign = file(".korvane-save-HHHHHH", false);
        ASSERT_EQ(::chown(foreign.c_str(), 12345, 12345), 0);
        make_old(foreign);
    }

    EXPECT_EQ(remove_stale_save_temporaries(dir.path().string()), 1u);
    EXPECT_FALSE(fs::exists(stale));
    for (const std::string& kept : {fresh, locked, backup, unlike, linked, target})
        EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(dir.file(".korvane-save-GGGGGG")));
    if (!foreign.empty()) {
        EXPECT_TRUE(fs::exists(foreign));
    }
    ::close(held);
    // Once the save holding it is gone, the lock goes with it.
    EXPECT_EQ(remove_stale_save_temporaries(dir.path().string()), 1u);
    EXPECT_FALSE(fs::exists(locked));
}

TEST(SaveTemporary, TheNextSaveInTheFolderRemovesLeftovers) {
    TempFolder dir;
    const std::string stale = dir.file(".korvane-save-Zz09Zz");
    TempFolder::write(stale, std::string(4096, 'x'));
    make_old(stale);
    ASSERT_EQ(save_file_bytes(dir.file("out.bin"), kBytes, sizeof kBytes).status, WriteStatus::ok);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(dir.entry_count(), 1u);
}

// The temporary file being written when a signal ends the process goes with it, and the
// process still ends by that signal (its parent sees why).
TEST(SaveTemporary, ASignalRemovesTheFileBeingWritten) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGUSR1}) {
        struct sigaction now {};
        ::sigaction(sig, nullptr, &now);
        if (now.sa_handler == SIG_IGN) continue;  // ignored where the test runs: it ends nothing
        TempFolder dir;
        const std::string temp = dir.file(".korvane-save-s1gnal");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10);  // a signal that went astray must not hang the test
            const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            const SaveTemporaryGuard guard(temp, fd);
            ::kill(::getpid(), sig);
            ::pause();
            ::_exit(3);  // not reached when the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
        EXPECT_FALSE(fs::exists(temp)) << "signal " << sig;
    }
}

// Root may write any file: a file whose write bits are all cleared is still refused, unless
// the caller says the user has confirmed it. Another user cannot write it at all.
TEST(SaveFileBytes, FileWithoutWriteBitsIsRefusedUnlessConfirmed) {
    TempFolder dir;
    const std::string path = dir.file("evidence.bin");
    TempFolder::write(path, "original");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    const SaveResult plain = save_file_bytes(path, kBytes, sizeof kBytes);
    EXPECT_EQ(plain.status, ::geteuid() == 0 ? WriteStatus::read_only : WriteStatus::open_failed);
    EXPECT_EQ(TempFolder::read(path), "original");
    EXPECT_EQ(dir.entry_count(), 1u);

    SaveOptions confirmed;
    confirmed.overwrite_read_only = true;
    const SaveResult forced = save_file_bytes(path, kBytes, sizeof kBytes, confirmed);
    if (::geteuid() == 0) {
        EXPECT_EQ(forced.status, WriteStatus::ok);
        EXPECT_EQ(TempFolder::read(path), "saved");
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0444));
    } else {
        EXPECT_EQ(forced.status, WriteStatus::open_failed);
        EXPECT_EQ(TempFolder::read(path), "original");
    }
}

// Without following links, a link at the name is refused and its target never written, while
// a plain file there is saved as usual.
TEST(SaveFileBytes, WithoutFollowingALinkIsRefused) {
    TempFolder dir;
    const std::string victim = dir.file("victim");
    TempFolder::write(victim, "victim");
    ASSERT_EQ(::symlink(victim.c_str(), dir.file("out").c_str()), 0);
    SaveOptions no_follow;
    no_follow.follow_links = false;
    EXPECT_EQ(save_file_bytes(dir.file("out"), kBytes, sizeof kBytes, no_follow).status,
              WriteStatus::open_failed);
    EXPECT_EQ(TempFolder::read(victim), "victim");
    EXPECT_TRUE(fs::is_symlink(dir.file("out")));
    ::unlink(dir.file("out").c_str());
    EXPECT_EQ(save_file_bytes(dir.file("out"), kBytes, sizeof kBytes, no_follow).status,
              WriteStatus::ok);
    EXPECT_EQ(TempFolder::read(dir.file("out")), "saved");
}

}  // namespace
