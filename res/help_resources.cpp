/*
 * Holds the constant tables for the main menu's shortcuts and tips and for the manual's window and
 * text. The arrays are private to the unnamed namespace, and the three objects at the end hand
 * them out, so a row added to an array needs no count changed elsewhere.
 */
#include "res/help_resources.h"

#include "res/main_resources.h"

namespace korvane {
namespace {

using T = ControlType;
namespace s = style;

constexpr char kTipPe[] =
    "PE查看器：显示32位Windows可执行文件的文件头、节表、导入表和导出表，并从入口点反汇编";
constexpr char kTipShellcode[] =
    "Shellcode工具：把原始x86机器码文件反汇编成列表，或导出为C语言字节数组";
constexpr char kTipDecode[] =
    "异或解码工具：用固定的或逐字节递增、递减的异或操作数解码整个文件，结果写在原文件旁";
constexpr char kTipPdfScan[] = "PDF扫描器：检查一个文件夹树下的每个PDF文件，列出各项计数和检测结果";

// Rows follow the order of the main menu; undo, redo, the bookmark command and the panel commands
// have none. An empty second value means no shortcut. The fourth value is true for copy, paste,
// cut and clear, and the other rows leave it to its default.
constexpr MenuExtra kExtras[] = {
    {kCmdOpenFile, "Ctrl+O", "打开文件，在十六进制视图中显示"},
    {kCmdSave, "Ctrl+S", "把十六进制视图中的数据写回当前文件"},
    {kCmdSaveAs, "Ctrl+Shift+S", "把十六进制视图中的数据写入另一个文件"},
    {kCmdExit, "Ctrl+Q", "退出程序"},
    {kCmdEditCopy, "Ctrl+C", "复制选中的字节", true},
    {kCmdEditPaste, "Ctrl+V", "在光标处粘贴", true},
    {kCmdEditCut, "Ctrl+X", "剪切选中的字节", true},
    {kCmdEditClear, "Del", "删除选中的字节", true},
    {kCmdEditSelectAll, "", "选择全部字节"},
    {kCmdEditCopyYaraHex, "", "把选中的字节复制为YARA规则中的十六进制串"},
    {kCmdFind, "Ctrl+F", "查找十六进制字节或文本"},
    {kCmdGoto, "Ctrl+G", "转到一个偏移"},
    {kCmdViewOffset, "", "显示或隐藏偏移列"},
    {kCmdViewHex, "", "显示或隐藏十六进制列"},
    {kCmdViewAscii, "", "显示或隐藏字符列"},
    {kCmdToolPe, "", kTipPe},
    {kCmdToolShellcode, "", kTipShellcode},
    {kCmdToolDecode, "", kTipDecode},
    {kCmdToolPdfScan, "", kTipPdfScan},
    {kCmdToolYara, "", "YARA扫描：用YARA规则扫描当前文件、一个文件或一个文件夹树，列出匹配的规则"},
    {kCmdManual, "F1", "各工具的用途、十六进制视图的按键、PDF扫描结果的含义"},
    {kCmdAbout, "", "程序的版本和联系方式"},
};

// Neighbouring literals without a comma join into one paragraph, so a dropped comma silently
// merges two. Qt finds translations by source text: a paragraph reworded here shows untranslated
// until the translation has the same wording.
constexpr const char* kManual[] = {
    "Korvane 使用说明",
    "",
    "【工具菜单】",
    "Ostrel — PE查看器：显示32位Windows可执行文件的文件头、节表、导入表和导出表；Load之后“反汇编”"
    "显示从入口点开始的代码。",
    "Dislet — "
    "Shellcode工具：把原始x86机器码文件反汇编成从00401000开始的列表，或导出为C语言字节数组。",
    "DeCode — "
    "异或解码工具：用1、2或4字节的固定操作数，或每个字节后加一、减一的1字节操作数解码整个文件，"
    "结果写在原文件旁边，文件名后加“_decode”。",
    "Korvane — PDF扫描器：检查一个文件夹树下扩展名为pdf的每个文件，每个文件列出一行。",
    "YARA — 用YARA规则扫描当前文件、一个文件或一个文件夹树，列出匹配的规则。",
    "打开的文件会作为各工具的输入文件。",
    "",
    "【十六进制视图的按键】",
    "方向键、Home、End、PageUp、PageDown：移动光标；Ctrl+Home、Ctrl+"
    "End：到开头、末尾；加Shift：选择。",
    "Tab：在十六进制列和字符列之间切换。",
    "十六进制列中键入0-9、A-F改写数字；字符列中键入字符改写字节。",
    "Insert：在光标处插入一个零字节（有选择时插入同样长度）；Delete：删除；Backspace：删除光标前的"
    "字节。",
    "Ctrl+C、Ctrl+X、Ctrl+V：复制、剪切、粘贴；Ctrl+Z：撤销；Ctrl+F：查找；Ctrl+"
    "G：转到偏移；Esc：关闭查找栏。",
    "",
    "【PDF扫描结果】",
    "FileName：文件名；Version：%PDF后的版本；Object：endobj的个数；Stream：endstream的个数；"
    "Size：交叉引用表中使用中的条目数（没有时为/"
    "Info后的数字）；JavaScript：最后一个“JavaScript”的偏移。",
    "检测结果“正常”：每个obj都有endobj，没有“JavaScript”，并且有交叉引用条目（或没有对象）。",
    "检测结果“可疑文件”：以上条件有一条不满足。这只是按字节特征的初步判断，不能代替分析。",
    "检测结果“PDF文件标识错”：文件不以“%PDF”开头，其他列为空。",
};

// The text ends at 4 + 392 = 396 across and 4 + 236 = 240 down; the button ends at 396 and 258. In
// a window of 400 by 262 both keep a margin of 4.
constexpr ControlTemplate kManualControls[] = {
    {T::edit, kIdcManualText, "", 4, 4, 392, 236, s::multi_line | s::read_only | s::vscroll},
    {T::default_push_button, kIdOk, "确定", 346, 244, 50, 14, s::tab_stop},
};

}  // namespace

const std::span<const MenuExtra> kMainMenuExtras{kExtras};
const DialogTemplate kDialogManual{0,   kManualCaption, "宋体",         9, 400,
                                   262, s::system_menu, kManualControls};
const std::span<const char* const> kManualLines{kManual};

}  // namespace korvane
