#pragma once
// One output row in the command line's three formats. The fields are already escaped
// (escape_field): they hold valid UTF-8 without control characters.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvane {

// Fields joined by tabs, ending in "\n".
std::string tsv_line(const std::vector<std::string>& fields);

// RFC 4180: a field holding a comma, quote, CR or LF is quoted, quotes doubled; the record ends
// in CRLF. A field that a spreadsheet would take for a formula (one beginning with "=", "+",
// "-", "@", a tab or a CR; file names in malware folders are hostile) gets a leading "'".
std::string csv_line(const std::vector<std::string>& fields);
std::string csv_field(const std::string& field);

// One row object on one line, keys in the given order: {"key": value, "key": value}. Keys and
// values are written by the JSON library.
std::string json_row(const nlohmann::ordered_json& row);

}  // namespace korvane
