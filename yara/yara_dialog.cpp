/*
 * Holds the scan dialog's layout as constant data and flattens nested scan results into rows for
 * its list. list_rows makes a self-contained row of each string hit, or of a rule without hits,
 * and offset_text turns a row's offset into text. The has_offset flag ties the two together: it
 * tells a hit at offset 0, shown as "0x0", from a rule row, whose offset cell is empty.
 */
#include "yara/yara_dialog.h"

#include <cstdio>

#include "yara/yara_texts.h"

namespace korvane {
namespace {

using T = ControlType;
namespace s = style;

// The four numbers are x, y, width and height inside the 420 by 294 dialog. The list ends at 121 +
// 163 = 284, within its group box, which ends at 110 + 180 = 290; moving one means checking the
// other.
constexpr ControlTemplate kControls[] = {
    {T::group_box, kStaticId, kYaraGroupRules, 2, 2, 416, 34, 0},
    {T::static_text, kStaticId, kYaraRulesLabel, 10, 17, 40, 8, 0},
    {T::edit, kIdcYaraRules, "", 52, 15, 250, 14, s::tab_stop},
    {T::push_button, kIdcYaraRulesFile, kYaraRulesFileButton, 308, 14, 48, 14, s::tab_stop},
    {T::push_button, kIdcYaraRulesFolder, kYaraRulesFolderButton, 362, 14, 48, 14, s::tab_stop},
    {T::group_box, kStaticId, kYaraGroupTarget, 2, 38, 416, 50, 0},
    {T::radio_button, kIdcYaraTargetOpen, kYaraTargetOpenFile, 10, 50, 52, 10, s::group},
    {T::radio_button, kIdcYaraTargetFile, kYaraTargetFile, 66, 50, 40, 10, 0},
    {T::radio_button, kIdcYaraTargetFolder, kYaraTargetFolder, 110, 50, 48, 10, 0},
    {T::static_text, kStaticId, kYaraThreadsLabel, 308, 51, 30, 8, 0},
    {T::edit, kIdcYaraThreads, "", 340, 49, 30, 12, s::tab_stop},
    {T::edit, kIdcYaraTarget, "", 10, 68, 292, 14, s::tab_stop},
    {T::push_button, kIdcYaraBrowse, kYaraBrowseButton, 308, 67, 48, 14, s::tab_stop},
    {T::static_text, kIdcYaraProgress, "", 8, 95, 290, 8, 0},
    {T::push_button, kIdcYaraScan, kYaraScanButton, 308, 92, 48, 14, s::tab_stop},
    {T::push_button, kIdcYaraCancel, kYaraCancelButton, 362, 92, 48, 14, s::tab_stop | s::disabled},
    {T::group_box, kStaticId, kYaraGroupResults, 2, 110, 416, 180, 0},
    {T::list_view, kIdcYaraList, "", 8, 121, 404, 163, s::border},
};

}  // namespace

const DialogTemplate kDialogYara{
    152, kYaraCaption, "宋体", 9, 420, 294, s::system_menu | s::minimize_box, kControls};

std::vector<YaraListRow> list_rows(const YaraFileResult& result, bool in_view) {
    std::vector<YaraListRow> rows;
    for (const YaraRuleMatch& m : result.matches) {
        // Holds what all rows of this rule share; every hit starts from a copy.
        YaraListRow base;
        base.path = result.path;
        base.in_view = in_view;
        base.rule = m.rule;
        for (const std::string& t : m.tags) base.tags += (base.tags.empty() ? "" : ",") + t;
        if (m.strings.empty()) {
            // string_id stays empty and has_offset false, which marks a rule row.
            rows.push_back(base);
            continue;
        }
        for (const YaraStringHit& h : m.strings) {
            YaraListRow row = base;
            row.string_id = h.id;
            row.has_offset = true;
            row.offset = h.offset;
            row.length = h.length;
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string offset_text(const YaraListRow& row) {
    if (!row.has_offset) return std::string();
    // "0x", at most 16 digits and the final null take 19 bytes.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(row.offset));
    return text;
}

}  // namespace korvane
