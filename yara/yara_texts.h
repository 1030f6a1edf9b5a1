// The YARA scan's user-facing texts, shared by its dialog and its command-line command.
#pragma once

#include <cstddef>

namespace korvane {

// The dialog: caption, group boxes, labels and buttons.
inline constexpr const char* kYaraCaption = "YARA规则扫描";
inline constexpr const char* kYaraGroupRules = "规则";
inline constexpr const char* kYaraRulesLabel = "规则文件:";
inline constexpr const char* kYaraRulesFileButton = "文件...";
inline constexpr const char* kYaraRulesFolderButton = "目录...";
inline constexpr const char* kYaraGroupTarget = "扫描目标";
inline constexpr const char* kYaraTargetOpenFile = "当前文件";
inline constexpr const char* kYaraTargetFile = "文件";
inline constexpr const char* kYaraTargetFolder = "文件夹";
inline constexpr const char* kYaraBrowseButton = "浏览...";
inline constexpr const char* kYaraThreadsLabel = "线程数:";
inline constexpr const char* kYaraScanButton = "扫描";
inline constexpr const char* kYaraCancelButton = "取消";
inline constexpr const char* kYaraGroupResults = "扫描结果";
// The progress line: files scanned, files that matched.
inline constexpr const char* kYaraProgressFormat = "已扫描 %llu 个文件, %llu 个文件匹配";
inline constexpr const char* kYaraCancelledSuffix = " (已取消)";

// Columns of the result list.
inline constexpr std::size_t kYaraColumnCount = 5;
inline constexpr const char* kYaraColumnHeadings[kYaraColumnCount] = {"文件", "规则", "标签",
                                                                      "字符串", "偏移"};

// Messages, with the caption of their box in the dialog.
inline constexpr const char* kYaraNoticeCaption = "提示";
inline constexpr const char* kYaraChooseRulesText = "请选择规则文件!";
inline constexpr const char* kYaraChooseTargetText = "请选择扫描目标!";
inline constexpr const char* kYaraNoOpenFileText = "没有打开的文件!";
inline constexpr const char* kYaraCompileErrorCaption = "规则编译出错";
inline constexpr const char* kYaraChooseRulesPrompt = "选择规则文件";
inline constexpr const char* kYaraChooseRulesFolderPrompt = "选择规则目录：";
inline constexpr const char* kYaraChooseTargetPrompt = "选择目标目录：";

// What a scan could not do, each said with the path concerned.
inline constexpr const char* kYaraFolderUnreadableText = "无法读取文件夹!";
inline constexpr const char* kYaraFileUnreadableText = "打开文件出错!";
inline constexpr const char* kYaraNotRegularFileText = "不是普通文件!";
inline constexpr const char* kYaraTimeoutText = "扫描超时!";
inline constexpr const char* kYaraScanErrorText = "扫描出错!";
inline constexpr const char* kYaraTooManyMatchesText = "匹配过多, 部分结果未列出!";
inline constexpr const char* kYaraNoRuleFilesText = "目录中没有规则文件!";

}  // namespace korvane
