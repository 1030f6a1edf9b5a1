#pragma once
// The hex view's own texts: context menu 146 and the message of a refused edit.

#include <cstdint>

#include "platform/menu_table.h"

namespace korvane {

// Commands of menu 146, sent to the view.
inline constexpr unsigned kCmdHexClear = 57632;
inline constexpr unsigned kCmdHexCopy = 57634;
inline constexpr unsigned kCmdHexCut = 57635;
inline constexpr unsigned kCmdHexPaste = 57637;
inline constexpr unsigned kCmdHexSelectAll = 57642;
inline constexpr unsigned kCmdHexUndo = 57643;
inline constexpr unsigned kCmdHexRedo = 57644;

// Menu 146: one pop-up, its items in order.
inline constexpr char kHexPopupName[] = "_POPUP_";
inline constexpr MenuCommand kHexContextMenuRows[] = {
    {kHexPopupName, kCmdHexUndo, "&Undo"},        {kHexPopupName, kCmdHexRedo, "&Redo"},
    {kHexPopupName, kCmdHexCut, "Cu&t"},          {kHexPopupName, kCmdHexCopy, "&Copy"},
    {kHexPopupName, kCmdHexPaste, "&Paste"},      {kHexPopupName, kCmdHexClear, "Clea&r"},
    {kHexPopupName, kCmdHexSelectAll, "Sel&All"},
};
inline constexpr MenuTable kHexContextMenu{kHexContextMenuRows};
// After a separator: the selection as a YARA hex string, as text (the Edit menu has it too).
inline constexpr char kHexCopyYaraHexText[] = "复制为YARA十六进制串";
inline constexpr char kHexYaraHexTooLong[] = "选中的数据超过1MB，无法复制为YARA十六进制串!";

// An insert or paste whose result would pass what a view can hold (256 TiB).
inline constexpr char kHexTooLong[] = "数据过长，无法插入!";
// A copy larger than the clipboard is asked to carry.
inline constexpr int64_t kHexCopyLimit = int64_t{1} << 30;
inline constexpr char kHexCopyTooLong[] = "选区超过1GB，无法复制!";
// Typing or editing in a file opened read-only (status bar note).
inline constexpr char kHexReadOnlyNote[] = "文件以只读方式打开，不能修改";
// An insert or paste for which the larger block could not be allocated.
inline constexpr char kHexNoMemory[] = "内存不足，无法插入!";
inline constexpr char kHexNotice[] = "提示";

// The clipboard format of the exact bytes, by name, and its MIME type in Qt,
// which maps it to the registered Windows format of that name.
inline constexpr char kHexBinaryFormatName[] = "BinaryData";
inline constexpr char kHexBinaryMime[] = "application/x-qt-windows-mime;value=\"BinaryData\"";

}  // namespace korvane
