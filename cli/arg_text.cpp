#include "cli/arg_text.h"

#include "hexview/hex_find_texts.h"
#include "platform/hex_digits.h"
#include "platform/text_escape.h"

namespace korvane {

namespace {

// The one reading of a --hex text; PatternError::none with the bytes in `out`, or the error
// with its message in `error`.
PatternError read_hex(const std::string& text, SearchPattern& out, std::string& error) {
    ParsedPattern parsed = parse_hex_pattern(text);
    if (parsed.error == PatternError::empty) {
        error = std::string(pattern_error_text(parsed.error)) + " (--hex)";
    } else if (parsed.error != PatternError::none) {
        error = std::string(pattern_error_text(parsed.error)) + " (--hex \"" + escape_text(text) +
                "\", character " + std::to_string(parsed.error_at + 1) + ")";
    } else {
        out = std::move(parsed.pattern);
    }
    return parsed.error;
}

}  // namespace

bool parse_hex_pattern_arg(const std::string& text, SearchPattern& out, std::string& error) {
    return read_hex(text, out, error) == PatternError::none;
}

bool parse_hex(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
    SearchPattern pattern;
    std::string why;
    const PatternError e = read_hex(text, pattern, why);
    if (e == PatternError::empty) return true;  // no bytes: a valid empty input
    if (e != PatternError::none) {
        error = why;
        return false;
    }
    for (std::size_t i = 0; i < pattern.bytes.size(); ++i) {
        if (!pattern.fixed[i]) {
            error = "?? (any byte) is for find only (--hex \"" + escape_text(text) + "\")";
            return false;
        }
    }
    out.insert(out.end(), pattern.bytes.begin(), pattern.bytes.end());
    return true;
}

bool parse_number(const std::string& text, uint64_t& value) {
    if (text.empty()) return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    value = 0;
    for (size_t i = hex ? 2 : 0; i < text.size(); ++i) {
        const int d = hex ? hex_digit_value(static_cast<unsigned char>(text[i]))
                          : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0) return false;
        if (value > (UINT64_MAX - static_cast<uint64_t>(d)) / (hex ? 16 : 10)) return false;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    }
    return true;
}

bool parse_limit(const std::string& text, uint64_t& limit, std::string& error) {
    if (parse_number(text, limit)) return true;
    error = "--limit: not a number (decimal or 0x hex): " + escape_text(text);
    return false;
}

}  // namespace korvane
