// A save keeps the file it saves: its links, owner, mode, ACL and extended attributes, or it
// rewrites the file in place when a new file could not carry them.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "platform/file_io.h"
#include "temp_folder.h"

using namespace korvane;

namespace {

const std::uint8_t kNew[] = {'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's'};

SaveResult save_new_bytes(const std::string& path) {
    return save_file_bytes(path, kNew, sizeof kNew);
}

std::string new_bytes() {
    return std::string(reinterpret_cast<const char*>(kNew), sizeof kNew);
}

struct stat stat_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

// The value of an extended attribute, or "<none>".
std::string attribute(const std::string& path, const char* name) {
    char value[4096];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(n));
}

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// What the exit code of save_in_child says.
constexpr const char* kChildExits =
    "90: could not drop privileges, 91: save failed, 92: not in place";

// Saves the new bytes to `path` in a child process: as user and group 23456 with the
// supplementary `groups` when `as_user`, else with this process's rights. `exit_code` is the
// child's: 0 when it saved in place, else as kChildExits says.
void save_in_child(const std::string& path, bool as_user, const std::vector<gid_t>& groups,
                   int& exit_code) {
    exit_code = -1;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (as_user && (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(23456) != 0 ||
                        ::setuid(23456) != 0))
            ::_exit(90);
        const SaveResult r = save_new_bytes(path);
        if (r.status != WriteStatus::ok) ::_exit(91);
        ::_exit(r.method == SaveMethod::in_place ? 0 : 92);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    exit_code = WEXITSTATUS(status);
}

}  // namespace

// A new file that takes the ACL or attribute over replaces the old one. Each row: how the file
// is prepared and the attribute that must survive.
TEST(SaveFileBytes, AclAndExtendedAttributesSurviveTheSave) {
    if (!run("command -v setfacl") || !run("command -v setfattr"))
        GTEST_SKIP() << "needs setfacl and setfattr (Debian acl and attr)";
    struct Case {
        const char* what;
        const char* command;  // %s: the file
        const char* attribute;
    };
    const Case cases[] = {
        {"acl", "setfacl -m u:12345:rw-,g::r-- %s", "system.posix_acl_access"},
        {"xattr", "setfattr -n user.korvane.origin -v sample-42 %s", "user.korvane.origin"},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const std::string path = dir.file("f.bin");
        TempFolder::write(path, "old content");
        ::chmod(path.c_str(), 0640);
        std::string command = c.command;
        command.replace(command.find("%s"), 2, quoted(path));
        if (!run(command)) {
            ADD_FAILURE() << c.what << ": cannot prepare the file (" << command << ")";
            continue;
        }
        const std::string before = attribute(path, c.attribute);
        const mode_t mode_before = stat_of(path).st_mode & 07777;
        ASSERT_NE(before, "<none>") << c.what;

        const SaveResult r = save_new_bytes(path);
        ASSERT_EQ(r.status, WriteStatus::ok) << c.what;
        EXPECT_EQ(r.method, SaveMethod::replaced) << c.what;
        EXPECT_EQ(TempFolder::read(path), new_bytes()) << c.what;
        EXPECT_EQ(attribute(path, c.attribute), before) << c.what;
        // With an ACL the group bits are its mask: they must not widen.
        EXPECT_EQ(stat_of(path).st_mode & 07777, mode_before) << c.what;
        EXPECT_EQ(dir.entry_count(), 1u) << c.what;
    }
}

TEST(SaveFileBytes, HardLinkedFileIsWrittenInPlace) {
    TempFolder dir;
    const std::string path = dir.file("a.bin");
    const std::string other = dir.file("b.bin");
    TempFolder::write(path, "old content, longer than the new one");
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    const ino_t inode = stat_of(path).st_ino;

    const SaveResult r = save_new_bytes(path);
    ASSERT_EQ(r.status, WriteStatus::ok);
    EXPECT_EQ(r.method, SaveMethod::in_place);
    EXPECT_EQ(TempFolder::read(other), new_bytes());  // the other name sees the save
    EXPECT_EQ(stat_of(path).st_ino, inode);
    EXPECT_EQ(stat_of(path).st_nlink, 2u);
    EXPECT_EQ(dir.entry_count(), 2u);  // the copy of the old content is gone
}

