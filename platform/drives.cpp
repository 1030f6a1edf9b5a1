#include "platform/drives.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace korvane {
namespace {

using namespace std::string_view_literals;

// The system's own file systems: nothing of the user's is stored there. Container layers
// (overlay, aufs) and snap images (squashfs) are left out with them.
constexpr std::array kPseudoTypes = {
    "autofs"sv,
    "binfmt_misc"sv,
    "binder"sv,
    "bpf"sv,
    "cgroup"sv,
    "cgroup2"sv,
    "configfs"sv,
    "debugfs"sv,
    "devpts"sv,
    "devtmpfs"sv,
    "efivarfs"sv,
    "fusectl"sv,
    "hugetlbfs"sv,
    "mqueue"sv,
    "nfsd"sv,
    "nsfs"sv,
    "pipefs"sv,
    "proc"sv,
    "pstore"sv,
    "rootfs"sv,
    "rpc_pipefs"sv,
    "securityfs"sv,
    "selinuxfs"sv,
    "sockfs"sv,
    "sysfs"sv,
    "tracefs"sv,
    "overlay"sv,
    "aufs"sv,
    "shiftfs"sv,
    "squashfs"sv,
    "fuse.fuse-overlayfs"sv,
    "fuse.portal"sv,
    "fuse.gvfsd-fuse"sv,
    "fuse.lxcfs"sv,
    "fuse.snapfuse"sv,
};

constexpr std::array kNetworkTypes = {
    "nfs"sv,
    "nfs4"sv,
    "cifs"sv,
    "smb3"sv,
    "smbfs"sv,
    "ncpfs"sv,
    "afs"sv,
    "coda"sv,
    "9p"sv,
    "ceph"sv,
    "glusterfs"sv,
    "lustre"sv,
    "davfs"sv,
    "fuse.sshfs"sv,
    "fuse.rclone"sv,
    "fuse.s3fs"sv,
    "fuse.gcsfuse"sv,
    "fuse.glusterfs"sv,
    "fuse.curlftpfs"sv,
    "fuse.davfs2"sv,
    "fuse.ceph"sv,
    "fuse.ceph-fuse"sv,
    "fuse.smbnetfs"sv,
    "fuse.httpfs2"sv,
};

constexpr std::array kOpticalTypes = {"iso9660"sv, "udf"sv};
constexpr std::array kMemoryTypes = {"tmpfs"sv, "ramfs"sv};

// The system's folders themselves: a volume mounted exactly there holds part of the system
// (or of "/", such as a separate /home), which the tree already reaches from "/".
constexpr std::array kSystemFolders = {
    "/bin"sv,      "/boot"sv,      "/boot/efi"sv,  "/dev"sv,     "/efi"sv,       "/etc"sv,
    "/home"sv,     "/lib"sv,       "/lib32"sv,     "/lib64"sv,   "/libx32"sv,    "/media"sv,
    "/mnt"sv,      "/net"sv,       "/opt"sv,       "/proc"sv,    "/root"sv,      "/run"sv,
    "/sbin"sv,     "/srv"sv,       "/sys"sv,       "/tmp"sv,     "/usr"sv,       "/usr/local"sv,
    "/var"sv,      "/var/cache"sv, "/var/crash"sv, "/var/lib"sv, "/var/local"sv, "/var/log"sv,
    "/var/mail"sv, "/var/run"sv,   "/var/spool"sv, "/var/tmp"sv,
};

// Everything below these belongs to the system, to snaps or to container storage.
constexpr std::array kSystemTrees = {
    "/proc/"sv,
    "/sys/"sv,
    "/dev/"sv,
    "/run/"sv,
    "/boot/"sv,
    "/efi/"sv,
    "/snap/"sv,
    "/var/snap/"sv,
    "/var/lib/snapd/"sv,
    "/var/lib/docker/"sv,
    "/var/lib/containers/"sv,
    "/var/lib/kubelet/"sv,
    "/var/lib/lxc/"sv,
    "/var/lib/lxd/"sv,
};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& set, std::string_view value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// The table writes space, tab, newline and backslash in names as "\ooo".
std::string decode_octal(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    const auto octal = [](char c) { return c >= '0' && c <= '3'; };
    const auto digit = [](char c) { return c >= '0' && c <= '7'; };
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) &&
            digit(field[i + 2]) && digit(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> fields_of(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

// "user@host:/path", "host:/path", "//server/share", "sftp://host/": a source that names a host.
bool names_a_host(std::string_view source) {
    if (source.starts_with("//") || source.find("://") != std::string_view::npos) return true;
    const std::size_t colon = source.find(':');
    return colon != std::string_view::npos && colon > 0 && !source.starts_with("/");
}

}  // namespace

std::vector<MountEntry> parse_mount_table(std::string_view text) {
    std::vector<MountEntry> mounts;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::vector<std::string_view> f = fields_of(line);
        // mountinfo: id parent major:minor root point options [optional fields] - type source
        // options
        const auto dash = std::find(f.begin() + std::min<std::size_t>(f.size(), 6), f.end(), "-"sv);
        if (dash != f.end() && f.end() - dash >= 3) {
            mounts.push_back({decode_octal(f[4]), decode_octal(dash[1]), decode_octal(dash[2])});
        } else if (f.size() >= 3 && f.size() <= 6 && dash == f.end()) {
            // mounts: source point type options freq pass
            mounts.push_back({decode_octal(f[1]), decode_octal(f[2]), decode_octal(f[0])});
        }
    }
    return mounts;
}

DriveType classify_mount(const MountEntry& mount, const RemovableLookup& removable) {
    const std::string_view type = mount.type;
    if (one_of(kPseudoTypes, type)) return DriveType::unknown;
    if (one_of(kNetworkTypes, type)) return DriveType::remote;
    if (one_of(kOpticalTypes, type)) return DriveType::cdrom;
    if (one_of(kMemoryTypes, type)) return DriveType::ramdisk;
    const bool on_device = mount.source.starts_with("/dev/");
    if (type.starts_with("fuse.") || type == "fuse") {
        // A file system in user space: remote when its source names a host, else local.
        if (names_a_host(mount.source)) return DriveType::remote;
        if (!on_device) return DriveType::fixed;
    } else if (!on_device) {
        // A disk file system needs a device; zfs and btrfs subvolumes name a dataset instead.
        if (type == "zfs" || type == "btrfs" || type == "bcachefs") return DriveType::fixed;
        return DriveType::unknown;
    }
    return removable && removable(mount.source) ? DriveType::removable : DriveType::fixed;
}

bool is_system_mount_point(std::string_view point) {
    if (one_of(kSystemFolders, point)) return true;
    if (point.starts_with("/run/media/")) return false;
    for (std::string_view tree : kSystemTrees)
        if (point.starts_with(tree)) return true;
    // A mount inside a hidden folder was hidden on purpose.
    return point.find("/.") != std::string_view::npos;
}

std::vector<Drive> drives_from_mount_table(std::string_view text, const RemovableLookup& removable,
                                           const FolderLookup& is_folder) {
    // Each mount point once, at its first place; the last mount named there is on top.
    std::vector<const MountEntry*> top;
    std::unordered_map<std::string_view, std::size_t> place;
    const std::vector<MountEntry> mounts = parse_mount_table(text);
    const MountEntry* root = nullptr;
    for (const MountEntry& m : mounts) {
        if (m.point.empty() || m.point.front() != '/') continue;
        if (m.point == "/") {
            root = &m;
            continue;
        }
        const auto [it, added] = place.try_emplace(m.point, top.size());
        if (added)
            top.push_back(&m);
        else
            top[it->second] = &m;
    }
    std::vector<Drive> drives;
    DriveType root_type = root ? classify_mount(*root, removable) : DriveType::fixed;
    if (root_type == DriveType::unknown || root_type == DriveType::remote)
        root_type = DriveType::fixed;
    drives.push_back({"/", root_type});
    for (const MountEntry* m : top) {
        if (is_system_mount_point(m->point)) continue;
        const DriveType type = classify_mount(*m, removable);
        if (type == DriveType::unknown) continue;
        if (type != DriveType::remote && is_folder && !is_folder(m->point))
            continue;  // no root folder
        drives.push_back({m->point, type});
    }
    return drives;
}

}  // namespace korvane
