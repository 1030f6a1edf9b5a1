#pragma once
// The keyword table's columns in the command line's output: twenty after a row's other fields,
// headed by the keyword texts; with --decoded twenty more for the decoded streams, and the
// numbers of streams that could not be decoded or hit the size bound.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdfscan/pdf_decoded_keywords.h"
#include "pdfscan/pdf_keywords.h"

// The twenty headings, e.g. "obj" and "/JavaScript".
std::vector<std::string> keyword_headings();

// One cell a keyword: "N" or "N(M)"; all empty for a file that was not counted.
std::vector<std::string> keyword_cells(const korvane::PdfKeywordCounts& counts);

// Adds one key a keyword to `row`: {"count": N, "hexcode": M}, or null when not counted.
void add_keyword_values(nlohmann::ordered_json& row, const korvane::PdfKeywordCounts& counts);

// "decoded obj" ... "decoded /XFA", "decode failed", "decode bombs".
std::vector<std::string> decoded_headings();

// The cells under decoded_headings(): keyword cells as above, then the two stream counts; all
// empty for a file that was not counted.
std::vector<std::string> decoded_cells(const korvane::PdfDecodedKeywords& decoded);

// Adds "decoded": {keyword: N}, "decode_failed": N and "decode_bombs": N (all null when the file
// was not counted).
void add_decoded_values(nlohmann::ordered_json& row, const korvane::PdfDecodedKeywords& decoded);
