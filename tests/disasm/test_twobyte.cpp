// Two-byte dispatch: the classification of the second byte, the forms
// without ModRM (system instructions, near jumps, bswap, undefined bytes) and
// the routing to the memory and register decoders, with the prefixes that
// reach 0F.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disasm/families.h"
#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

using decode_test::decode_at;
using decode_test::DecodeCase;

TEST(TwoByte, CompleteInstructions) {
    const DecodeCase cases[] = {
        {"0F 31", "rdtsc", "", "0F31", 2, 0},
        {"0F 05", "SysCall", "", "0F05", 2, 0},
        {"0F 0B", "ud2", "", "0F0B", 2, 0},
        {"0F A2", "cpuid", "", "0FA2", 2, 0},
        {"0F A0", "push fs", "", "0FA0", 2, 0},
        {"0F A9", "pop gs", "", "0FA9", 2, 0},
        {"0F 77", "emms", "", "0F77", 2, 0},
        {"0F 34", "sysenter", "", "0F34", 2, 0},
        {"0F AA", "rsm", "", "0FAA", 2, 0},
        {"0F C8", "bswap eax", "", "0FC8", 2, 0},
        {"0F CF", "bswap edi", "", "0FCF", 2, 0},
        {"66 0F C8", "bswap ax", "", "66:0FC8", 2, 1},
        {"66 0F CC", "bswap sp", "", "66:0FCC", 2, 1},
        {"F0 0F A2", "lock cpuid", "", "F0:0FA2", 2, 1},  // the text goes after "lock "
        {"2E 0F 31", "rdtsc", "", "2E:0F31", 2, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// Undefined second bytes are two-byte entries: the next byte decodes on its own.
TEST(TwoByte, UndefinedSecondBytesAreTwoByteEntries) {
    const DecodeCase cases[] = {
        {"0F 04 90", "???", "", "0F04", 2, 0},
        // Register-only opcodes with a memory ModRM, and cmpxchg8b's register
        // form and its mod 0 with a reg other than 1, are "???" of two bytes.
        {"0F 50 00", "???", "", "0F50", 2, 0},
        {"0F 71 10 05", "???", "", "0F71", 2, 0},
        {"0F C7 C8", "???", "", "0FC7", 2, 0},
        {"0F C7 00", "???", "", "0FC7", 2, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// Second bytes, maps and ModRM forms that real code uses and that the table
// decodes whole (they were two-byte "???" entries before): the 0F 38 and 0F
// 3A maps, MMX/SSE2 additions, 3DNow!, ud0, the 66-selected SSE2 forms, and
// 0F BA and cmpxchg8b with any memory operand, and the control and debug
// register moves, which ignore mod.
TEST(TwoByte, TableFormsDecodeWhole) {
    const DecodeCase cases[] = {
        {"0F 38 00 C1", "pshufb mm0,mm1", "", "0F3800C1", 4, 0},
        {"0F 3A 0F C1 08", "palignr mm0,mm1,08", "", "0F3A0FC1 08", 5, 0},
        {"0F 73 D0 05", "psrlq mm0,05", "", "0F73D0 05", 4, 0},
        {"0F 0F C1 B4", "pfmul mm0,mm1", "", "0F0FC1 B4", 4, 0},
        {"0F D4 C1", "paddq mm0,mm1", "", "0FD4C1", 3, 0},
        {"0F FF 00", "ud0 eax,Dword ptr DS:[eax]", "", "0FFF00", 3, 0},
        {"66 0F 5A C1", "cvtpd2ps xmm0,xmm1", "", "66:0F5AC1", 4, 0},
        {"0F BA 20 05", "bt Dword ptr DS:[eax],05", "", "0FBA20 05", 4, 0},
        {"0F C7 48 10", "cmpxchg8b Qword ptr DS:[eax+10]", "", "0FC74810", 4, 0},
        {"0F 20 00", "mov eax,cr0", "", "0F2000", 3, 0},
        {"0F 23 22", "mov dr4,edx", "", "0F2322", 3, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(TwoByte, NearJumps) {
    const DecodeCase cases[] = {
        {"0F 85 10 00 00 00", "jnz 00401016", "", "0F85 10000000", 6, 0},
        {"66 0F 85 10 00 00 00", "jnz 00401017", "", "66:0F85 10000000", 6, 1},
        {"0F 8A FE FF FF FF", "jpe 00401004", "", "0F8A FEFFFFFF", 6, 0},
        {"0F 8B 00 00 00 00", "jpo 00401006", "", "0F8B 00000000", 6, 0},
        {"0F 80 FA FF FF FF", "jo 00401000", "", "0F80 FAFFFFFF", 6, 0},
        {"0F 8F 78 56 34 12", "jg 1274667E", "", "0F8F 78563412", 6, 0},
        {"2E 66 0F 84 00 00 00 00", "jz 00401008", "", "2E:66:0F84 00000000", 6, 2},
        // The target wraps modulo 2^32.
        {"0F 84 00 00 00 00", "jz 00000002", "", "0F84 00000000", 6, 0, 0xFFFFFFFC},
        {"0F 8C F0 FF FF FF", "jl FFFFFFF6", "", "0F8C F0FFFFFF", 6, 0, 0x00000000},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// The ModRM kinds reach the register decoder for mod 3 and the memory
// decoder otherwise; the 0F byte is counted once, prefixes as prefixes.
TEST(TwoByte, ModrmFormsRouteByMod) {
    const DecodeCase cases[] = {
        {"0F 20 C0", "mov eax,cr0", "", "0F20C0", 3, 0},
        {"0F AF C1", "imul eax,ecx", "", "0FAFC1", 3, 0},
        {"0F B6 45 FC", "movzx eax,Byte ptr SS:[ebp-04]", "", "0FB645FC", 4, 0},
        {"0F C7 08", "cmpxchg8b Qword ptr DS:[eax]", "", "0FC708", 3, 0},
        {"0F C7 0C 24", "cmpxchg8b Qword ptr SS:[esp]", "", "0FC70C24", 4, 0},
        {"66 0F AF C1", "imul ax,cx", "", "66:0FAFC1", 3, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// The repeat prefixes that the prefix stage lets through to 0F: the scalar
// form replaces the whole text and counts the F2/F3 byte in opcode_size.
TEST(TwoByte, RepeatPrefixBeforeTwoByteOpcodes) {
    const DecodeCase cases[] = {
        {"F3 0F 10 C1", "movss xmm0, xmm1", "", "F3:0F10C1", 4, 0},
        {"F2 0F 58 C1", "addsd xmm0,xmm1", "", "F2:0F58C1", 4, 0},
        {"F0 F3 0F 10 C1", "movss xmm0, xmm1", "", "F0:F3:0F10C1", 4, 1},  // no "lock " either
        {"66 F3 0F 2A C1", "cvtsi2ss xmm0, ecx", "", "66:F3:0F2AC1", 4, 1},
        {"F3 0F 10 00", "movss xmm0,Dword ptr DS:[eax]", "", "F3:0F1000", 4, 0},
        {"F3 0F 7F 00", "movdqu DQword ptr DS:[eax],xmm0", "", "F3:0F7F00", 4, 0},
        {"F3 0F 12 C1", "movsldup xmm0,xmm1", "", "F3:0F12C1", 4, 0},
        {"F3 67 0F 10 C1", "movss xmm0,xmm1", "", "F3:67:0F10C1", 4,
         1},  // the prefix must touch 0F
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(TwoByte, CutOffAtTheEndOfTheData) {
    const DecodeCase cases[] = {
        {"0F", "???", "", "0F", 1, 0},
        {"0F 85 10 00", "???", "", "0F851000", 4, 0},
        {"0F BA E1", "???", "", "0FBAE1", 3, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(TwoByte, SimpleClassifierTexts) {
    struct Case {
        uint8_t b2;
        bool opsize;
        TwoByteKind kind;
        const char* text;
    };
    const Case cases[] = {
        {0x05, false, TwoByteKind::Complete, "SysCall"},
        {0x38, false, TwoByteKind::Complete, "???"},
        {0x84, false, TwoByteKind::NearJump, "jz "},
        {0x8B, false, TwoByteKind::NearJump, "jpo "},
        {0xC9, true, TwoByteKind::Complete, "bswap cx"},
        {0xCA, false, TwoByteKind::Complete, "bswap edx"},
        {0x20, false, TwoByteKind::RegisterOnly, "???"},
        {0xBA, false, TwoByteKind::RegisterOnly, "???"},
        {0xC7, false, TwoByteKind::Cmpxchg8b, "cmpxchg8b"},
        {0xAF, false, TwoByteKind::ModrmForm, ""},
        {0xFE, false, TwoByteKind::ModrmForm, ""},
    };
    for (const auto& c : cases) {
        char text[50] = "stale";
        EXPECT_EQ(decode_0f_simple(c.b2, c.opsize, text), c.kind) << std::hex << int(c.b2);
        EXPECT_STREQ(text, c.text) << std::hex << int(c.b2);
    }
}

// Every second byte, with a register and with a memory ModRM, and with the
// prefixes that change sizes, renders a text and consumes what it counts.
// Behind F2/F3 the second bytes without a scalar form are the repeat entry.
TEST(TwoByte, EverySecondByteCountsItsBytes) {
    for (const char* prefix : {"", "66", "67", "F0", "F3", "F2", "66 F3", "F0 F2"}) {
        for (int b2 = 0; b2 < 256; ++b2) {
            for (int m : {0x00, 0x04, 0x05, 0x0C, 0x45, 0x84, 0xC1, 0xE8, 0xF8, 0xFF}) {
                std::vector<uint8_t> bytes = decode_test::hex_bytes(prefix);
                bytes.insert(bytes.end(),
                             {0x0F, uint8_t(b2), uint8_t(m), 0x24, 0x11, 0x22, 0x33, 0x44, 0x09});
                auto d = decode_at(bytes);
                SCOPED_TRACE(testing::Message() << prefix << " 0F " << std::hex << b2 << " " << m);
                EXPECT_EQ(d.consumed, d.opcode_size + d.prefix_size);
                if (d.remark == "Prefix REP:") continue;
                EXPECT_FALSE(d.text.empty());
                EXPECT_EQ(d.text.find("(null)"), std::string::npos);
                EXPECT_GE(d.opcode_size, 2u);
            }
        }
    }
}

// The dispatch and both two-byte decoders read only the window the frame
// guarantees: a heap block of exactly kDecodeWindow bytes starting at 0F (an
// overread shows under the address sanitizer), every second byte and ModRM,
// with the size- and repeat-flags set as the prefix stage would.
TEST(TwoByte, ReadsStayInsideTheDecodeWindow) {
    for (int flags = 0; flags < 4; ++flags) {
        PrefixState p;
        p.opsize_prefix = flags & 1;
        p.rep_prefix = flags & 2;
        p.operand_size = p.opsize_prefix ? 1 : 2;
        for (int b2 = 0; b2 < 256; ++b2) {
            for (int m = 0; m < 256; ++m) {
                std::vector<uint8_t> window(kDecodeWindow, 0xFF);
                window[0] = 0x0F;
                window[1] = uint8_t(b2);
                window[2] = uint8_t(m);
                DecodedInstruction insn;
                insn.address = 0x00401000;
                reset_instruction(insn);
                uint32_t index = 0;
                decode_0f(insn, window.data(), index, p);
                ASSERT_LT(index, kDecodeWindow) << std::hex << b2 << " " << m;
            }
        }
    }
}

}  // namespace
}  // namespace korvane
