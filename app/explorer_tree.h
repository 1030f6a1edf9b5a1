// The explorer tree's rules, apart from the tree control: which drives and entries become items,
// in which order and with which image, and how an item's path is built from the texts of the
// items above it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives.h"
#include "platform/open_folder.h"

namespace korvane {

// Indexes into the tree's image list.
inline constexpr int kImageComputer = 0;
inline constexpr int kImageHardDisk = 1;
inline constexpr int kImageOpticalDrive = 2;
inline constexpr int kImageFolder = 3;
inline constexpr int kImageUsbStick = 4;
inline constexpr int kImageFile = 5;
inline constexpr int kDriveNotListed = -1;

inline constexpr char kTreeRootText[] = "我的电脑";

// The image of a drive of this type, or kDriveNotListed (network drives, unknown types).
int drive_image(DriveType type);

// A link to a folder is shown as a folder (as file managers do: the tree is lazy, so a link
// loop costs nothing until it is expanded); every other entry, FIFOs and devices included, is a
// file, whose double-click the loader refuses at once if it cannot be read.
bool shown_as_folder(EntryKind kind);

// Puts the folders first and the files after them, each group in the order it was listed
// (no sorting). Returns the number of folders.
std::size_t order_for_tree(std::vector<FolderEntry>& entries);

// The path of an item from its text and its parents' texts, `texts` from the item itself up to
// the drive (the root's own text is not part of it). Each text gets a separator after it unless
// it already ends with one; the item's own text gets none when `final_separator` is false (a
// file to load): "/", "docs", "a.pdf" give "/docs/" and "/docs/a.pdf".
std::string item_path(const std::vector<std::string>& texts_item_first, bool final_separator);

}  // namespace korvane
