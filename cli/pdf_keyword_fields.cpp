/*
 * Turns keyword counts into headings, text cells and JSON values, all in kPdfKeywords order, so
 * that cells line up with their headings.
 */
#include "cli/pdf_keyword_fields.h"

std::vector<std::string> keyword_headings() {
    return std::vector<std::string>(korvane::kPdfKeywords.begin(), korvane::kPdfKeywords.end());
}

std::vector<std::string> keyword_cells(const korvane::PdfKeywordCounts& counts) {
    // Starts as empty strings, so an uncounted file still fills its columns and the row keeps its
    // width.
    std::vector<std::string> cells(korvane::kPdfKeywordCount);
    if (!counts.counted) return cells;
    for (std::size_t k = 0; k < korvane::kPdfKeywordCount; ++k) {
        cells[k] = korvane::format_keyword_cell(counts.count[k], counts.hexcode[k]);
    }
    return cells;
}

void add_keyword_values(nlohmann::ordered_json& row, const korvane::PdfKeywordCounts& counts) {
    for (std::size_t k = 0; k < korvane::kPdfKeywordCount; ++k) {
        if (!counts.counted) {
            // null keeps "not counted" apart from a real count of 0.
            row[korvane::kPdfKeywords[k]] = nullptr;
            continue;
        }
        nlohmann::ordered_json value = nlohmann::ordered_json::object();
        value["count"] = counts.count[k];
        value["hexcode"] = counts.hexcode[k];
        row[korvane::kPdfKeywords[k]] = std::move(value);
    }
}
