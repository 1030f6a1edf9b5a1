#pragma once
// The keyword table's columns in the command line's output: twenty after a row's other fields,
// headed by the keyword texts.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdfscan/pdf_keywords.h"

// The twenty headings, e.g. "obj" and "/JavaScript".
std::vector<std::string> keyword_headings();

// One cell a keyword: "N" or "N(M)"; all empty for a file that was not counted.
std::vector<std::string> keyword_cells(const korvane::PdfKeywordCounts& counts);

// Adds one key a keyword to `row`: {"count": N, "hexcode": M}, or null when not counted.
void add_keyword_values(nlohmann::ordered_json& row, const korvane::PdfKeywordCounts& counts);
