// The YARA scan dialog's template (152) and the rows its result list shows: plain data beside
// the texts, built into a window by the dialog layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/control_table.h"
#include "yara/yara_scan.h"

namespace korvane {

inline constexpr int kIdcYaraRules = 1101;
inline constexpr int kIdcYaraRulesFile = 1102;
inline constexpr int kIdcYaraRulesFolder = 1103;
inline constexpr int kIdcYaraTargetOpen = 1104;
inline constexpr int kIdcYaraTargetFile = 1105;
inline constexpr int kIdcYaraTargetFolder = 1106;
inline constexpr int kIdcYaraTarget = 1107;
inline constexpr int kIdcYaraBrowse = 1108;
inline constexpr int kIdcYaraThreads = 1109;
inline constexpr int kIdcYaraScan = 1110;
inline constexpr int kIdcYaraProgress = 1111;
inline constexpr int kIdcYaraCancel = 1112;
inline constexpr int kIdcYaraList = 1113;

extern const DialogTemplate kDialogYara;  // 152

// Column widths of the result list, in pixels.
inline constexpr int kYaraColumnWidths[] = {240, 110, 90, 70, 80};

// One line of the result list: a string hit, or a rule that matched without one.
struct YaraListRow {
    std::string path;
    bool in_view = false;  // a hit in the open file's bytes, not in the file on disk
    std::string rule;
    std::string tags;  // comma-separated
    std::string string_id;
    bool has_offset = false;
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
};

// The rows of one file's result, in rule and hit order.
std::vector<YaraListRow> list_rows(const YaraFileResult& result, bool in_view);

// "0x1A2B" for a hit, empty for a rule row.
std::string offset_text(const YaraListRow& row);

}  // namespace korvane
