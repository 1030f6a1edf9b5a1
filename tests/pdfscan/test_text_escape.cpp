#include <gtest/gtest.h>

#include <string>

#include "pdfscan/text_escape.h"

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
        {"\xFF\xC0\x80", "\\xFF\\xC0\\x80"},                  // invalid, overlong
        {"%PDF\xC2\x9B" "2J", "%PDF\\xC2\\x9B2J"},            // C1 control sequence introducer
        {"\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F"},         // both ends of the C1 range
        {"\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},             // U+00A0 and U+00A9 are text
        {"\xC2", "\\xC2"},                                    // cut-off sequence
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                  // surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(escape_text(c.in), c.out) << c.out;
}

TEST(EscapeField, BackslashesBecomeEscapesToo) {
    EXPECT_EQ(escape_field("PDF\\x41"), "PDF\\x5Cx41");
    EXPECT_EQ(escape_field("a\\\x01"), "a\\x5C\\x01");
    EXPECT_EQ(escape_field("C:\\dir\\a\x01.pdf", true), "C:\\dir\\a\\x01.pdf");
    EXPECT_EQ(escape_text("a\\b"), "a\\b");  // display texts keep it
}

}  // namespace
}  // namespace korvane
