#include <gtest/gtest.h>

#include <string>

#include "tools/decode_operand.h"

using namespace korvane;

namespace {

struct OperandCase {
    const char* text;
    DecodeMethod method;
    OperandWidth width;
    OperandStatus status;
    std::uint32_t value;  // when ok
};

constexpr auto X = DecodeMethod::plain_xor;
constexpr auto Inc = DecodeMethod::incrementing;
constexpr auto Dec = DecodeMethod::decrementing;
constexpr auto B = OperandWidth::byte;
constexpr auto W = OperandWidth::word;
constexpr auto D = OperandWidth::double_word;

const OperandCase kCases[] = {
    {"", X, B, OperandStatus::empty, 0},
    {"", Inc, B, OperandStatus::empty, 0},
    {"C3", X, B, OperandStatus::ok, 0xC3},
    {"c3", X, B, OperandStatus::ok, 0xC3},
    {"0xC3", X, B, OperandStatus::wrong_length, 0},
    {"0xC3", X, W, OperandStatus::not_hex, 0},
    {"C", X, B, OperandStatus::wrong_length, 0},
    {"C3", X, W, OperandStatus::wrong_length, 0},
    {"1234", X, W, OperandStatus::ok, 0x1234},
    {"1234", X, D, OperandStatus::wrong_length, 0},
    {"11223344", X, D, OperandStatus::ok, 0x11223344},
    {"ffffffff", X, D, OperandStatus::ok, 0xFFFFFFFF},
    {"112233445", X, D, OperandStatus::wrong_length, 0},
    {"FE", Inc, D, OperandStatus::ok,
     0xFE},  // the stepping methods take two digits whatever the width
    {"01", Dec, W, OperandStatus::ok, 0x01},
    {"FEFE", Inc, W, OperandStatus::wrong_length, 0},
    {"G1", X, B, OperandStatus::not_hex, 0},
    {"C ", X, B, OperandStatus::not_hex, 0},
    {" C", X, B, OperandStatus::not_hex, 0},
    {"+C", X, B, OperandStatus::not_hex, 0},
    {"-1", Inc, B, OperandStatus::not_hex, 0},
    {"12 4", X, W, OperandStatus::not_hex, 0},
    {"\xe5\xad\x97", X, B, OperandStatus::wrong_length, 0},  // one Chinese character is three bytes
    {"\xe5\xad", X, B, OperandStatus::not_hex, 0},
};

}  // namespace

TEST(DecodeOperand, LengthAndDigitRules) {
    for (const OperandCase& c : kCases) {
        SCOPED_TRACE(testing::Message()
                     << '"' << c.text << "\" method " << static_cast<int>(c.method) << " width "
                     << static_cast<unsigned>(c.width));
        std::uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(parse_operand(c.text, c.method, c.width, value), c.status);
        if (c.status == OperandStatus::ok)
            EXPECT_EQ(value, c.value);
        else
            EXPECT_EQ(value, 0xDEADBEEFu) << "a refused operand leaves the value alone";
    }
}

TEST(DecodeOperand, MessagesOfTheRefusals) {
    EXPECT_EQ(operand_message(OperandStatus::ok), nullptr);
    EXPECT_STREQ(operand_message(OperandStatus::empty), "操作数不能为空!");
    EXPECT_STREQ(operand_message(OperandStatus::wrong_length), "请核对操作数!");
    EXPECT_STREQ(operand_message(OperandStatus::not_hex), "请核对操作数!");
}
