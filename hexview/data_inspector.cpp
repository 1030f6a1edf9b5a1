/*
 * Turns the bytes at a position into readable values for a table of field types, and edited text
 * back into bytes. inspect_bytes() walks kFields and hands each field that has enough bytes to
 * field_text(), which picks a decoder by key; encode_inspector_value() goes the other way for the
 * writable fields. Both directions share the byte order helpers and the calendar arithmetic, and
 * the field keys steer the choice in both.
 */
#include "hexview/data_inspector.h"

#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace korvane {
namespace {

// The keys are more than labels: a leading u or i selects the integer path unless the code names
// the key as an exception, and the ending be selects big-endian order. For utf8 and utf16le the
// width is the least a character needs, not its full length.
constexpr InspectorFieldInfo kFields[] = {
    {"u8", 1, true},       {"i8", 1, true},           {"u16le", 2, true},  {"i16le", 2, true},
    {"u16be", 2, true},    {"i16be", 2, true},        {"u32le", 4, true},  {"i32le", 4, true},
    {"u32be", 4, true},    {"i32be", 4, true},        {"u64le", 8, true},  {"i64le", 8, true},
    {"u64be", 8, true},    {"i64be", 8, true},        {"f32le", 4, true},  {"f32be", 4, true},
    {"f64le", 8, true},    {"f64be", 8, true},        {"unix32", 4, true}, {"unix64", 8, true},
    {"filetime", 8, true}, {"dosdatetime", 4, false}, {"guid", 16, true},  {"utf8", 1, false},
    {"utf16le", 2, false},
};

const InspectorFieldInfo* find_field(std::string_view key) {
    for (const InspectorFieldInfo& f : kFields)
        if (f.key == key) return &f;
    return nullptr;
}

// Shifts bytes in from the most significant one: 34 12 read as little-endian takes 12 first and
// gives 0x1234. b must hold width bytes.
std::uint64_t load(std::span<const std::uint8_t> b, std::size_t width, bool big) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t at = big ? i : width - 1 - i;
        v = (v << 8) | b[at];
    }
    return v;
}

