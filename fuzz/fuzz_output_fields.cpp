// Hostile names and file bytes through the command line's escaping and its three row formats:
// the escaped field is valid UTF-8 without any control, separator or bidirectional character,
// the csv cell never begins a formula, and the json row is valid JSON that reads back as the
// field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/row_format.h"
#include "platform/text_escape.h"

namespace {

bool forbidden_at(const std::string& s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    if (b(0) < 0x20 || b(0) == 0x7F) return true;
    if (b(0) == 0xC2 && i + 1 < s.size() && b(1) <= 0x9F) return true;
    if (i + 2 >= s.size()) return false;
    if (b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return true;
    if (b(0) == 0xE2 && b(1) == 0x80 &&
        (b(2) == 0x8E || b(2) == 0x8F || (b(2) >= 0xA8 && b(2) <= 0xAE)))
        return true;
    return b(0) == 0xE2 && b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string field = korvane::escape_field(text);
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (forbidden_at(field, i)) std::abort();
        if (field[i] == '\\' && field.compare(i, 2, "\\x") != 0)
            std::abort();  // every backslash escapes
    }
    const std::string cell = korvane::csv_field(field);
    const std::size_t start = cell.size() > 0 && cell[0] == '"' ? 1 : 0;
    if (cell.size() > start &&
        std::string_view("=+-@\t\r").find(cell[start]) != std::string_view::npos)
        std::abort();

    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    row["FileName"] = field;
    const std::string line = korvane::json_row(row);
    const nlohmann::json back = nlohmann::json::parse(line, nullptr, false);
    if (back.is_discarded() || back.at("FileName").get<std::string>() != field) std::abort();
    if (line.find('\n') != std::string::npos) std::abort();
    return 0;
}
