// Drives from the mount table: which mounts a user sees as drives, in which order, as which type.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/drives.h"

using namespace korvane;

namespace {

// Devices the lookup calls removable.
const std::set<std::string> kRemovable = {"/dev/sdb1", "/dev/sr0", "/dev/mmcblk0p1"};

std::vector<Drive> drives_of(const std::string& table) {
    return drives_from_mount_table(
        table, [](const std::string& source) { return kRemovable.count(source) > 0; });
}

// A mountinfo line for a mount point, file system type and source.
std::string info(const std::string& point, const std::string& type, const std::string& source) {
    return "36 25 8:1 / " + point + " rw,relatime shared:1 - " + type + " " + source + " rw\n";
}

const char* name_of(DriveType t) {
    switch (t) {
    case DriveType::fixed: return "fixed";
    case DriveType::removable: return "removable";
    case DriveType::cdrom: return "cdrom";
    case DriveType::ramdisk: return "ramdisk";
    case DriveType::remote: return "remote";
    case DriveType::unknown: return "unknown";
    }
    return "?";
}

}  // namespace

// One mount besides "/" per row: whether it is a drive, and of which type.
TEST(Drives, WhichMountsAreDrivesAndTheirTypes) {
    struct Case {
        const char* point;
        const char* type;
        const char* source;
        const char* expected;  // nullptr: not a drive
    };
    const Case cases[] = {
        // Disks where the user mounts them.
        {"/media/ann/DATA", "ext4", "/dev/sda3", "fixed"},
        {"/mnt/backup", "xfs", "/dev/nvme0n1p4", "fixed"},
        {"/data", "btrfs", "/dev/sda4", "fixed"},
        {"/home/ann/vault", "btrfs", "/dev/mapper/vault", "fixed"},
        {"/srv/archive", "zfs", "tank/archive", "fixed"},  // a dataset, not a device
        {"/mnt/win", "ntfs3", "/dev/sda2", "fixed"},
        {"/mnt/win2", "fuseblk", "/dev/sda5", "fixed"},  // ntfs-3g
        {"/home/ann/secret", "fuse.gocryptfs", "/home/ann/.cipher", "fixed"},
        {"/mnt/newfs", "bcachefs", "/dev/sdc1", "fixed"},
        {"/mnt/strange", "somefs", "/dev/sdd1", "fixed"},  // unknown type on a device
        // Removable media and optical discs.
        {"/media/ann/USB", "vfat", "/dev/sdb1", "removable"},
        {"/run/media/ann/CARD", "exfat", "/dev/mmcblk0p1", "removable"},
        {"/media/ann/DVD", "iso9660", "/dev/sr0", "cdrom"},
        {"/mnt/image", "udf", "/dev/loop3", "cdrom"},
        // Memory, when it is mounted where the user looks.
        {"/mnt/ram", "tmpfs", "tmpfs", "ramdisk"},
        {"/media/scratch", "ramfs", "none", "ramdisk"},
        // Network file systems: kept with their type, which the tree leaves out.
        {"/mnt/nfs", "nfs4", "server:/export", "remote"},
        {"/mnt/share", "cifs", "//server/share", "remote"},
        {"/mnt/share3", "smb3", "//server/share", "remote"},
        {"/home/ann/remote", "fuse.sshfs", "ann@host:/home/ann", "remote"},
        {"/home/ann/cloud", "fuse.rclone", "drive:", "remote"},
        {"/home/ann/other", "fuse.someclient", "host:/path", "remote"},
        // The system's own mounts.
        {"/proc", "proc", "proc", nullptr},
        {"/sys/fs/cgroup", "cgroup2", "cgroup2", nullptr},
        {"/dev/shm", "tmpfs", "tmpfs", nullptr},
        {"/dev/pts", "devpts", "devpts", nullptr},
        {"/run", "tmpfs", "tmpfs", nullptr},
        {"/run/user/1000", "tmpfs", "tmpfs", nullptr},
        {"/run/user/1000/gvfs", "fuse.gvfsd-fuse", "gvfsd-fuse", nullptr},
        {"/run/media", "tmpfs", "tmpfs", nullptr},
        {"/tmp", "tmpfs", "tmpfs", nullptr},
        {"/boot", "ext4", "/dev/sda1", nullptr},
        {"/boot/efi", "vfat", "/dev/sda1", nullptr},
        {"/efi", "vfat", "/dev/sda1", nullptr},
        {"/home", "ext4", "/dev/sda6", nullptr},  // part of "/" as the user sees it
        {"/var", "xfs", "/dev/sda7", nullptr},
        {"/snap/core22/1380", "squashfs", "/dev/loop0", nullptr},
        {"/var/lib/snapd/snap/x/1", "squashfs", "/dev/loop1", nullptr},
        {"/mnt/live", "squashfs", "/dev/loop2", nullptr},
        {"/var/lib/docker/overlay2/abc/merged", "overlay", "overlay", nullptr},
        {"/home/ann/.cache/doc", "fuse.portal", "portal", nullptr},
        {"/home/ann/.local/mnt", "ext4", "/dev/sde1", nullptr},  // hidden on purpose
        {"/mnt/c", "9p", "drvfs", "remote"},
        {"/sys/kernel/debug", "debugfs", "debugfs", nullptr},
        {"/proc/sys/fs/binfmt_misc", "autofs", "systemd-1", nullptr},
        {"/mnt/auto", "autofs", "systemd-1", nullptr},
        {"/mnt/nodev", "ext4", "LABEL=x", nullptr},  // no device: not a disk we know
    };
    for (const Case& c : cases) {
        const std::vector<Drive> drives =
            drives_of(info("/", "ext4", "/dev/sda2") + info(c.point, c.type, c.source));
        ASSERT_FALSE(drives.empty());
        EXPECT_EQ(drives[0].root, "/");
        if (!c.expected) {
            EXPECT_EQ(drives.size(), 1u) << c.point << " " << c.type;
            continue;
        }
        ASSERT_EQ(drives.size(), 2u) << c.point << " " << c.type;
        EXPECT_EQ(drives[1].root, c.point);
        EXPECT_STREQ(name_of(drives[1].type), c.expected) << c.point << " " << c.type;
    }
}