// The reverse of load(): out is resized to width, and higher bits of v are dropped, which lets a
// negative number cast to 64 bits be stored in 4 bytes.
void store(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t width, bool big) {
    out.assign(width, 0);
    for (std::size_t i = 0; i < width; ++i) {
        const std::size_t at = big ? width - 1 - i : i;
        out[at] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Moves the value's sign bit to bit 63 and shifts back arithmetically, so 0xFF of width 1 becomes
// -1. Width 8 needs no shift.
std::int64_t sign_extend(std::uint64_t v, std::size_t width) {
    if (width == 8) return static_cast<std::int64_t>(v);
    const unsigned shift = static_cast<unsigned>(64 - 8 * width);
    return static_cast<std::int64_t>(v << shift) >> shift;
}

// Days since 1970-01-01 to a civil date and back (proleptic Gregorian calendar).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Counts from 0000-03-01 instead, so the leap day falls at the end of a year. Day 0 becomes
    // 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, which gives 1 January and, after the
    // step at the end, 1970.
    z += 719468;
    // Division truncates toward zero, so a negative z is first lowered by 146096 to get the floor;
    // doe then stays in 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

// Does not check the day: 31 April gives the same number as 1 May. parse_utc() and dos_text()
// convert back to detect dates that do not exist.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kFiletimeEpochSeconds = 11644473600;

std::optional<std::int64_t> parse_utc(std::string_view text) {
    int y = 0;
    unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char z = 0;
    const std::string copy(text);
    int used = 0;
    // %n stores how many characters were consumed and is not counted in the 7; comparing it with
    // the size rejects trailing text.
    if (std::sscanf(copy.c_str(), "%5d-%2u-%2uT%2u:%2u:%2u%c%n", &y, &mo, &d, &h, &mi, &s, &z,
                    &used) != 7 ||
        static_cast<std::size_t>(used) != copy.size() || z != 'Z')
        return std::nullopt;
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    const std::int64_t days = days_from_civil(y, mo, d);
    std::int64_t check_y;
    unsigned check_m, check_d;
    civil_from_days(days, check_y, check_m, check_d);
    if (check_m != mo || check_d != d) return std::nullopt;  // 31 April and the like
    return days * 86400 + h * 3600 + mi * 60 + s;
}

std::string hex_upper(std::span<const std::uint8_t> b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t v : b) {
        out.push_back(kDigits[v >> 4]);
        out.push_back(kDigits[v & 15]);
    }
    return out;
}

// The first three groups are stored little-endian: bytes 33 22 11 00 55 44 77 66 show as
// 00112233-4455-6677. encode_inspector_value() uses the same order table, which is its own
// inverse.
std::string guid_text(std::span<const std::uint8_t> b) {
    const std::uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::uint8_t shown[16];
    for (int i = 0; i < 16; ++i) shown[i] = b[order[i]];
    const std::string h = hex_upper(shown);
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
           "-" + h.substr(20);
}

// "U+XXXX", and the character itself in UTF-8 after a blank unless it is a control character.
std::string code_point_text(std::uint32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", cp);
    std::string out = buf;
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return out;
    out.push_back(' ');
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

std::string utf8_text(std::span<const std::uint8_t> b) {
    const std::uint8_t lead = b[0];
    std::size_t n;
    std::uint32_t cp;
    if (lead < 0x80) return code_point_text(lead);
    // 80 to BF only continue a character, and C0 and C1 could only start overlong forms, so leads
    // begin at C2; above F4 the value would pass 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
    } else {
        return "invalid";
    }
    if (b.size() < n) return "invalid";
    for (std::size_t i = 1; i < n; ++i) {
        if ((b[i] & 0xC0) != 0x80) return "invalid";
        cp = (cp << 6) | (b[i] & 0x3F);
    }
    // Indexed by the length n. E0 80 80 decodes to 0, below the 0x800 a three-byte form must
    // reach, and is refused as overlong; surrogates are refused too, as UTF-8 may not encode them.
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return "invalid";
    return code_point_text(cp);
}

std::string utf16_text(std::span<const std::uint8_t> b) {
    const auto unit = static_cast<std::uint32_t>(b[0] | (b[1] << 8));
    // A low surrogate cannot come first. A high one needs two more bytes: 3D D8 00 DE is 0xD83D
    // and 0xDE00 and gives U+1F600.
    if (unit >= 0xDC00 && unit <= 0xDFFF) return "invalid";
    if (unit < 0xD800 || unit > 0xDFFF) return code_point_text(unit);
    if (b.size() < 4) return "invalid";
    const auto low = static_cast<std::uint32_t>(b[2] | (b[3] << 8));
    if (low < 0xDC00 || low > 0xDFFF) return "invalid";
    return code_point_text(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
}

// The time is in the low half and the date in the high one: 0x58210000 gives 2024-01-01T00:00:00.
// Seconds are stored halved, so a stored 30 or 31 would mean 60 or 62 and is refused.
std::string dos_text(std::uint32_t v) {
    const unsigned time = v & 0xFFFF, date = v >> 16;
    const unsigned sec = (time & 31) * 2, min = (time >> 5) & 63, hour = time >> 11;
    const unsigned day = date & 31, month = (date >> 5) & 15, year = 1980 + (date >> 9);
    if (day == 0 || month == 0 || month > 12 || hour > 23 || min > 59 || sec > 59) return "invalid";
    std::int64_t y;
    unsigned m, d;
    civil_from_days(days_from_civil(year, month, day), y, m, d);
    if (m != month || d != day) return "invalid";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02u", year, month, day, hour, min,
                  sec);
    return buf;
}

// b must hold at least f.width bytes, which inspect_bytes() checks. utf16le is what remains after
// all the tests, so a new key needs its own test before the last line.
std::string field_text(const InspectorFieldInfo& f, std::span<const std::uint8_t> b) {
    const std::string_view k = f.key;
    const bool big = k.ends_with("be");
    if (k[0] == 'u' && k != "utf8" && k != "utf16le" && k != "unix32" && k != "unix64")
        return std::to_string(load(b, f.width, big));
    if (k[0] == 'i') return std::to_string(sign_extend(load(b, f.width, big), f.width));
    // The float is widened to double before printing, so 0.1 stored as f32 shows as
    // 0.10000000149011612.
    if (k == "f32le" || k == "f32be")
        return python_float_repr(std::bit_cast<float>(static_cast<std::uint32_t>(load(b, 4, big))));
    if (k == "f64le" || k == "f64be")
        return python_float_repr(std::bit_cast<double>(load(b, 8, big)));
    if (k == "unix32") return utc_text(sign_extend(load(b, 4, false), 4)).value_or("invalid");
    if (k == "unix64")
        return utc_text(static_cast<std::int64_t>(load(b, 8, false))).value_or("invalid");
    if (k == "filetime") {
        const std::uint64_t ticks = load(b, 8, false);
        // The division drops the fraction of a second and leaves a number small enough for the
        // signed cast. 0 ticks give 1601-01-01T00:00:00Z.
        return utc_text(static_cast<std::int64_t>(ticks / 10000000) - kFiletimeEpochSeconds)
            .value_or("invalid");
    }
    if (k == "dosdatetime") return dos_text(static_cast<std::uint32_t>(load(b, 4, false)));
    if (k == "guid") return guid_text(b);
    if (k == "utf8") return utf8_text(b);
    return utf16_text(b);
}

// The sign and the 0x prefix are taken off by hand because from_chars accepts neither for an
// unsigned number; a second sign is therefore an error.
bool parse_integer(std::string_view text, bool is_signed, std::size_t width, std::uint64_t& out) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
    const unsigned bits = static_cast<unsigned>(8 * width);
    if (!is_signed) {
        if (negative && magnitude != 0) return false;
        if (bits < 64 && magnitude >> bits) return false;
        out = magnitude;
        return true;
    }
    const std::uint64_t limit = std::uint64_t{1} << (bits - 1);  // |min|; max is limit - 1
    if (negative ? magnitude > limit : magnitude >= limit) return false;
    // Negating in unsigned arithmetic spares the minimum a special case: -128 of width 1 has
    // magnitude 128, passes the limit of 128 and is masked to 0x80.
    out = negative ? (~magnitude + 1) : magnitude;
    if (bits < 64) out &= (std::uint64_t{1} << bits) - 1;
    return true;
}

}  // namespace

