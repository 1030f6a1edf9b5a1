#include <gtest/gtest.h>

#include <string>

#include "platform/text_escape.h"

namespace korvane {
namespace {

TEST(EscapeText, ControlsAndInvalidBytesBecomeHexEscapes) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"PDF-1.4", "PDF-1.4"},
        {"检测结果", "检测结果"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"\t\x1B\x7F", "\\x09\\x1B\\x7F"},
        {"\xFF\xC0\x80", "\\xFF\\xC0\\x80"},  // invalid, overlong
        {"%PDF\xC2\x9B"
         "2J",
         "%PDF\\xC2\\x9B2J"},                          // C1 control sequence introducer
        {"\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F"},  // both ends of the C1 range
        {"\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},      // U+00A0 and U+00A9 are text
        {"\xC2", "\\xC2"},                             // cut-off sequence
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(escape_text(c.in), c.out) << c.out;
}

TEST(EscapeText, SeparatorsBidiControlsAndByteOrderMarkBecomeHexEscapes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\u2028", "\\xE2\\x80\\xA8"},  // line separator
        {"\u2029", "\\xE2\\x80\\xA9"},  // paragraph separator
        {"\u200E\u200F", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F"},
        {"\u202A\u202E", "\\xE2\\x80\\xAA\\xE2\\x80\\xAE"},  // both ends of the range
        {"\u2066\u2069", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
        {"\uFEFF", "\\xEF\\xBB\\xBF"},
        {"a\u202Efdp.exe", "a\\xE2\\x80\\xAEfdp.exe"},
        // Their neighbours are text: U+200D, U+2027, U+202F, U+2065, U+206A, U+FEFE.
        {"\u200D\u2027\u202F\u2065\u206A\uFEFE", "\u200D\u2027\u202F\u2065\u206A\uFEFE"},
        {"\xE2\x80", "\\xE2\\x80"},  // a cut-off sequence of the same lead bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_text(c.in), c.out) << c.out;
        EXPECT_EQ(escape_field(c.in), c.out) << c.out;
    }
}

TEST(EscapeField, BackslashesBecomeEscapesToo) {
    EXPECT_EQ(escape_field("PDF\\x41"), "PDF\\x5Cx41");
    EXPECT_EQ(escape_field("a\\\x01"), "a\\x5C\\x01");
    EXPECT_EQ(escape_field("C:\\dir\\a\x01.pdf", true), "C:\\dir\\a\\x01.pdf");
    EXPECT_EQ(escape_text("a\\b"), "a\\b");  // display texts keep it
}

}  // namespace
}  // namespace korvane
