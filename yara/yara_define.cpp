/*
 * Turns one NAME=VALUE text into a typed external variable. The text is split, the name is
 * checked, and the value is then tried as a boolean, an integer, a dotted number and last a plain
 * string, so the first form that fits decides the type. The caller's object is written only on
 * success; a refused text leaves it as it was and sets the error.
 */
#include "yara/yara_define.h"

#include <charconv>
#include <system_error>

namespace korvane {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier(std::string_view name) {
    if (name.empty() || is_digit(name.front())) return false;
    for (char c : name) {
        const bool ok = is_digit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!ok) return false;
    }
    return true;
}

// -?DIGITS, or -?DIGITS.DIGITS when `dotted`.
bool is_number_text(std::string_view v, bool dotted) {
    std::size_t i = v.size() > 0 && v[0] == '-' ? 1 : 0;
    const std::size_t first = i;
    while (i < v.size() && is_digit(v[i])) ++i;
    // At least one digit must come first: "-" and ".5" fail here and end up as strings.
    if (i == first) return false;
    if (!dotted) return i == v.size();
    if (i == v.size() || v[i] != '.') return false;
    const std::size_t fraction = ++i;
    while (i < v.size() && is_digit(v[i])) ++i;
    // Digits are needed after the dot and nothing may follow them: "-1.5" passes, "1." and "1.2.3"
    // do not.
    return i > fraction && i == v.size();
}

}  // namespace

bool parse_yara_define(std::string_view text, YaraExternal& out, std::string& error) {
    // Only the first '=' splits: "a=b=c" gives a the value "b=c", and "a=" gives it an empty
    // string.
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) {
        error = "expected NAME=VALUE";
        return false;
    }
    const std::string_view name = text.substr(0, eq);
    const std::string_view value = text.substr(eq + 1);
    if (!is_identifier(name)) {
        error = "the name of an external variable must be an identifier (letters, digits, _)";
        return false;
    }
    YaraExternal e;
    e.name.assign(name);
    e.text.assign(value);
    if (value == "true" || value == "false") {
        e.type = YaraExternal::Type::boolean;
        e.boolean = value == "true";
    } else if (is_number_text(value, false)) {
        e.type = YaraExternal::Type::integer;
        // The characters were checked above, so what can still fail is the range:
        // 9223372036854775808 is refused, not kept as a string.
        const auto r = std::from_chars(value.data(), value.data() + value.size(), e.integer);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size()) {
            error = "the integer does not fit in 64 bits";
            return false;
        }
    } else if (is_number_text(value, true)) {
        e.type = YaraExternal::Type::floating;
        // from_chars, not strtod: the GUI runs under the user's locale, whose decimal point may
        // be a comma.
        std::from_chars(value.data(), value.data() + value.size(), e.floating);
    } else {
        e.type = YaraExternal::Type::string;
    }
    out = std::move(e);
    return true;
}

}  // namespace korvane
