/*
 * Builds single output rows as TSV, CSV or JSON text. The TSV form joins fields as they are and
 * relies on the caller's escaping, while CSV and JSON do their own quoting.
 */
#include "cli/row_format.h"

namespace korvane {

namespace {

bool looks_like_formula(const std::string& s) {
    if (s.empty()) return false;
    switch (s[0]) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return true;
    default: return false;
    }
}

std::string json_text(const nlohmann::ordered_json& value) {
    // The fields are valid UTF-8 already; a stray byte would be replaced, never thrown over.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string tsv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '\t';
        line += fields[i];
    }
    line += '\n';
    return line;
}

std::string csv_field(const std::string& field) {
    // The apostrophe goes in before the quoting test, so it ends up inside the quotes: =A1,B1
    // becomes "'=A1,B1", while =A1 becomes '=A1 without quotes.
    const std::string s = looks_like_formula(field) ? "'" + field : field;
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

std::string csv_line(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        line += csv_field(fields[i]);
    }
    line += "\r\n";
    return line;
}

// Assembled by hand to get a space after each comma and colon on a single line; an empty object
// gives {}.
std::string json_row(const nlohmann::ordered_json& row) {
    std::string out = "{";
    bool first = true;
    for (const auto& item : row.items()) {
        if (!first) out += ", ";
        first = false;
        out += json_text(item.key());
        out += ": ";
        out += json_text(item.value());
    }
    return out + '}';
}

}  // namespace korvane