std::span<const InspectorFieldInfo> inspector_fields() {
    return kFields;
}

// Gives the text of Python's repr(): to_chars finds the shortest digits that read back to the same
// double, and the rest only places the point or the exponent.
std::string python_float_repr(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    std::string sign = std::signbit(value) ? "-" : "";
    const double magnitude = std::fabs(value);
    char buf[64];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    const std::string sci(buf, result.ptr);  // "d.ddde+XX" or "de-XX"
    const std::size_t e_at = sci.find('e');
    std::string digits = sci.substr(0, 1) + (e_at > 1 ? sci.substr(2, e_at - 2) : "");
    const int exponent = std::atoi(sci.c_str() + e_at + 1);
    if (magnitude == 0.0) return sign + "0.0";
    if (exponent < -4 || exponent >= 16) {
        std::string mantissa = digits.substr(0, 1);
        if (digits.size() > 1) mantissa += "." + digits.substr(1);
        char exp_text[16];
        std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+',
                      exponent < 0 ? -exponent : exponent);
        return sign + mantissa + exp_text;
    }
    const int point = exponent + 1;  // digits before the decimal point
    std::string out;
    // The point may fall in three places: 0.001 has digits 1 and point -2, so two zeros go in
    // front; 150 has digits 15 and point 3 and is padded to 150.0; 3.25 has digits 325 and point 1
    // and is split.
    if (point <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
    } else {
        out = digits.substr(0, static_cast<std::size_t>(point)) + "." +
              digits.substr(static_cast<std::size_t>(point));
    }
    return sign + out;
}

