// The explorer tree's rules: paths from item texts, the order of a listing, images of drives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/explorer_tree.h"

using namespace korvane;

TEST(ExplorerTree, ItemPaths) {
    const struct {
        std::vector<std::string> texts;  // the item first, its drive last
        const char* folder_path;         // ItemPath: ends with a separator
        const char* file_path;           // a double-clicked item: no separator after its own text
    } cases[] = {
        {{"a.bin", "data", "/"}, "/data/a.bin/", "/data/a.bin"},  // "/" gets no second separator
        {{"/"}, "/", "/"},
        {{"bin", "tools", "/media/usb"}, "/media/usb/tools/bin/", "/media/usb/tools/bin"},
        {{"/media/usb"}, "/media/usb/", "/media/usb"},
        {{"docs", "/mnt/disk/"}, "/mnt/disk/docs/", "/mnt/disk/docs"},
        {{".hidden", " spaced ", "/"}, "/ spaced /.hidden/", "/ spaced /.hidden"},
        {{}, "", ""},  // the root's own text is never part of a path
    };
    for (const auto& c : cases) {
        EXPECT_EQ(item_path(c.texts, true), c.folder_path);
        EXPECT_EQ(item_path(c.texts, false), c.file_path);
    }
}

// Folders (and links to folders) first, then everything else, each group in listing order.
TEST(ExplorerTree, FoldersFirstInListingOrder) {
    std::vector<FolderEntry> entries = {
        {"z.txt", EntryKind::file},       {"beta", EntryKind::folder},
        {"fifo", EntryKind::special},     {"alpha", EntryKind::folder},
        {"link", EntryKind::folder_link}, {"dangling", EntryKind::dangling_link},
        {"a.txt", EntryKind::file_link},  {"gamma", EntryKind::folder},
    };
    EXPECT_EQ(order_for_tree(entries), 4u);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"beta", "alpha", "link", "gamma", "z.txt", "fifo",
                                               "dangling", "a.txt"}));
    std::vector<FolderEntry> none;
    EXPECT_EQ(order_for_tree(none), 0u);
}

TEST(ExplorerTree, DriveImages) {
    const struct {
        DriveType type;
        int image;
    } cases[] = {{DriveType::fixed, kImageHardDisk},     {DriveType::removable, kImageOpticalDrive},
                 {DriveType::cdrom, kImageOpticalDrive}, {DriveType::ramdisk, kImageUsbStick},
                 {DriveType::remote, kDriveNotListed},   {DriveType::unknown, kDriveNotListed}};
    for (const auto& c : cases) EXPECT_EQ(drive_image(c.type), c.image);
}