TEST(SaveFileBytes, FailedInPlaceWritePutsTheOldContentBack) {
    TempFolder dir;
    const std::string path = dir.file("a.bin");
    TempFolder::write(path, "ORIGINAL");
    ASSERT_EQ(::link(path.c_str(), dir.file("b.bin").c_str()), 0);
    const std::string big(4096, 'x');
    SaveResult r;
    {
        // Writes beyond 100 bytes fail with EFBIG (root included); the copy of 8 bytes fits.
        FileSizeLimit limit(100);
        r = save_file_bytes(path, reinterpret_cast<const std::uint8_t*>(big.data()), big.size());
    }
    EXPECT_EQ(r.status, WriteStatus::write_failed);
    EXPECT_EQ(r.method, SaveMethod::in_place);
    EXPECT_TRUE(r.kept_copy.empty());
    EXPECT_EQ(TempFolder::read(path), "ORIGINAL");
    EXPECT_EQ(dir.entry_count(), 2u);
}

TEST(SaveFileBytes, ForeignOwnerAndSetIdBitsAreKept) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner";
    TempFolder dir;
    const std::string path = dir.file("setid.bin");
    TempFolder::write(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
    ASSERT_EQ(::chmod(path.c_str(), 06754), 0);

    const SaveResult r = save_new_bytes(path);
    ASSERT_EQ(r.status, WriteStatus::ok);
    EXPECT_EQ(r.method, SaveMethod::replaced);  // root can give the new file everything
    const struct stat st = stat_of(path);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 12345u);
    EXPECT_EQ(st.st_mode & 07777, 06754u);
    EXPECT_EQ(TempFolder::read(path), new_bytes());
}

// A group member saving someone else's group-writable file: a new file would be the member's
// own, so the file is written in place and keeps its owner. Run in a child that drops to an
// unprivileged user.
TEST(SaveFileBytes, GroupMemberSavingAnotherUsersFileKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    TempFolder dir;
    ::chmod(dir.path().c_str(), 0777);
    const std::string path = dir.file("shared.bin");
    TempFolder::write(path, "old shared content");
    ASSERT_EQ(::chown(path.c_str(), 12345, 34567), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);

    int saved = -1;
    ASSERT_NO_FATAL_FAILURE(save_in_child(path, true, {34567}, saved));
    EXPECT_EQ(saved, 0) << kChildExits;
    const struct stat st = stat_of(path);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 34567u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(TempFolder::read(path), new_bytes());
    EXPECT_EQ(dir.entry_count(), 1u);
}

// An owner saving a file in a folder that takes no new file: nothing can be renamed there, so
// the file is written in place and the copy of its old content goes to the temporary folder.
TEST(SaveFileBytes, FileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempFolder dir;
    ::chmod(dir.path().c_str(), 0755);  // root's folder: others may enter, not add names
    const std::string path = dir.file("owned.bin");
    TempFolder::write(path, "old owned content");
    ASSERT_EQ(::chown(path.c_str(), 23456, 23456), 0);

    int saved = -1;
    ASSERT_NO_FATAL_FAILURE(save_in_child(path, true, {}, saved));
    EXPECT_EQ(saved, 0) << kChildExits;
    EXPECT_EQ(TempFolder::read(path), new_bytes());
    EXPECT_EQ(stat_of(path).st_uid, 23456u);
    EXPECT_EQ(dir.entry_count(), 1u);
}

TEST(SaveFileBytes, DanglingSymbolicLinkIsRefusedAndKept) {
    TempFolder dir;
    const std::string link = dir.file("link.bin");
    const std::string target = dir.file("missing-target.bin");
    std::filesystem::create_symlink(target, link);

    const SaveResult r = save_new_bytes(link);
    EXPECT_EQ(r.status, WriteStatus::open_failed);
    EXPECT_EQ(r.method, SaveMethod::none);
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), target);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(dir.entry_count(), 1u);
}

TEST(SaveFileBytes, PlainFileIsReplacedAndNewFileCreated) {
    TempFolder dir;
    const std::string path = dir.file("plain.bin");
    SaveResult r = save_new_bytes(path);
    ASSERT_EQ(r.status, WriteStatus::ok);
    EXPECT_EQ(r.method, SaveMethod::created);
    r = save_new_bytes(path);
    ASSERT_EQ(r.status, WriteStatus::ok);
    EXPECT_EQ(r.method, SaveMethod::replaced);
    EXPECT_EQ(TempFolder::read(path), new_bytes());
}

