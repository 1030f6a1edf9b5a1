// The main window's resources: dialogs 100 (about) and 102 (main window), menu 129 with the
// complete command table, and the fixed texts of the status bar and the about box.
#pragma once

#include "platform/control_table.h"
#include "platform/menu_table.h"

namespace korvane {

// Controls of dialog 102.
inline constexpr int kIdcHexView = 1004;
inline constexpr int kIdcTree = 1005;
inline constexpr int kIdcHeadingOffset = 1033;
inline constexpr int kIdcHeadingHex = 1034;
inline constexpr int kIdcHeadingAscii = 1035;

extern const DialogTemplate kDialogAbout;  // 100
extern const DialogTemplate kDialogMain;   // 102

// Commands of menu 129.
inline constexpr unsigned kCmdOpenFile = 32771;
inline constexpr unsigned kCmdExit = 32772;
inline constexpr unsigned kCmdAbout = 32773;
inline constexpr unsigned kCmdToolPe = 32774;
inline constexpr unsigned kCmdToolShellcode = 32775;
inline constexpr unsigned kCmdToolDecode = 32776;
inline constexpr unsigned kCmdEditCopy = 32781;
inline constexpr unsigned kCmdEditPaste = 32782;
inline constexpr unsigned kCmdViewOffset = 32783;
inline constexpr unsigned kCmdViewHex = 32784;
inline constexpr unsigned kCmdViewAscii = 32785;
inline constexpr unsigned kCmdEditCut = 32786;
inline constexpr unsigned kCmdEditClear = 32787;
inline constexpr unsigned kCmdEditSelectAll = 32788;
inline constexpr unsigned kCmdSave = 32789;
inline constexpr unsigned kCmdSaveAs = 32790;
inline constexpr unsigned kCmdToolPdfScan = 32791;
inline constexpr unsigned kCmdEditCopyYaraHex = 32792;
inline constexpr unsigned kCmdToolYara = 32793;
inline constexpr unsigned kCmdEditUndo = 32794;
inline constexpr unsigned kCmdEditRedo = 32795;
// The panels beside the hex view (View menu) and Ctrl+B's bookmark (Edit menu).
inline constexpr unsigned kCmdViewInspector = 32796;
inline constexpr unsigned kCmdViewStrings = 32797;
inline constexpr unsigned kCmdViewEntropy = 32798;
inline constexpr unsigned kCmdViewStats = 32799;
inline constexpr unsigned kCmdViewBookmarks = 32800;
inline constexpr unsigned kCmdEditAddBookmark = 32801;

extern const MenuTable kMenuMain;  // 129, every command in menu order

// Status bar: four panes, all with indicator 10001; widths of panes 0 to 2 in pixels.
inline constexpr unsigned kIndicatorPane = 10001;
inline constexpr int kPaneWidths[3] = {220, 450, 90};
inline constexpr char kPaneTitle[] = " PDF文件分析辅助工具 Korvane V1.0";
inline constexpr char kPaneVersionDate[] = " 版本日期: 2010-10-12";
inline constexpr char kPaneCredit[] = " Korvane 小组";

// About box texts. The contact address is kept here, in one place.
inline constexpr char kContactAddress[] = "korvane-team@example.org";
inline constexpr char kAboutCredit[] = "Korvane 小组编写，供恶意文档分析使用";
inline constexpr char kAboutContactLead[] = "有任何意见或建议，请联系:";

// The exit question, and the one that replaces it (and comes before another file is opened)
// while the hex view holds unsaved edits: Yes saves, No discards, Cancel stays.
inline constexpr char kExitQuestion[] = "确定要退出吗？";
inline constexpr char kSaveChangesQuestion[] = "文件已修改，是否保存修改？";
// Before a tool runs while the hex view holds unsaved edits: the tools read the file on disk.
inline constexpr char kToolUnsavedQuestion[] =
    "当前文件有未保存的修改，工具读取的是磁盘上的文件，看不到这些修改。仍要继续吗？";
// The window title's marks: unsaved edits, and a file opened read-only.
inline constexpr char kTitleModifiedMark[] = " *";
inline constexpr char kTitleReadOnlyMark[] = " [只读]";
// What the status bar says when the file under the view changes.
inline constexpr char kSourceShrunkNote[] = "文件已被其他程序截短，缺少的字节显示为 00；修改仍保留";
inline constexpr char kSourceVanishedNote[] = "文件已被删除或替换；修改仍保留，可以另存";
inline constexpr char kSourceReadErrorNote[] = "读取文件出错；修改仍保留";
// A save interrupted earlier, found when the file is opened again.
inline constexpr char kJournalRolledBack[] = "上次保存被中断，已用日志文件恢复原内容。";
inline constexpr char kJournalFailed[] = "发现上次中断的保存留下的日志文件，无法恢复: ";
inline constexpr char kNotice[] = "提示";
// Save finds the file changed by another program since it was loaded (Yes overwrites).
inline constexpr char kFileChangedQuestion[] = "文件载入后已被其他程序修改，仍要覆盖吗？";

}  // namespace korvane
