/*
 * Turns the text typed in the go-to field into a byte offset or an error, keeping no state.
 * parse_goto peels off blanks, then a sign, then a base mark, lets parse_digits read what is left,
 * and checks the result against the data's length last.
 */
#include "hexview/goto_offset.h"

#include "platform/hex_digits.h"

namespace korvane {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Digits in `base` only; false when there are none, another character
// follows, or the value passes 2^48 (the longest a view holds).
bool parse_digits(std::string_view s, int base, int64_t& value) {
    if (s.empty()) return false;
    value = 0;
    for (char c : s) {
        const int d = hex_digit_value(static_cast<unsigned char>(c));
        if (d < 0 || d >= base) return false;
        // The limit is checked after each digit, so value is at most 2^48 before the next one and
        // 2^48 * 16 + 15 fits in 64 bits however long the text is.
        value = value * base + d;
        if (value > (int64_t{1} << 48)) return false;
    }
    return true;
}

}  // namespace

GotoTarget parse_goto(std::string_view text, int64_t caret, int64_t length) {
    GotoTarget out;
    text = trim(text);
    if (text.empty()) {
        out.error = GotoError::empty;
        return out;
    }
    int sign = 0;
    if (text.front() == '+' || text.front() == '-') {
        sign = text.front() == '+' ? 1 : -1;
        // Trimmed again, so "+ 10" is accepted; a lone sign leaves no digits and ends as
        // bad_number.
        text = trim(text.substr(1));
    }
    int base = 16;
    if (!text.empty() && text.front() == '#') {
        base = 10;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    int64_t value = 0;
    if (!parse_digits(text, base, value)) {
        out.error = GotoError::bad_number;
        return out;
    }
    // With the caret at 32, "-#16" gives 16 and "+10" gives 48.
    const int64_t target = sign == 0 ? value : caret + sign * value;
    if (target < 0) {
        out.error = GotoError::before_start;
        return out;
    }
    if (target >= length) {
        out.error = GotoError::past_end;
        return out;
    }
    out.offset = target;
    return out;
}

}  // namespace korvane