// A new file gets what any new file gets in its folder: the umask, or the folder's default ACL
// (a collaborator it names may write), the same as a file the shell creates beside it.
TEST(SaveFileBytes, NewFileTakesTheFolderDefaults) {
    if (!run("command -v setfacl")) GTEST_SKIP() << "needs setfacl (Debian acl)";
    for (const char* folder_acl : {"", "setfacl -d -m u:12345:rwx,g::rwx %s"}) {
        TempFolder dir;
        std::string command = folder_acl;
        if (!command.empty()) {
            command.replace(command.find("%s"), 2, quoted(dir.path().string()));
            ASSERT_TRUE(run(command)) << command;
        }
        const std::string by_shell = dir.file("by-shell");
        ASSERT_TRUE(run(": > " + quoted(by_shell)));
        const std::string saved = dir.file("saved");
        const SaveResult r = save_new_bytes(saved);
        ASSERT_EQ(r.status, WriteStatus::ok) << folder_acl;
        EXPECT_EQ(r.method, SaveMethod::created) << folder_acl;
        EXPECT_EQ(stat_of(saved).st_mode & 07777, stat_of(by_shell).st_mode & 07777) << folder_acl;
        EXPECT_EQ(attribute(saved, "system.posix_acl_access"),
                  attribute(by_shell, "system.posix_acl_access"))
            << folder_acl;
    }
}

// A write into a file clears what makes it privileged: file capabilities always, set-id bits
// when the writer is not root. An in-place save puts them back. Rows: root saving a hard-linked
// file with a capability; its owner saving a set-id file in a folder that takes no new file.
TEST(SaveFileBytes, InPlaceSaveKeepsSetIdBitsAndCapabilities) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set capabilities and act as another user";
    struct Case {
        const char* what;
        bool as_owner;  // saved by the unprivileged owner, else by root
        mode_t mode;
    };
    for (const Case& c :
         {Case{"capability, root", false, 0755}, Case{"set-id bits, owner", true, 06750}}) {
        TempFolder dir;
        ::chmod(dir.path().c_str(), 0755);  // root's folder: others may enter, not add names
        const std::string path = dir.file("privileged.bin");
        TempFolder::write(path, "old privileged content");
        ASSERT_EQ(::chown(path.c_str(), 23456, 23456), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (!c.as_owner) {  // after the chown, which clears capabilities
            ASSERT_EQ(::link(path.c_str(), dir.file("other.bin").c_str()), 0);
            // cap_net_raw=ep as the kernel stores it (revision 2, effective; little-endian words)
            const unsigned char cap_net_raw[20] = {0x01, 0, 0, 0x02, 0, 0x20};
            ASSERT_EQ(
                ::setxattr(path.c_str(), "security.capability", cap_net_raw, sizeof cap_net_raw, 0),
                0);
        }
        const std::string capability = attribute(path, "security.capability");

        int saved = -1;
        ASSERT_NO_FATAL_FAILURE(save_in_child(path, c.as_owner, {}, saved)) << c.what;
        EXPECT_EQ(saved, 0) << c.what << " (" << kChildExits << ")";
        EXPECT_EQ(TempFolder::read(path), new_bytes()) << c.what;
        EXPECT_EQ(stat_of(path).st_mode & 07777, c.mode) << c.what;
        EXPECT_EQ(attribute(path, "security.capability"), capability) << c.what;
    }
}

// A file mounted over its name (a container's /etc/hosts) cannot be renamed over: it is
// written in place instead of not at all.
TEST(SaveFileBytes, FileMountedOverItsNameIsWrittenInPlace) {
    TempFolder dir;
    const std::string source = dir.file("source.bin");
    const std::string path = dir.file("mounted.bin");
    TempFolder::write(source, "old mounted content");
    TempFolder::write(path, "covered");
    if (::mount(source.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "needs the right to mount (root outside a restricted container)";
    const SaveResult r = save_new_bytes(path);
    EXPECT_EQ(TempFolder::read(path), new_bytes());
    EXPECT_EQ(TempFolder::read(source), new_bytes());
    ASSERT_EQ(::umount2(path.c_str(), MNT_DETACH), 0);
    EXPECT_EQ(r.status, WriteStatus::ok);
    EXPECT_EQ(r.method, SaveMethod::in_place);
    EXPECT_EQ(TempFolder::read(path), "covered");
    EXPECT_EQ(dir.entry_count(), 2u);  // no temporary file or copy left
}
