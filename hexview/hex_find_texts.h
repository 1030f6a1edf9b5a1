#pragma once
// The texts of the hex view's find and go-to bars and of `korvane-cli find`.

#include "hexview/byte_search.h"
#include "hexview/goto_offset.h"

namespace korvane {

inline constexpr char kFindLabel[] = "查找:";
inline constexpr char kFindKindHex[] = "十六进制";
inline constexpr char kFindKindText[] = "文本";
inline constexpr char kFindPrevious[] = "上一个";
inline constexpr char kFindNext[] = "下一个";
inline constexpr char kFindMatchCase[] = "区分大小写";
inline constexpr char kFindNotFound[] = "未找到";
inline constexpr char kFindWrappedToStart[] = "已到末尾，从头找到";
inline constexpr char kFindWrappedToEnd[] = "已到开头，从末尾找到";
inline constexpr char kFindSearching[] = "正在查找…";
// A match count: the number between the two parts; "more than" when the
// count stopped at its limit.
inline constexpr char kFindCountBefore[] = "共 ";
inline constexpr char kFindCountAfter[] = " 处";
inline constexpr char kFindCountMoreBefore[] = "超过 ";

inline constexpr char kGotoLabel[] = "转到:";

inline const char* pattern_error_text(PatternError e) {
    switch (e) {
    case PatternError::empty: return "请输入要查找的内容";
    case PatternError::odd_digit: return "十六进制数字须成对输入";
    case PatternError::bad_char: return "无效的十六进制字符";
    case PatternError::none: break;
    }
    return "";
}

inline const char* goto_error_text(GotoError e) {
    switch (e) {
    case GotoError::empty: return "请输入偏移";
    case GotoError::bad_number: return "无效的偏移";
    case GotoError::before_start: return "偏移小于 0";
    case GotoError::past_end: return "偏移超出数据末尾";
    case GotoError::none: break;
    }
    return "";
}

}  // namespace korvane
