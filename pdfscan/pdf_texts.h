// The PDF scanner's user-facing texts, shared by its dialog and its command-line commands.
#pragma once

#include <cstddef>

namespace korvane {

// Column headings of the result list, in the list's order; the command line adds kPdfPathHeading.
inline constexpr std::size_t kPdfColumnCount = 7;
inline constexpr const char* kPdfColumnHeadings[kPdfColumnCount] = {
    "FileName", "Version", "Object", "Stream", "Size", "JavaScript", "检测结果"};
inline constexpr const char* kPdfPathHeading = "Path";

// The table over the decoded streams: the command line's headings ("decoded /JS", json key
// "decoded"), the count of streams counted raw because they could not be decoded, and of those
// stopped at the size bound (decompression bombs).
inline constexpr const char* kDecodedHeadingPrefix = "decoded ";
inline constexpr const char* kDecodedKey = "decoded";
inline constexpr const char* kDecodeFailedHeading = "decode failed";
inline constexpr const char* kDecodeFailedKey = "decode_failed";
inline constexpr const char* kDecodeBombsHeading = "decode bombs";
inline constexpr const char* kDecodeBombsKey = "decode_bombs";
// The dialog's column headings for the same, before each keyword ("解码 /JS"), and its tooltip
// lines.
inline constexpr const char* kDecodedColumnPrefix = "解码 ";
inline constexpr const char* kDecodeFailedColumn = "解码失败";
inline constexpr const char* kDecodeBombsColumn = "解压炸弹";
inline constexpr const char* kDecodedTooltipTitle = "解码后:";

// The dialog's header menu and the row's action that lists its scripts.
inline constexpr const char* kShowColumnsMenu = "显示列";
inline constexpr const char* kShowScriptsAction = "列出JavaScript脚本...";
inline constexpr const char* kScriptsCaption = "JavaScript脚本";
inline constexpr const char* kNoScriptsText = "没有找到JavaScript脚本";
// Shown in the scripts window while its file is being read.
inline constexpr const char* kReadingScriptsText = "正在读取...";

// pdfjs: the headings of its listing (English, like the keyword headings).
inline constexpr const char* kScriptHeadingFormat = "--- JavaScript %zu of %zu: object %u";
inline constexpr const char* kScriptInObjectStream = " (in object stream %u)";
inline constexpr const char* kScriptFromString = "/JS string";
inline constexpr const char* kScriptFromStream = "/JS stream %u";
inline constexpr const char* kScriptStreamUndecoded = " (could not be decoded: raw bytes)";
inline constexpr const char* kScriptReferencedBy = "referenced by:";
inline constexpr const char* kScriptMoreReferences = "; and %zu more";
inline constexpr const char* kScriptUnreferenced = "referenced by: nothing found";
inline constexpr const char* kScriptEnd = "--- end of JavaScript %zu";
inline constexpr const char* kScriptFileHeading = "=== %s: %zu JavaScript";
// Said after a file's scripts when its objects were not all read, with why (one of the three
// reasons): the scripts beyond that point are not listed. pdfjs --format json gives the reason's
// key under kScriptsCutKey, or null.
inline constexpr const char* kScriptsCutFormat = "=== 读取提前停止 (%s): 此后的JavaScript没有列出";
inline constexpr const char* kCutValuesBudget = "解析值的预算已用完";
inline constexpr const char* kCutObjectLimit = "对象数已达上限";
inline constexpr const char* kCutTimeLimit = "读取超时";
inline constexpr const char* kScriptsCutKey = "cut";
inline constexpr const char* kCutValuesBudgetKey = "values_budget";
inline constexpr const char* kCutObjectLimitKey = "object_limit";
inline constexpr const char* kCutTimeLimitKey = "time_limit";

// Verdicts and the version text the check writes.
inline constexpr const char* kVerdictNormal = "正常";
inline constexpr const char* kVerdictSuspicious = "可疑文件";
inline constexpr const char* kVerdictBadSignature = "PDF文件标识错";
inline constexpr const char* kVersionUnknown = "版本未知";

// Messages, with the caption of their box in the dialog.
inline constexpr const char* kPdfNoticeCaption = "提示";
inline constexpr const char* kChooseFolderText = "选择文件夹!";
inline constexpr const char* kWrongFolderText = "请选择正确文件夹!";
inline constexpr const char* kSystemErrorCaption = "系统错误";
inline constexpr const char* kFileMissingText = "文件不存在！";
inline constexpr const char* kFolderUnreadableText = "无法读取文件夹!";
inline constexpr const char* kFileUnreadableText = "打开文件出错!";
inline constexpr const char* kNotRegularFileText =
    "不是普通文件!";  // a FIFO, socket, device or folder
// After a scan in which folders could not be read, once: their number and the first of them
// (caption kPdfNoticeCaption).
inline constexpr const char* kUnreadableFoldersFormat = "%d 个文件夹无法读取, 第一个: %s";
inline constexpr const char* kBrowseFolderPrompt = "选择目标目录：";

// The scanner dialog (150): its caption and the texts of its controls.
inline constexpr const char* kPdfScanCaption = "PDF分析工具";
inline constexpr const char* kGroupScanFolder = "检测文件夹";
inline constexpr const char* kScanFolderLabel = "选择目录:";
inline constexpr const char* kPdfBrowseButton = "浏览...";
inline constexpr const char* kScanButton = "检测";
inline constexpr const char* kGroupScanResults = "检测结果";
// Stops a running scan, keeping the rows found so far; beside it the running count of PDF files
// checked and folders listed.
inline constexpr const char* kStopButton = "停止";
inline constexpr const char* kScanProgressFormat = "已检查 %1 个PDF文件, %2 个文件夹";

}  // namespace korvane
