// Names in the system's code page: UTF-8 as it stands, GBK decoded, anything else unchanged.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_decode.h"
#include "platform/text_escape.h"

namespace korvane {
namespace {

TEST(DecodeName, Utf8StaysGbkIsDecodedTheRestStaysBytes) {
    struct Case {
        std::string bytes, text;
    };
    const Case cases[] = {
        {"KERNEL32.dll", "KERNEL32.dll"},
        {"中文.dll", "中文.dll"},              // UTF-8 already
        {"\xD6\xD0\xCE\xC4.dll", "中文.dll"},  // GBK
        {"\xB0\xA1", "啊"},                    // not UTF-8 (B0 is no lead byte)
        {"a\xD6", "a\xD6"},                    // a GBK lead byte cut off at the end
        {"\xFF\xFE", "\xFF\xFE"},              // neither
        {"\x80", "€"},                         // code page 936 has the euro sign at 80
        {"\x80\x80\x80\x80", "€€€€"},          // each of them three bytes of UTF-8
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_name(c.bytes), c.text) << escape_text(c.bytes);
    EXPECT_TRUE(is_valid_utf8("中文"));
    EXPECT_FALSE(is_valid_utf8("\xD6\xD0"));
    EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a surrogate
    EXPECT_EQ(gbk_to_utf8("\xD6"), std::nullopt);
}

}  // namespace
}  // namespace korvane
