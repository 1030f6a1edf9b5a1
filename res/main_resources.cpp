/*
 * Lays down, at compile time, the controls of the about box and the main window, the rows of the
 * main menu and the joined contact line. The three objects at the end give other files access to
 * these private arrays. Most command numbers come from this file's own header; find, go to and the
 * manual come from help_resources.h.
 */
#include "res/main_resources.h"

#include "res/help_resources.h"

namespace korvane {
namespace {

using T = ControlType;
namespace s = style;

// The contact line is the lead text, two blanks and the address, joined at compile time.
constexpr auto kContactLine = [] {
    // The array is wrapped in a struct because a function cannot return a bare array.
    struct Text {
        // Each sizeof counts a terminating null, and one of the two is taken off again. A lead of
        // 3 bytes and an address of 5 give 4 + 2 + 6 - 1 = 11, which is 3 + 2 + 5 and one null.
        // These are bytes, so a Chinese character counts as several.
        char chars[sizeof kAboutContactLead + 2 + sizeof kContactAddress - 1];
    } t{};
    std::size_t n = 0;
    for (std::size_t i = 0; kAboutContactLead[i]; ++i) t.chars[n++] = kAboutContactLead[i];
    t.chars[n++] = ' ';
    t.chars[n++] = ' ';
    for (std::size_t i = 0; kContactAddress[i]; ++i) t.chars[n++] = kContactAddress[i];
    // Here n is the last index of the array. A write beyond it would stop the build, since this
    // runs as a constant expression.
    t.chars[n] = '\0';
    return t;
}();

// The icon row names its picture by number in the text field: "128" is kIconMain.
constexpr ControlTemplate kAboutControls[] = {
    {T::icon, kStaticId, "128", 11, 17, 21, 21, 0},
    {T::static_text, kStaticId, "Korvane V1.0 版", 40, 10, 119, 8, 0},
    {T::static_text, kStaticId, kAboutCredit, 40, 25, 175, 9, 0},
    {T::default_push_button, kIdOk, "确定", 245, 7, 50, 14, s::tab_stop},
    {T::static_text, kStaticId, kContactLine.chars, 40, 41, 247, 8, 0},
};

// The three headings sit at 7 with height 8, so they end at 15, just where the hex view begins.
// Across, they end at 194, 433 and 460, each before the next one starts.
constexpr ControlTemplate kMainControls[] = {
    {T::group_box, kStaticId, "资源管理器", 3, 2, 145, 342, 0},
    {T::tree_view, kIdcTree, "", 11, 13, 129, 324, s::border | s::tab_stop | s::has_lines},
    {T::group_box, kStaticId, "Hex", 153, 1, 359, 342, 0},
    {T::edit, kIdcHexView, "", 157, 15, 352, 324,
     s::vscroll | s::tab_stop | s::multi_line | s::no_border},
    {T::static_text, kIdcHeadingOffset, "offset", 169, 7, 25, 8, s::disabled},
    {T::static_text, kIdcHeadingHex, "0   1  2   3  4   5   6  7  8   9  A   B  C  D   E   F ", 201,
     7, 232, 8, s::disabled},
    {T::static_text, kIdcHeadingAscii, "Ascii", 439, 7, 21, 8, s::disabled},
};

constexpr MenuCommand kMainMenuRows[] = {
    {"File", kCmdOpenFile, "&Open File"},
    {"File", kCmdSave, "&Save"},
    {"File", kCmdSaveAs, "Save as..."},
    {"File", kCmdExit, "Exit"},
    {"Edit", kCmdEditUndo, "Undo"},
    {"Edit", kCmdEditRedo, "Redo"},
    {"Edit", kCmdEditCopy, "Copy"},
    {"Edit", kCmdEditPaste, "Paste"},
    {"Edit", kCmdEditCut, "Cut"},
    {"Edit", kCmdEditClear, "Clear"},
    {"Edit", kCmdEditSelectAll, "Select All"},
    {"Edit", kCmdEditCopyYaraHex, "复制为YARA十六进制串"},
    {"Edit", kCmdEditAddBookmark, "添加书签"},
    {"Edit", kCmdFind, "&Find..."},
    {"Edit", kCmdGoto, "&Go to..."},
    {"View", kCmdViewOffset, "Offset"},
    {"View", kCmdViewHex, "Hex"},
    {"View", kCmdViewAscii, "Ascii"},
    {"View", kCmdViewInspector, "数据检查器"},
    {"View", kCmdViewStrings, "字符串"},
    {"View", kCmdViewEntropy, "熵图"},
    {"View", kCmdViewStats, "字节统计"},
    {"View", kCmdViewBookmarks, "书签"},
    {"Tool", kCmdToolPe, "Ostrel"},
    {"Tool", kCmdToolShellcode, "Dislet"},
    {"Tool", kCmdToolDecode, "DeCode"},
    {"Tool", kCmdToolPdfScan, "Korvane"},
    {"Tool", kCmdToolYara, "YARA"},
    {"Help", kCmdManual, "使用说明"},
    {"Help", kCmdAbout, "关于"},
};

}  // namespace

const DialogTemplate kDialogAbout{100, "关于 Korvane", "宋体",        9, 302,
                                  70,  s::system_menu, kAboutControls};
const DialogTemplate kDialogMain{
    102, "Korvane", "宋体", 9, 523, 358, s::system_menu | s::minimize_box, kMainControls};
const MenuTable kMenuMain{kMainMenuRows};

}  // namespace korvane
