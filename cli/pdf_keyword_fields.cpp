/*
 * Turns one PDF's keyword counts into table cells and JSON values, with kPdfKeywords fixing the
 * order of headings, cells and keys alike. A file that was not counted gets empty cells or nulls
 * instead of zeros, so it cannot be mistaken for one without keywords. The decoded variants do the
 * same for the decoded streams and put the two stream numbers last.
 */
#include "cli/pdf_keyword_fields.h"

#include "pdfscan/pdf_texts.h"

std::vector<std::string> keyword_headings() {
    return std::vector<std::string>(korvane::kPdfKeywords.begin(), korvane::kPdfKeywords.end());
}

std::vector<std::string> keyword_cells(const korvane::PdfKeywordCounts& counts) {
    std::vector<std::string> cells(korvane::kPdfKeywordCount);
    // The cells already exist, all empty, so the row keeps its width under the headings.
    if (!counts.counted) return cells;
    for (std::size_t k = 0; k < korvane::kPdfKeywordCount; ++k) {
        cells[k] = korvane::format_keyword_cell(counts.count[k], counts.hexcode[k]);
    }
    return cells;
}

void add_keyword_values(nlohmann::ordered_json& row, const korvane::PdfKeywordCounts& counts) {
    for (std::size_t k = 0; k < korvane::kPdfKeywordCount; ++k) {
        if (!counts.counted) {
            // The key is written even without a count, so row objects keep the same keys.
            row[korvane::kPdfKeywords[k]] = nullptr;
            continue;
        }
        nlohmann::ordered_json value = nlohmann::ordered_json::object();
        value["count"] = counts.count[k];
        value["hexcode"] = counts.hexcode[k];
        row[korvane::kPdfKeywords[k]] = std::move(value);
    }
}

std::vector<std::string> decoded_headings() {
    std::vector<std::string> h;
    for (const char* k : korvane::kPdfKeywords)
        h.push_back(korvane::kDecodedHeadingPrefix + std::string(k));
    // decoded_cells pushes its two stream numbers in this order; change both together.
    h.push_back(korvane::kDecodeFailedHeading);
    h.push_back(korvane::kDecodeBombsHeading);
    return h;
}

std::vector<std::string> decoded_cells(const korvane::PdfDecodedKeywords& decoded) {
    std::vector<std::string> cells = keyword_cells(decoded.counts);
    cells.push_back(decoded.counts.counted ? std::to_string(decoded.streams_failed) : "");
    cells.push_back(decoded.counts.counted ? std::to_string(decoded.streams_bombed) : "");
    return cells;
}

void add_decoded_values(nlohmann::ordered_json& row, const korvane::PdfDecodedKeywords& decoded) {
    if (!decoded.counts.counted) {
        row[korvane::kDecodedKey] = nullptr;
        row[korvane::kDecodeFailedKey] = nullptr;
        row[korvane::kDecodeBombsKey] = nullptr;
        return;
    }
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (std::size_t k = 0; k < korvane::kPdfKeywordCount; ++k) {
        // A plain number, unlike in add_keyword_values: the hexcode count appears only in
        // decoded_cells.
        counts[korvane::kPdfKeywords[k]] = decoded.counts.count[k];
    }
    row[korvane::kDecodedKey] = std::move(counts);
    row[korvane::kDecodeFailedKey] = decoded.streams_failed;
    row[korvane::kDecodeBombsKey] = decoded.streams_bombed;
}