// "/" comes first whatever its place in the table; the others follow in table order; a point
// mounted over keeps its first place and takes the type of the mount on top; names are decoded.
TEST(Drives, OrderMountsOverMountsAndNames) {
    const std::string table = info("/media/a", "ext4", "/dev/sdc1") +  //
                              info("/proc", "proc", "proc") +          //
                              info("/", "overlay", "overlay") +        // a container's root
                              info("/mnt/x", "ext4", "/dev/sdd1") +    //
                              info("/media/a", "vfat", "/dev/sdb1") +  // on top of the ext4
                              info("/mnt/My\\040Disk\\011\\134", "ext4", "/dev/sde1") +
                              info("/mnt/x", "nfs", "host:/x") +        // hides the disk below
                              info("/mnt/\\777", "ext4", "/dev/sdf1");  // not an escape
    const std::vector<Drive> drives = drives_of(table);
    std::vector<std::string> roots;
    std::vector<std::string> types;
    for (const Drive& d : drives) roots.push_back(d.root), types.push_back(name_of(d.type));
    EXPECT_EQ(roots, (std::vector<std::string>{"/", "/media/a", "/mnt/x", "/mnt/My Disk\t\\",
                                               "/mnt/\\777"}));
    EXPECT_EQ(types, (std::vector<std::string>{"fixed", "removable", "remote", "fixed", "fixed"}));
}

TEST(Drives, RootAlwaysFirst) {
    const struct {
        std::string table;
        const char* type;
    } cases[] = {
        {"", "fixed"},  // no table at all
        {info("/", "overlay", "overlay"), "fixed"},
        {info("/", "nfs", "server:/root"), "fixed"},  // a diskless machine still has "/"
        {info("/", "iso9660", "/dev/sr0"), "cdrom"},  // a live disc
        {info("/", "tmpfs", "tmpfs"), "ramdisk"},
        {info("/", "ext4", "/dev/sda1") + info("/", "ext4", "/dev/sdb1"), "removable"},
        {"garbage line\n\n - - -\n" + info("/", "ext4", "/dev/sda1"), "fixed"},
    };
    for (const auto& c : cases) {
        const std::vector<Drive> drives = drives_of(c.table);
        ASSERT_EQ(drives.size(), 1u) << c.table;
        EXPECT_EQ(drives[0].root, "/");
        EXPECT_STREQ(name_of(drives[0].type), c.type) << c.table;
    }
}