std::optional<std::string> utc_text(std::int64_t seconds) {
    // Years 1..9999 only: beyond them the text would not be four digits.
    constexpr std::int64_t kMin = -62135596800;  // 0001-01-01T00:00:00Z
    constexpr std::int64_t kMax = 253402300799;  // 9999-12-31T23:59:59Z
    if (seconds < kMin || seconds > kMax) return std::nullopt;
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // The remainder is negative before 1970, so a day is borrowed: -1 becomes day -1 and 86399,
    // shown as 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t y;
    unsigned m, d;
    civil_from_days(days, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(y), m, d, static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return std::string(buf);
}

// Returns an entry for every field in table order; one with too few bytes left has no text. 16
// bytes are enough for the widest field.
std::vector<InspectorValue> inspect_bytes(std::span<const std::uint8_t> bytes) {
    std::vector<InspectorValue> out;
    out.reserve(std::size(kFields));
    for (const InspectorFieldInfo& f : kFields) {
        InspectorValue v{f.key, std::nullopt};
        if (bytes.size() >= f.width)
            v.text = field_text(f, bytes.first(std::min<std::size_t>(bytes.size(), 16)));
        out.push_back(std::move(v));
    }
    return out;
}

// Returns an empty string on success and a message otherwise. bytes is changed only on success:
// each branch checks the whole input before it stores.
std::string encode_inspector_value(std::string_view key, std::string_view text,
                                   std::vector<std::uint8_t>& bytes) {
    const InspectorFieldInfo* f = find_field(key);
    if (f == nullptr || !f->writable) return "this field cannot be written";
    const bool big = key.ends_with("be");
    if ((key[0] == 'u' || key[0] == 'i') && key != "unix32" && key != "unix64") {
        std::uint64_t v = 0;
        if (!parse_integer(text, key[0] == 'i', f->width, v))
            return "not a number that fits " + std::to_string(8 * f->width) + " bits";
        store(bytes, v, f->width, big);
        return {};
    }
    if (key.starts_with("f32") || key.starts_with("f64")) {
        const std::string copy(text);
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(copy.c_str(), &end);
        // strtod stops at the first character it cannot use, so end must reach the end of the
        // text; an empty text would pass that test and is caught apart.
        if (copy.empty() || end != copy.c_str() + copy.size()) return "not a number";
        if (f->width == 4) {
            const float narrow = static_cast<float>(v);
            // A typed inf is accepted; only a finite number that turns into infinity, such as
            // 1e39, is refused.
            if (std::isinf(narrow) && !std::isinf(v)) return "too large for a 32-bit float";
            store(bytes, std::bit_cast<std::uint32_t>(narrow), 4, big);
        } else
            store(bytes, std::bit_cast<std::uint64_t>(v), 8, big);
        return {};
    }
    if (key == "guid") {
        std::string hex;
        for (char c : text)
            if (c != '-' && c != '{' && c != '}') hex.push_back(c);
        std::uint8_t shown[16];
        if (hex.size() != 32) return "a GUID has 32 hex digits";
        for (int i = 0; i < 16; ++i) {
            const auto [end, ec] =
                std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, shown[i], 16);
            // from_chars still succeeds when only the first of the two characters is a digit, so
            // end is compared as well.
            if (ec != std::errc() || end != hex.data() + 2 * i + 2)
                return "a GUID has 32 hex digits";
        }
        const std::uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        bytes.assign(16, 0);
        for (int i = 0; i < 16; ++i) bytes[order[i]] = shown[i];
        return {};
    }
    const std::optional<std::int64_t> seconds = parse_utc(text);
    if (!seconds) return "not a time of the form YYYY-MM-DDTHH:MM:SSZ";
    if (key == "unix32") {
        if (*seconds < std::numeric_limits<std::int32_t>::min() ||
            *seconds > std::numeric_limits<std::int32_t>::max())
            return "outside the range of a 32-bit time";
        store(bytes, static_cast<std::uint64_t>(*seconds), 4, false);
    } else if (key == "unix64") {
        store(bytes, static_cast<std::uint64_t>(*seconds), 8, false);
    } else {  // filetime; every year from 1601 on fits
        // An earlier time would make the sum below negative, and the cast would turn it into a
        // huge number. 1601-01-01T00:00:00Z is stored as 0.
        if (*seconds < -kFiletimeEpochSeconds) return "a FILETIME starts in 1601";
        store(bytes, static_cast<std::uint64_t>(*seconds + kFiletimeEpochSeconds) * 10000000, 8,
              false);
    }
    return {};
}

}  // namespace korvane
