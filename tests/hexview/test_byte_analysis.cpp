// Strings, entropy and the data inspector: the rules the panels and their CLI twins share.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "hexview/data_inspector.h"
#include "hexview/string_runs.h"
#include "platform/entropy.h"

namespace korvane {
namespace {

// Copies the whole view, embedded zero bytes included, which the UTF-16 inputs depend on.
std::vector<std::uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

using Found = std::vector<std::pair<std::uint64_t, std::string>>;

// Runs one scanner over the input in steps of `piece` bytes and collects offset and text of each
// run. The step must not be 0, or the loop would never advance. Empty input skips the loop and
// reaches only finish.
Found scan(std::string_view input, StringEncoding encoding, std::size_t min, std::size_t piece) {
    Found found;
    const StringRunSink sink = [&found](const StringRun& r) {
        found.emplace_back(r.offset, r.text);
    };
    StringScanner scanner(encoding, min);
    const auto bytes = bytes_of(input);
    // The last piece is cut to what is left, since a subspan past the end is undefined.
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        scanner.feed(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)), sink);
    // A run that touches the end of the input has no byte after it to close it, so it can be
    // settled only once the scanner knows that no more input follows.
    scanner.finish(sink);
    return found;
}

struct StringCase {
    const char* what;
    std::string input;
    StringEncoding encoding;
    Found expected;
};

TEST(StringRuns, FindsRunsAsGnuStringsDoes) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes that a plain C string would stop at. Some literals are
    // split because a hex escape takes in every hex digit that follows: "\x80efgh" would swallow
    // the e and f. In the fourth case ABCD fills bytes 0 to 7, then E with 01 at offset 8 is no
    // printable character. The read moves on by one byte to 9, fails again, and finds F at 10.
    const StringCase cases[] = {
        {"runs at both ends, tab printable, short run dropped",
         "abcd\x01xyz\x02tab\there"s,
         StringEncoding::ascii,
         {{0, "abcd"}, {9, "tab\there"}}},
        {"bytes above 0x7E end a run",
         "abcd\x80"
         "efgh\xff"s,
         StringEncoding::ascii,
         {{0, "abcd"}, {5, "efgh"}}},
        {"utf16 at an odd offset after a failed character",
         "\x01"
         "A\0B\0C\0D\0"s,
         StringEncoding::utf16le,
         {{1, "ABCD"}}},
        {"utf16 run ended by a high byte, the next read one byte on",
         "A\0B\0C\0D\0E\x01"
         "F\0G\0H\0I\0"s,
         StringEncoding::utf16le,
         {{0, "ABCD"}, {10, "FGHI"}}},
        {"utf16 run at the very end with an odd byte left",
         "W\0X\0Y\0Z\0!"s,
         StringEncoding::utf16le,
         {{0, "WXYZ"}}},
        {"empty input", ""s, StringEncoding::utf16le, {}},
    };
    for (const StringCase& c : cases) {
        // Steps of 1 and 3 split UTF-16 characters between two feeds, and 1000 exceeds every
        // input, so it hands over everything at once.
        for (std::size_t piece :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}})
            EXPECT_EQ(scan(c.input, c.encoding, 4, piece), c.expected)
                << c.what << ", pieces of " << piece;
    }
}

// The same input in pieces of any size gives the same runs as in one piece.
TEST(StringRuns, PiecesDoNotChangeTheRuns) {
    // The fixed seed makes each run use the same input, so a failure can be repeated.
    std::mt19937 random(7);
    std::string input(20000, '\0');
    // The literal has seven characters before its terminator, matching the % 7. Zero, tab, 01 and
    // printable characters are mixed so that runs of both encodings start and end often.
    for (char& c : input) c = static_cast<char>("AB\0\t\x01 z"[random() % 7]);
    for (StringEncoding e : {StringEncoding::ascii, StringEncoding::utf16le}) {
        const Found whole = scan(input, e, 3, input.size());
        // Without this check two empty results would compare equal and the test would prove
        // nothing.
        ASSERT_FALSE(whole.empty());
        for (std::size_t piece : {1, 7, 4096}) EXPECT_EQ(scan(input, e, 3, piece), whole);
    }
}

