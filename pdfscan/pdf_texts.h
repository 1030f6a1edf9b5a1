// The PDF scanner's user-facing texts, shared by its dialog and its command-line commands.
#pragma once

#include <cstddef>

namespace korvane {

// Column headings of the result list, in the list's order; the command line adds kPdfPathHeading.
inline constexpr std::size_t kPdfColumnCount = 7;
inline constexpr const char* kPdfColumnHeadings[kPdfColumnCount] = {
    "FileName", "Version", "Object", "Stream", "Size", "JavaScript", "检测结果"};
inline constexpr const char* kPdfPathHeading = "Path";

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