// A mount point that is no folder (a file mounted over a file, as containers do for /etc/hosts,
// or a point the user cannot reach) has no root folder and is no drive; the folder lookup is
// never asked about a network mount, which may hang, nor about "/".
TEST(Drives, MountPointsWithoutAFolderAreLeftOut) {
    const std::set<std::string> folders = {"/media/ann/USB", "/mnt/ram"};
    std::vector<std::string> asked;
    const auto is_folder = [&](const std::string& point) {
        asked.push_back(point);
        return folders.count(point) > 0;
    };
    const std::string table =
        info("/", "ext4", "/dev/sda2") + info("/etc/hosts", "ext4", "/dev/sda2") +
        info("/media/ann/USB", "vfat", "/dev/sdb1") +
        info("/etc/resolv.conf", "ext4", "/dev/sda2") + info("/mnt/nfs", "nfs4", "server:/export") +
        info("/mnt/ram", "tmpfs", "tmpfs") +
        info("/media/bob/DISK", "ext4", "/dev/sdc1");  // behind bob's closed folder
    const std::vector<Drive> drives = drives_from_mount_table(
        table, [](const std::string& source) { return kRemovable.count(source) > 0; }, is_folder);
    std::vector<std::string> roots;
    for (const Drive& d : drives) roots.push_back(d.root);
    EXPECT_EQ(roots, (std::vector<std::string>{"/", "/media/ann/USB", "/mnt/nfs", "/mnt/ram"}));
    EXPECT_EQ(asked, (std::vector<std::string>{"/etc/hosts", "/media/ann/USB", "/etc/resolv.conf",
                                               "/mnt/ram", "/media/bob/DISK"}));
}

// /proc/mounts gives the same drives as /proc/self/mountinfo.
TEST(Drives, ReadsProcMountsToo) {
    const std::string mounts =
        "/dev/sda2 / ext4 rw,relatime 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sdb1 /media/ann/USB\\040STICK vfat rw 0 0\n"
        "//nas/share /mnt/nas cifs rw 0 0\n";
    const std::vector<MountEntry> parsed = parse_mount_table(mounts);
    ASSERT_EQ(parsed.size(), 4u);
    EXPECT_EQ(parsed[2].point, "/media/ann/USB STICK");
    EXPECT_EQ(parsed[2].type, "vfat");
    EXPECT_EQ(parsed[2].source, "/dev/sdb1");
    const std::vector<Drive> drives = drives_of(mounts);
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[1].root, "/media/ann/USB STICK");
    EXPECT_EQ(drives[1].type, DriveType::removable);
    EXPECT_EQ(drives[2].type, DriveType::remote);
}

// The mountinfo fields are found by the separator, however many optional fields come before it.
TEST(Drives, MountinfoOptionalFields) {
    const std::vector<MountEntry> parsed = parse_mount_table(
        "36 35 98:0 /mnt1 /mnt/a rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
        "37 35 98:0 / /mnt/b rw shared:2 master:3 propagate_from:4 - vfat /dev/sdb1 rw\n"
        "38 35 98:0 / /mnt/c rw - xfs /dev/sdc1 rw\n");
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0].point, "/mnt/a");
    EXPECT_EQ(parsed[0].type, "ext3");
    EXPECT_EQ(parsed[1].source, "/dev/sdb1");
    EXPECT_EQ(parsed[2].type, "xfs");
}

// This machine's own table: "/" first and no mount twice.
TEST(Drives, ThisMachine) {
    const std::vector<Drive> drives = list_drives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives[0].root, "/");
    std::set<std::string> seen;
    for (const Drive& d : drives) {
        EXPECT_TRUE(seen.insert(d.root).second) << d.root;
        EXPECT_FALSE(is_system_mount_point(d.root) && d.root != "/") << d.root;
    }
    for (const Drive& d : drives) EXPECT_TRUE(is_folder_path(d.root)) << d.root;
    EXPECT_FALSE(is_folder_path("/dev/null"));
    EXPECT_FALSE(sysfs_removable("/dev/null"));  // not a block device
    EXPECT_FALSE(sysfs_removable("/dev/no-such-device"));
}