TEST(StringRuns, BothEncodingsInOrderOfOffset) {
    using namespace std::string_literals;
    const auto bytes = bytes_of("abcdefg\x01X\0Y\0Z\0W\0\x01hijk"s);
    Found found;
    find_strings(bytes, 4, true, true,
                 [&](const StringRun& r) { found.emplace_back(r.offset, r.text); });
    // The UTF-16 run at 8 must come between the two ASCII runs at 0 and 17, so results of one
    // encoding may not simply follow those of the other.
    const Found expected = {{0, "abcdefg"}, {8, "XYZW"}, {17, "hijk"}};
    EXPECT_EQ(found, expected);
}

// 256 equally frequent values give log2(256) = 8 bits, a single value gives 0, two equally
// frequent values give 1, and empty input is defined as 0.
TEST(Entropy, KnownBlocks) {
    std::vector<std::uint8_t> all_values(256);
    for (int i = 0; i < 256; ++i) all_values[i] = static_cast<std::uint8_t>(i);
    EXPECT_DOUBLE_EQ(shannon_entropy(all_values), 8.0);
    EXPECT_DOUBLE_EQ(shannon_entropy(std::vector<std::uint8_t>(5000, 0x41)), 0.0);
    EXPECT_DOUBLE_EQ(shannon_entropy(bytes_of("abab")), 1.0);
    EXPECT_DOUBLE_EQ(shannon_entropy(std::span<const std::uint8_t>{}), 0.0);

    // 256 + 256 + a 10-byte tail, fed in odd pieces.
    std::vector<std::uint8_t> input = all_values;
    input.insert(input.end(), 256, 7);
    input.insert(input.end(), {1, 2, 1, 2, 1, 2, 1, 2, 1, 2});
    std::vector<double> values;
    BlockEntropy blocks(256);
    // The input has 522 bytes, so the block borders at 256 and 512 fall inside pieces. The 10
    // bytes left over are reported by finish, and their entropy is taken over those 10 alone: five
    // 1s and five 2s give 1.0.
    for (std::size_t at = 0; at < input.size(); at += 100)
        blocks.feed(std::span(input).subspan(at, std::min<std::size_t>(100, input.size() - at)),
                    [&](double v) { values.push_back(v); });
    blocks.finish([&](double v) { values.push_back(v); });
    EXPECT_EQ(values, (std::vector<double>{8.0, 0.0, 1.0}));
}

TEST(Entropy, LargeInputMatchesAPlainCount) {
    std::mt19937 random(3);
    std::vector<std::uint8_t> input(1 << 16);
    for (auto& b : input) b = static_cast<std::uint8_t>(random() % 40);
    double counts[256] = {};
    for (auto b : input) counts[b] += 1;
    double reference = 0;
    // Values that do not occur are skipped, as 0 times log2(0) would turn the sum into NaN.
    for (double c : counts)
        if (c > 0) reference -= c / input.size() * std::log2(c / input.size());
    EXPECT_NEAR(shannon_entropy(input), reference, 1e-12);
}

// Gives different markers for a field without a value and for a key that is not in the list, so a
// misspelled key cannot pass for an empty field.
std::string field(const std::vector<InspectorValue>& values, std::string_view key) {
    for (const InspectorValue& v : values)
        if (v.key == key) return v.text.value_or("<none>");
    return "<no such key>";
}

