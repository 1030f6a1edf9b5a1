/*
 * Supplies fixed Chinese captions, column headings and messages as compile-time character arrays,
 * with no logic of its own. Being inline constexpr, they can be included from several source files
 * without clashing at link time, and they need no start-up code. Some are whole labels, while
 * others are fragments or templates completed with a number or a reason.
 */
#pragma once
// The texts of the panels beside the hex view: data inspector, strings, entropy strip, byte
// statistics and bookmarks.

#include <string_view>

namespace korvane {

inline constexpr char kInspectorTitle[] = "数据检查器";
inline constexpr char kStringsTitle[] = "字符串";
inline constexpr char kStatsTitle[] = "字节统计";
inline constexpr char kBookmarksTitle[] = "书签";

inline constexpr char kInspectorFieldColumn[] = "类型";
inline constexpr char kInspectorValueColumn[] = "值";
inline constexpr char kInspectorNoData[] = "光标处没有数据";
inline constexpr char kInspectorX86_32[] = "x86 指令 (32位)";
inline constexpr char kInspectorX86_64[] = "x86 指令 (64位)";

inline constexpr char kStringsMinimum[] = "最短:";
inline constexpr char kStringsFilter[] = "过滤:";
inline constexpr char kStringsAscii[] = "ASCII";
inline constexpr char kStringsUtf16[] = "UTF-16LE";
inline constexpr char kStringsBoth[] = "全部";
inline constexpr char kStringsOffsetColumn[] = "偏移";
inline constexpr char kStringsEncodingColumn[] = "编码";
inline constexpr char kStringsTextColumn[] = "字符串";
inline constexpr char kStringsWorking[] = "正在查找字符串…";
// The spaces inside this text and the next one set the number apart from the words: a count of 12
// between them reads "共 12 个".
inline constexpr char kStringsCountBefore[] = "共 ";
inline constexpr char kStringsCountAfter[] = " 个";
// %1 holds the place of the number of strings listed, so a rewording has to keep it.
inline constexpr char kStringsCapped[] = "（只列出前 %1 个）";

inline constexpr char kStatsSelection[] = "选区";
inline constexpr char kStatsWholeFile[] = "整个文件";
inline constexpr char kStatsBytes[] = "字节数";
// The unit is bits per byte, so values run from 0 (one byte value throughout) to 8 (all 256
// equally frequent).
inline constexpr char kStatsEntropy[] = "熵 (位/字节)";
inline constexpr char kStatsWorking[] = "正在计算…";

inline constexpr char kBookmarkAdd[] = "添加书签";
inline constexpr char kBookmarkNamePrompt[] = "书签名称:";
inline constexpr char kBookmarkNameColumn[] = "名称";
inline constexpr char kBookmarkOffsetColumn[] = "偏移";
inline constexpr char kBookmarkLengthColumn[] = "长度";
inline constexpr char kBookmarkNeedsFile[] = "请先打开文件!";
inline constexpr char kBookmarkStoreFailed[] = "书签无法保存: %1";

// The digest names as every tool writes them.
inline constexpr std::string_view kDigestNames[] = {"MD5", "SHA-1", "SHA-256", "CRC32"};

}  // namespace korvane
