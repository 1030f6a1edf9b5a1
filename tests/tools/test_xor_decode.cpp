#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "hex_bytes.h"
#include "tools/xor_decode.h"

using namespace korvane;

namespace {

struct ScheduleCase {
    const char* name;
    DecodeMethod method;
    OperandWidth width;
    std::uint32_t operand;
    const char* input;
    const char* output;
};

const ScheduleCase kScheduleCases[] = {
    {"byte", DecodeMethod::plain_xor, OperandWidth::byte, 0xC3, "00 C3 FF", "C3 00 3C"},
    {"byte takes the low 8 bits", DecodeMethod::plain_xor, OperandWidth::byte, 0x1234C3, "00 00",
     "C3 C3"},
    {"word in written order", DecodeMethod::plain_xor, OperandWidth::word, 0x1234, "00 00 00 00",
     "12 34 12 34"},
    {"word short last unit", DecodeMethod::plain_xor, OperandWidth::word, 0x1234, "00 00 00 00 00",
     "12 34 12 34 12"},
    {"word takes the low 16 bits", DecodeMethod::plain_xor, OperandWidth::word, 0xAABB1234, "00 00",
     "12 34"},
    {"double word", DecodeMethod::plain_xor, OperandWidth::double_word, 0x11223344,
     "00 00 00 00 00 00 00 00", "11 22 33 44 11 22 33 44"},
    {"double word short last unit", DecodeMethod::plain_xor, OperandWidth::double_word, 0x11223344,
     "00 00 00 00 00 00 00", "11 22 33 44 11 22 33"},
    {"double word shorter than a unit", DecodeMethod::plain_xor, OperandWidth::double_word,
     0x11223344, "FF FF", "EE DD"},
    {"incrementing wraps FF to 00", DecodeMethod::incrementing, OperandWidth::byte, 0xFE,
     "00 00 00 00", "FE FF 00 01"},
    {"decrementing wraps 00 to FF", DecodeMethod::decrementing, OperandWidth::byte, 0x01,
     "00 00 00", "01 00 FF"},
    {"stepping ignores the width", DecodeMethod::incrementing, OperandWidth::double_word,
     0x11223344, "00 00 00", "44 45 46"},
    {"empty input", DecodeMethod::plain_xor, OperandWidth::double_word, 0x11223344, "", ""},
};

// The rule written out position by position, to hold the block-wise code to.
std::vector<std::uint8_t> reference(const DecodeSchedule& s, const std::vector<std::uint8_t>& in) {
    std::vector<std::uint8_t> out(in.size());
    const unsigned n = static_cast<unsigned>(s.width);
    for (std::size_t i = 0; i < in.size(); ++i) {
        std::uint8_t key;
        if (s.method == DecodeMethod::plain_xor) {
            key = static_cast<std::uint8_t>(s.operand >> (8 * (n - 1 - i % n)));
        } else {
            const int step = s.method == DecodeMethod::incrementing ? 1 : -1;
            key = static_cast<std::uint8_t>(static_cast<long long>(s.operand & 0xFF) +
                                            step * static_cast<long long>(i));
        }
        out[i] = static_cast<std::uint8_t>(in[i] ^ key);
    }
    return out;
}

}  // namespace

TEST(DecodeSchedules, GiveTheExpectedBytes) {
    for (const ScheduleCase& c : kScheduleCases) {
        SCOPED_TRACE(c.name);
        const DecodeSchedule s{c.method, c.width, c.operand};
        std::vector<std::uint8_t> data = hex_bytes(c.input);
        std::vector<std::uint8_t> out(data.size());
        apply_schedule(s, data.data(), out.data(), data.size());
        EXPECT_EQ(hex_text(out), hex_text(hex_bytes(c.output)));
        apply_schedule(s, data.data(), data.data(), data.size());  // in place gives the same
        EXPECT_EQ(hex_text(data), hex_text(hex_bytes(c.output)));
    }
}

TEST(DecodeSchedules, PureFunctionsMatchTheSchedules) {
    const std::vector<std::uint8_t> zeros(5, 0);
    EXPECT_EQ(hex_text(decode_xor(zeros, OperandWidth::word, 0x1234)), "12 34 12 34 12");
    EXPECT_EQ(hex_text(decode_xor_stepping(zeros, 0xFE, +1)), "FE FF 00 01 02");
    EXPECT_EQ(hex_text(decode_xor_stepping(zeros, 0x01, -1)), "01 00 FF FE FD");
}

// Sizes around the 64- and 256-byte blocks and well past them, every method and width, random
// data and operands: the block-wise code keeps the key's phase, its written order and the
// tails, and the rolling key wraps every 256 bytes.
TEST(DecodeSchedules, MatchThePositionRuleAtEverySize) {
    std::mt19937 rng(14);
    const std::size_t sizes[] = {0,   1,   3,   7,   8,   9,   63,   64,   65,
                                 127, 255, 256, 257, 511, 513, 1000, 4099, 65536 + 13};
    const DecodeMethod methods[] = {DecodeMethod::plain_xor, DecodeMethod::incrementing,
                                    DecodeMethod::decrementing};
    const OperandWidth widths[] = {OperandWidth::byte, OperandWidth::word,
                                   OperandWidth::double_word};
    for (std::size_t size : sizes) {
        std::vector<std::uint8_t> in(size);
        for (auto& b : in) b = static_cast<std::uint8_t>(rng());
        for (DecodeMethod m : methods)
            for (OperandWidth w : widths) {
                const DecodeSchedule s{m, w, static_cast<std::uint32_t>(rng())};
                SCOPED_TRACE(testing::Message()
                             << "size " << size << " method " << static_cast<int>(m) << " width "
                             << static_cast<unsigned>(w) << " operand " << std::hex << s.operand);
                std::vector<std::uint8_t> out(size);
                apply_schedule(s, in.data(), out.data(), size);
                ASSERT_EQ(out, reference(s, in));
                std::vector<std::uint8_t> twice(size);
                apply_schedule(s, out.data(), twice.data(), size);
                ASSERT_EQ(twice, in);  // XOR with the same key undoes itself
            }
    }
}

TEST(DecodeSchedules, WidthChoicesAndOperandBytes) {
    EXPECT_EQ(width_of_choice(1), OperandWidth::byte);
    EXPECT_EQ(width_of_choice(2), OperandWidth::word);
    EXPECT_EQ(width_of_choice(3), OperandWidth::double_word);  // 3 is the double word's button
    EXPECT_EQ(width_of_choice(0), OperandWidth::byte);
    EXPECT_EQ(width_of_choice(4), OperandWidth::byte);

    const auto dword = operand_bytes(OperandWidth::double_word, 0x11223344);
    EXPECT_EQ(hex_text({dword.begin(), dword.end()}), "11 22 33 44");
    const auto word = operand_bytes(OperandWidth::word, 0xAABB1234);
    EXPECT_EQ(hex_text({word.begin(), word.begin() + 2}), "12 34");
}