TEST(DataInspector, EveryFieldOfKnownBytes) {
    // 0..15 as bytes; the expected values are Python's struct and datetime on the same bytes.
    std::vector<std::uint8_t> b = {0x80, 0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                   0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D};
    const auto v = inspect_bytes(b);
    // The first two bytes, 80 FF, show the byte order: little-endian 0xFF80 is 65408, or -128 when
    // signed, and big-endian 0x80FF is 33023. The guid reverses its first three groups and keeps
    // the last eight bytes in order. 80 cannot start a UTF-8 character, hence "invalid".
    const std::pair<const char*, const char*> expected[] = {
        {"u8", "128"},
        {"i8", "-128"},
        {"u16le", "65408"},
        {"i16le", "-128"},
        {"u16be", "33023"},
        {"i16be", "-32513"},
        {"u32le", "16842624"},
        {"i32be", "-2130771967"},
        {"u64le", "361417177238142848"},
        {"i64be", "-9151595913464839163"},
        {"f32le", "2.3693199276354865e-38"},
        {"f64le", "1.682205933009582e-284"},
        {"unix32", "1970-07-14T22:30:24Z"},
        {"filetime", "2746-04-15T22:02:03Z"},
        {"guid", "0100FF80-0302-0504-0607-08090A0B0C0D"},
        {"utf8", "invalid"},
        {"utf16le", "U+FF80 \xEF\xBE\x80"},
    };
    for (const auto& [key, text] : expected) EXPECT_EQ(field(v, key), text) << key;
}

// A field that needs more bytes than given stays in the list without a value. Two of the three
// bytes are enough for u16be: 0x4142 is 16706.
TEST(DataInspector, FieldsWithoutEnoughBytesAreEmpty) {
    const std::vector<std::uint8_t> three = {0x41, 0x42, 0x43};
    const auto v = inspect_bytes(three);
    EXPECT_EQ(field(v, "u16be"), "16706");
    EXPECT_EQ(field(v, "utf8"), "U+0041 A");
    EXPECT_EQ(field(v, "u32le"), "<none>");
    EXPECT_EQ(field(v, "guid"), "<none>");
}

TEST(DataInspector, PythonFloatRepr) {
    // The pairs around 0.0001 and 1e16 mark where Python's repr changes between plain and exponent
    // notation. Whole numbers keep a ".0", and exponents have at least two digits.
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {1e-05, "1e-05"},
        {0.0001, "0.0001"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {1.5e300, "1.5e+300"},
        {123.456, "123.456"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {NAN, "nan"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(python_float_repr(value), text);
}

TEST(DataInspector, TypedValuesBecomeBytesAndReadBack) {
    const std::pair<const char*, const char*> cases[] = {
        {"u8", "255"},
        {"i8", "-1"},
        {"u16be", "4660"},
        {"i32le", "-2147483648"},
        {"u64be", "18446744073709551615"},
        {"f32le", "0.5"},
        {"f64be", "-2.25"},
        {"unix32", "2038-01-19T03:14:07Z"},
        {"filetime", "1601-01-01T00:00:00Z"},
        {"unix64", "9999-12-31T23:59:59Z"},
        {"guid", "0100FF80-0302-0504-0607-08090A0B0C0D"},
    };
    for (const auto& [key, text] : cases) {
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(encode_inspector_value(key, text, bytes), "") << key;
        // Zero padding to 16 bytes gives even the guid enough input, and the encoded value stays
        // at the front, where the inspector reads it.
        bytes.resize(16, 0);
        EXPECT_EQ(field(inspect_bytes(bytes), key), text) << key;
    }
    // Several entries lie just past a limit: 256 for u8, -129 for i8, and one second after the
    // largest signed 32-bit time, which is accepted above. The others are malformed text, a date
    // that does not exist, or utf8, which cannot be encoded from text.
    const std::pair<const char*, const char*> refused[] = {
        {"u8", "256"},
        {"i8", "-129"},
        {"u16le", "-1"},
        {"u32le", "12x"},
        {"unix32", "2038-01-19T03:14:08Z"},
        {"unix32", "2021-02-30T00:00:00Z"},
        {"guid", "0100FF80"},
        {"utf8", "A"},
        {"f64le", ""},
        // Too large for a float: not written as infinity (Python's struct refuses it too).
        {"f32le", "1e39"},
        {"f32be", "-3.5e38"},
    };
    for (const auto& [key, text] : refused) {
        std::vector<std::uint8_t> bytes;
        EXPECT_NE(encode_inspector_value(key, text, bytes), "") << key << " " << text;
    }
}

}  // namespace
}  // namespace korvane
