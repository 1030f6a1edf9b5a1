#include "app/explorer_tree.h"

#include <algorithm>

namespace korvane {

int drive_image(DriveType type) {
    switch (type) {
    case DriveType::fixed: return kImageHardDisk;
    case DriveType::removable:
    case DriveType::cdrom: return kImageOpticalDrive;
    case DriveType::ramdisk: return kImageUsbStick;
    case DriveType::remote:
    case DriveType::unknown: break;
    }
    return kDriveNotListed;
}

bool shown_as_folder(EntryKind kind) {
    return kind == EntryKind::folder || kind == EntryKind::folder_link;
}

std::size_t order_for_tree(std::vector<FolderEntry>& entries) {
    // Stable: each group keeps the file system's order. Linear time with its buffer.
    const auto files =
        std::stable_partition(entries.begin(), entries.end(),
                              [](const FolderEntry& e) { return shown_as_folder(e.kind); });
    return static_cast<std::size_t>(files - entries.begin());
}

std::string item_path(const std::vector<std::string>& texts_item_first, bool final_separator) {
    std::string path;
    for (std::size_t i = texts_item_first.size(); i-- > 0;) {
        const std::string& text = texts_item_first[i];
        path += text;
        if (i == 0 && !final_separator) break;
        if (text.empty() || text.back() != kPathSeparator) path += kPathSeparator;
    }
    return path;
}

}  // namespace korvane
