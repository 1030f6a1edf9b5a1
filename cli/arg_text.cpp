#include "cli/arg_text.h"

#include "platform/hex_digits.h"

namespace korvane {

namespace {

int hex_digit(char c) {
    return hex_digit_value(static_cast<unsigned char>(c));
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

bool parse_hex(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
    for (size_t i = 0; i < text.size();) {
        if (is_blank(text[i])) {
            ++i;
            continue;
        }
        const int high = hex_digit(text[i]);
        const int low = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
        if (high < 0 || low < 0) {
            error = "bad hex byte at character " + std::to_string(i + 1) +
                    " of --hex (expected pairs of hex digits, e.g. \"55 8B EC\")";
            return false;
        }
        out.push_back(static_cast<uint8_t>(high << 4 | low));
        i += 2;
    }
    return true;
}

bool parse_number(const std::string& text, uint64_t& value) {
    if (text.empty()) return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    value = 0;
    for (size_t i = hex ? 2 : 0; i < text.size(); ++i) {
        const int d =
            hex ? hex_digit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0) return false;
        if (value > (UINT64_MAX - static_cast<uint64_t>(d)) / (hex ? 16 : 10)) return false;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    }
    return true;
}

}  // namespace korvane
