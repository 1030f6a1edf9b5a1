// The machine's side of the drive list: the mount table and sysfs on Linux, the logical drive
// strings on Windows.
#include "platform/drives.h"

#ifdef _WIN32
#include <windows.h>

#include <cstring>
#else
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <fstream>
#include <iterator>
#endif

namespace korvane {

#ifndef _WIN32

namespace {

// The first character of a small sysfs attribute file; 0 when it cannot be read.
char first_char_of(const std::string& path) {
    std::ifstream in(path);
    char c = 0;
    return in.get(c) ? c : 0;
}

std::string read_text(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

bool sysfs_removable(const std::string& source) {
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return false;
    const std::string device = "/sys/dev/block/" + std::to_string(major(info.st_rdev)) + ":" +
                               std::to_string(minor(info.st_rdev));
    // A partition has no attribute of its own; its disk, the folder above it, has.
    char flag = first_char_of(device + "/removable");
    if (flag == 0) flag = first_char_of(device + "/../removable");
    return flag == '1';
}

bool is_folder_path(const std::string& point) {
    struct stat info {};
    return ::stat(point.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<Drive> list_drives() {
    std::string table = read_text("/proc/self/mountinfo");
    if (table.empty()) table = read_text("/proc/mounts");
    return drives_from_mount_table(table, &sysfs_removable, &is_folder_path);
}

#else

bool sysfs_removable(const std::string&) {
    return false;
}

bool is_folder_path(const std::string& point) {
    const DWORD attributes = GetFileAttributesA(point.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<Drive> list_drives() {
    // At most 1023 bytes of drive strings: "C:\", NUL, "D:\", NUL, ..., NUL.
    char buffer[1024] = {};
    const DWORD length = GetLogicalDriveStringsA(sizeof buffer - 1, buffer);
    std::vector<Drive> drives;
    if (length == 0 || length >= sizeof buffer) return drives;
    for (const char* p = buffer; *p; p += std::strlen(p) + 1) {
        DriveType type = DriveType::unknown;
        switch (GetDriveTypeA(p)) {
        case DRIVE_FIXED: type = DriveType::fixed; break;
        case DRIVE_REMOVABLE: type = DriveType::removable; break;
        case DRIVE_CDROM: type = DriveType::cdrom; break;
        case DRIVE_RAMDISK: type = DriveType::ramdisk; break;
        case DRIVE_REMOTE: type = DriveType::remote; break;
        default: break;
        }
        drives.push_back({p, type});
    }
    return drives;
}

#endif

}  // namespace korvane
