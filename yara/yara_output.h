// The texts a scan result is printed as: the yara command line's own lines, tab-separated rows
// and json rows. Paths are escaped (escape_field) in every form: a name from a sample may hold
// line breaks or terminal controls, which yara itself prints raw.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "yara/yara_scanner.h"

namespace korvane {

// A string's data as yara -s shows it: a hex string's bytes as "4D 5A 90" (the first 64, then
// " ..."), any other string's
// printable ASCII as itself and every other byte as \xHH (a backslash stays as it is, as yara
// prints it).
std::string yara_data_text(const YaraStringHit& hit);

// The matched bytes as upper-case hex digits without blanks ("4D5A9000").
std::string yara_data_hex(const YaraStringHit& hit);

// "RULE PATH\n", with `strings` followed by "0xOFFSET:$id: DATA\n" per hit.
std::string yara_text_lines(const std::string& path, const YaraRuleMatch& m, bool strings);

// Without `strings` one row per rule: path, rule, namespace, tags (comma-separated). With
// `strings` one row per hit, adding id, offset (0x...), length and the data in hex; a rule that
// matched without hits keeps its one row with these cells empty.
std::string yara_tsv_lines(const std::string& path, const YaraRuleMatch& m, bool strings);

// {"path", "rule", "namespace", "tags": [...], "meta": {...}, "strings": [{"id", "offset",
// "length", "data"}]}; texts from rule files are escaped like the path.
nlohmann::ordered_json yara_json_row(const std::string& path, const YaraRuleMatch& m);

}  // namespace korvane
