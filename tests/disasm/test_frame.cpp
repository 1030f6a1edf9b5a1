// The decoder frame: prefix stage, repeated-prefix entries, cut-off entries,
// the operand readers and the two-operand mnemonic table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disasm/families.h"
#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

using decode_test::decode_at;
using decode_test::DecodeCase;
using decode_test::hex_bytes;

// Entries that a repeated or misplaced prefix ends early. The bytes after
// the entry are there only so that the instruction is complete.
TEST(DecoderFrame, RepeatedPrefixEntries) {
    const DecodeCase cases[] = {
        {"66 66 90", "", "Prefix DataSize:", "66:", 1, 0},
        {"67 67 90", "", "Prefix AddrSize:", "67:", 1, 0},
        {"F0 F0 90", "", "Prefix LOCK:", "F0:", 1, 0},
        {"F3 90", "", "Prefix REP:", "F3:", 1, 0},
        {"F2 90", "", "Prefix REP:", "F2:", 1, 0},
        {"F3 F3 A4", "", "Prefix REP:", "F3:", 1, 0},
        {"F3 F0 A4", "", "Prefix REP:", "F3:", 1, 0},  // F3 must stand right before its instruction
        {"F3 6C", "", "Prefix REP:", "F3:", 1, 0},     // ins/outs take no repeat prefix here
        {"F3 6F", "", "Prefix REP:", "F3:", 1, 0},
        {"F3 0F 7F 00", "movdqu DQword ptr DS:[eax],xmm0", "", "F3:0F7F00", 4, 0},
        {"F3 0F 0F 10", "", "Prefix REP:", "F3:", 1, 0},
        {"2E 3E 90", "", "Prefix CS:", "2E:", 0, 1},
        {"64 65 90", "", "Prefix FS:", "64:", 0, 1},
        {"26 26 90", "", "Prefix ES:", "26:", 0, 1},
        {"2E 66 3E 90", "", "Prefix CS:", "2E:", 0,
         1},  // one prefix between: entry is the 2E alone
        {"36 F0 3E 90", "", "Prefix SS:", "36:", 0, 1},
        {"65 67 26 90", "", "Prefix GS:", "65:", 0, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// Runs of prefixes in front of the repeated one: the entry keeps the text,
// remark and hex of the repeated-prefix entry, and its sizes cover every byte
// it consumed so that the listing's address stays on the bytes.
TEST(DecoderFrame, RepeatedPrefixAfterOtherPrefixesCountsEveryByte) {
    const DecodeCase cases[] = {
        {"F0 66 66 90", "lock ", "Prefix DataSize:", "66:", 1, 1},  // a second 66 keeps "lock "
        {"66 F0 F0 90", "", "Prefix LOCK:", "F0:", 1, 1},           // a second F0 empties it
        {"66 67 66 90", "", "Prefix DataSize:", "66:", 1, 1},
        {"2E 67 66 67 90", "", "Prefix AddrSize:", "67:", 1, 2},
        {"66 F3 90", "", "Prefix REP:", "66:F3:", 1, 1},
        {"F0 2E 67 F2 90", "", "Prefix REP:", "F0:2E:67:F2:", 1, 3},
        {"66 2E 3E 90", "", "Prefix CS:", "2E:", 0, 2},
        {"F0 2E 66 3E 90", "", "Prefix CS:", "2E:", 0, 2},
        // Two or more prefixes between the segment prefixes: the entry still
        // ends on the first one, and the rest start the next entry.
        {"2E 66 67 3E 90", "", "Prefix CS:", "2E:", 0, 1},
        {"66 2E F0 67 64 90", "", "Prefix CS:", "2E:", 0, 2},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// Prefixes reaching the families: lock text in front, segment in memory
// operands only, the repeat prefix accepted before the scalar 0F forms (its
// byte then counted in opcode_size), and the register forms of the opcodes
// whose direction and width bits do not describe their operands.
TEST(DecoderFrame, PrefixesAndDispatchThroughTheFamilies) {
    const DecodeCase cases[] = {
        {"F0 01 08", "lock add Dword ptr DS:[eax],ecx", "", "F0:0108", 2, 1},
        {"2E 8B 00", "mov eax,Dword ptr CS:[eax]", "", "2E:8B00", 2, 1},
        {"F3 0F 10 00", "movss xmm0,Dword ptr DS:[eax]", "", "F3:0F1000", 4, 0},
        {"67 F3 0F 10 45 11", "movss xmm0,Dword ptr DS:[DI+11]", "", "67:F3:0F104511", 5, 1},
        {"F0 0F C7 08", "lock cmpxchg8b Qword ptr DS:[eax]", "", "F0:0FC708", 3, 1},
        {"66 91", "xchg ax, cx", "", "66:91", 1, 1},
        {"97", "xchg eax, edi", "", "97", 1, 0},
        {"62 C1", "bound eax, ecx", "", "62C1", 2, 0},
        {"63 C1", "arpl ecx, eax", "", "63C1", 2, 0},
        {"C4 C1", "les eax, ecx", "", "C4C1", 2, 0},
        {"C5 C1", "lds eax, ecx", "", "C5C1", 2, 0},
        {"80 C0 FF", "add al, -01", "", "80C0FF", 3, 0},
        {"81 C0 78 56 34 12", "add eax, 12345678", "", "81C0 78563412", 6, 0},
        {"82 C0 01", "add al, 01", "", "82C001", 3, 0},
        {"83 C0 FF", "add eax, -01", "", "83C0FF", 3, 0},
        {"86 C8", "xchg al, cl", "", "86C8", 2, 0},
        {"87 C8", "xchg eax, ecx", "", "87C8", 2, 0},
        {"8C D8", "mov ax, DS", "", "8CD8", 2, 0},
        {"8E D8", "mov DS, ax", "Segment Is Being Modified!", "8ED8", 2, 0},
        {"66 8E D8", "mov DS, ax", "Segment Is Being Modified!", "66:8ED8", 2, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(DecoderFrame, DecodingResumesAfterTheEntry) {
    struct Case {
        const char* bytes;
        uint32_t next_start;   // where the listing's next decode begins
        const char* next_hex;  // that entry's hex
    };
    const Case cases[] = {
        {"66 66 90", 1, "66:90"},
        {"F3 90", 1, "90"},
        {"2E 3E 90", 1, "3E:90"},
        {"2E 66 3E 90", 1, "66:3E:90"},
        {"2E 66 67 3E 90", 1, "66:67:3E:90"},
        {"F0 66 66 90", 2, "66:90"},
    };
    for (const auto& c : cases) {
        auto bytes = hex_bytes(c.bytes);
        auto first = decode_at(bytes);
        EXPECT_EQ(first.consumed, c.next_start) << c.bytes;
        EXPECT_EQ(decode_at(bytes, c.next_start).opcode_hex, c.next_hex) << c.bytes;
    }
}

// Walks every run of up to four prefixes followed by a nop, as a listing
// would: every entry's sizes equal the bytes it consumed, and the walk ends
// exactly on the last byte.
TEST(DecoderFrame, EveryPrefixRunListsWithAddressesOnTheBytes) {
    const uint8_t prefixes[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3};
    const int n = sizeof prefixes;
    std::vector<uint8_t> bytes;
    for (int len = 1; len <= 4; ++len) {
        int total = 1;
        for (int i = 0; i < len; ++i) total *= n;
        for (int combo = 0; combo < total; ++combo) {
            bytes.clear();
            for (int i = 0, c = combo; i < len; ++i, c /= n) bytes.push_back(prefixes[c % n]);
            bytes.push_back(0x90);
            const uint32_t length = static_cast<uint32_t>(bytes.size());
            uint32_t index = 0, entries = 0;
            DecodedInstruction insn;
            while (index < length) {
                reset_instruction(insn);
                const uint32_t start = index;
                decode_instruction(insn, bytes.data(), length, index);
                ASSERT_EQ(index + 1 - start, insn.opcode_size + insn.prefix_size)
                    << "run " << combo << " of length " << len << " at " << start;
                ASSERT_LT(std::strlen(insn.opcode_hex), sizeof insn.opcode_hex);
                ++index;
                ++entries;
            }
            ASSERT_EQ(index, length);
            ASSERT_LE(entries, length);
        }
    }
}

// The bytes left when an instruction runs past the end of the data form one
// "???" entry; nothing past the end is read, the listing ends on the last byte.
TEST(DecoderFrame, CutOffInstructionBecomesOneEntryOfTheRemainingBytes) {
    const DecodeCase cases[] = {
        {"E8 10 00", "???", "", "E81000", 3, 0},
        {"66", "???", "", "66", 1, 0},
        {"0F", "???", "", "0F", 1, 0},
        {"66 C2 01", "???", "", "66C201", 3, 0},
        {"F0 2E 66 B8 01", "???", "", "F02E66B801", 5, 0},
        {"9A 11 22 33 44 55", "???", "", "9A1122334455", 6, 0},
        // A repeat prefix is not judged misplaced on the strength of a byte past the end.
        {"F3", "???", "", "F3", 1, 0},
        {"F3 0F", "???", "", "F30F", 2, 0},
        {"66 F3 0F", "???", "", "66F30F", 3, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(DecoderFrame, CutOffNeverReadsPastTheGivenLength) {
    // The byte at code[length] is poisoned: a decoder that read it would show
    // a complete call instead of the cut-off entry.
    const uint8_t code[] = {0x90, 0xE8, 0x10, 0x00, 0x00, 0x00};
    DecodedInstruction insn;
    insn.address = 0x1234;
    reset_instruction(insn);
    uint32_t index = 1;
    decode_instruction(insn, code, 5, index);
    EXPECT_STREQ(insn.text, "???");
    EXPECT_STREQ(insn.opcode_hex, "E8100000");
    EXPECT_EQ(insn.opcode_size, 4);
    EXPECT_EQ(insn.prefix_size, 0);
    EXPECT_EQ(index, 4u);
    EXPECT_EQ(insn.address, 0x1234u);
}

TEST(DecoderFrame, InstructionEndingOnTheLastByteIsComplete) {
    // Heap buffer of exactly the instruction's size: ASan reports any read
    // beyond it. Exercised at both sides of the padded-window threshold.
    for (uint32_t lead : {0u, kDecodeWindow - 5, kDecodeWindow - 4, kDecodeWindow}) {
        std::vector<uint8_t> bytes(lead, 0x90);
        for (uint8_t b : {0xE9, 0x00, 0x00, 0x00, 0x00}) bytes.push_back(b);
        auto d = decode_at(bytes, lead);
        EXPECT_EQ(d.consumed, 5u) << lead;
        EXPECT_EQ(d.opcode_size + d.prefix_size, 5u) << lead;
        EXPECT_NE(d.text, "???") << lead;
    }
}

TEST(DecoderFrame, IndexAtOrPastTheEndLeavesTheRecordAlone) {
    const uint8_t code[] = {0x90};
    DecodedInstruction insn;
    reset_instruction(insn);
    uint32_t index = 1;
    decode_instruction(insn, code, 1, index);
    EXPECT_EQ(index, 1u);
    EXPECT_STREQ(insn.text, "");
    EXPECT_EQ(insn.opcode_size, 1);
}

TEST(DecoderFrame, ResetEmptiesTextsAndKeepsTheAddress) {
    DecodedInstruction insn;
    std::strcpy(insn.text, "x");
    std::strcpy(insn.remark, "y");
    std::strcpy(insn.opcode_hex, "z");
    insn.address = 0x00401005;
    insn.opcode_size = 7;
    insn.prefix_size = 3;
    reset_instruction(insn);
    EXPECT_STREQ(insn.text, "");
    EXPECT_STREQ(insn.remark, "");
    EXPECT_STREQ(insn.opcode_hex, "");
    EXPECT_EQ(insn.opcode_size, 1);
    EXPECT_EQ(insn.prefix_size, 0);
    EXPECT_EQ(insn.address, 0x00401005u);
}

TEST(DecoderFrame, OperandReadersGiveValueAndStreamOrder) {
    const uint8_t code[] = {0x00, 0x78, 0x56, 0x34, 0x12};
    OperandValue d = read_dword_operand(code, 1);
    EXPECT_EQ(d.value, 0x12345678u);
    EXPECT_EQ(d.stream_order, 0x78563412u);
    OperandValue w = read_word_operand(code, 1);
    EXPECT_EQ(w.value, 0x5678u);
    EXPECT_EQ(w.stream_order, 0x7856u);
    const uint8_t high[] = {0xFF, 0x80, 0x01, 0xFE};
    EXPECT_EQ(read_dword_operand(high, 0).value, 0xFE0180FFu);
    EXPECT_EQ(read_dword_operand(high, 0).stream_order, 0xFF8001FEu);
}

}  // namespace
}  // namespace korvane
