// The machine's drives as the explorer tree shows them. On Linux a "drive" is a mounted volume a
// file manager would show: "/" first, then the user-visible mounts in mount-table order, each
// named by its mount point. The rules work on the mount table's text, so they are testable
// without the machine's own mounts; the system calls live in drives_system.cpp.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The kinds of drive the tree tells apart (the classic drive types).
enum class DriveType {
    fixed,      // a disk that stays in the machine
    removable,  // a medium that can be taken out: USB sticks, memory cards
    cdrom,      // an optical disc
    ramdisk,    // a file system held in memory
    remote,     // a network file system
    unknown,    // anything else (pseudo file systems)
};

struct Drive {
    std::string root;  // the mount point, e.g. "/" or "/media/usb"
    DriveType type = DriveType::unknown;
};

// Whether the block device `source` (a mount's source, such as "/dev/sdb1") is marked removable
// by the system. Called only for sources under /dev/.
using RemovableLookup = std::function<bool(const std::string& source)>;

// Whether the mount point `point` is a folder. A file can be mounted over a file (containers do
// it for /etc/hosts and /etc/resolv.conf): such a mount has no root folder and is no drive.
// Asked only for mounts that would be listed as local drives, so a hung network mount is never
// touched.
using FolderLookup = std::function<bool(const std::string& point)>;

// One mount of the table: its point, file system type and source, octal escapes ("\040")
// already decoded.
struct MountEntry {
    std::string point;
    std::string type;
    std::string source;
};

// Reads the text of /proc/self/mountinfo or of /proc/mounts (told apart per line); lines that
// are neither are skipped.
std::vector<MountEntry> parse_mount_table(std::string_view text);

// The drive type of one mount by its file system type (and, for disk file systems, whether
// its device is removable).
DriveType classify_mount(const MountEntry& mount, const RemovableLookup& removable);

// Whether a mount at this point belongs to the system rather than to the user: the system's own
// folders (/proc, /sys, /dev, /run except /run/media, /boot, /efi, /usr, /var, /tmp, /home ...
// themselves), snap images and container storage, and mounts inside a hidden folder.
bool is_system_mount_point(std::string_view point);

// The drives: "/" first (always, as a fixed disk unless its own type says otherwise), then each
// other user-visible mount point once, in the order the table first names it and typed by the
// mount that is on top (the last one named). Pseudo file systems, container layers and mount
// points that `is_folder` (when given) finds no folder are left out; network mounts stay in with
// their type, for the caller to leave out.
std::vector<Drive> drives_from_mount_table(std::string_view text, const RemovableLookup& removable,
                                           const FolderLookup& is_folder = {});

// The sysfs lookup: the device's "removable" attribute, or its parent disk's for a partition.
bool sysfs_removable(const std::string& source);

// Whether the path names a folder (links followed).
bool is_folder_path(const std::string& point);

// The drives of this machine (the mount table of this process, sysfs for removable devices).
std::vector<Drive> list_drives();

}  // namespace korvane
