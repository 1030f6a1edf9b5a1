// Register forms (mod 3) of the two-byte opcodes, decoded through
// decode_instruction.
#include <gtest/gtest.h>

#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

using decode_test::DecodeCase;

// Each row gives the input bytes, the expected text, the expected error text (empty when the bytes
// decode), the expected hex dump, and two counts: opcode_size and the prefix bytes left out of it.
// The two counts add up to the row's input length, so 66 0F 00 E9 has 3 and 1. In the dump a colon
// follows each prefix, and a space stands before an immediate. Keep these relations when adding a
// row.
TEST(TwoByteRegister, SystemGroupsAndControlRegisters) {
    // The second opcode byte picks a group, and bits 5 to 3 of the ModRM byte, the reg field, pick
    // the member. D8 is 11 011 000: reg 3 gives ltr and rm 0 gives ax, while F0 and FF have reg 6
    // and 7, which 0F 00 does not define. Under 0F 01 some whole ModRM values name an instruction
    // without operands, such as C1 for vmcall. In the control and debug register moves reg is the
    // register number, so 0F 22 D8 writes cr3 from eax.
    const DecodeCase cases[] = {
        {"0F 00 C1", "sldt cx", "", "0F00C1", 3, 0},
        {"0F 00 D8", "ltr ax", "", "0F00D8", 3, 0},
        {"66 0F 00 E9", "verw cx", "", "66:0F00E9", 3, 1},
        {"0F 00 F0", "???", "Invalid Instruction", "0F00F0", 3, 0},
        {"0F 00 FF", "???", "Invalid Instruction", "0F00FF", 3, 0},
        {"0F 01 C1", "vmcall", "", "0F01C1", 3, 0},
        {"66 0F 01 D9", "vmmcall", "", "66:0F01D9", 3, 1},  // the prefix has no effect
        {"0F 01 E0", "smsw ax", "", "0F01E0", 3, 0},
        {"0F 01 F3", "lmsw bx", "", "0F01F3", 3, 0},
        {"0F 01 F9", "rdtscp", "", "0F01F9", 3, 0},
        {"0F 01 E8", "serialize", "", "0F01E8", 3, 0},
        {"0F 02 C1", "lar eax, ecx", "", "0F02C1", 3, 0},
        {"66 0F 03 C1", "lsl ax, cx", "", "66:0F03C1", 3, 1},
        {"0F 0D C1", "prefetch ecx", "", "0F0DC1", 3, 0},
        {"0F 0D C9", "prefetchw ecx", "", "0F0DC9", 3, 0},
        {"66 0F 0D C9", "prefetchw cx", "", "66:0F0DC9", 3, 1},
        {"0F 0D D1", "nop ecx", "", "0F0DD1", 3, 0},
        {"0F 18 C1", "prefetchnta, ecx", "", "0F18C1", 3, 0},
        {"0F 18 D9", "prefetcht2, ecx", "", "0F18D9", 3, 0},
        {"66 0F 18 C9", "prefetcht0, cx", "", "66:0F18C9", 3, 1},
        {"0F 18 E1", "nop ecx", "", "0F18E1", 3, 0},
        {"0F 20 C1", "mov ecx,cr0", "", "0F20C1", 3, 0},
        {"66 0F 20 C1", "mov cx,cr0", "", "66:0F20C1", 3, 1},
        {"0F 22 D8", "mov cr3,eax", "", "0F22D8", 3, 0},
        {"0F 21 C8", "mov eax,dr1", "", "0F21C8", 3, 0},
        {"0F 23 F8", "mov dr7,eax", "", "0F23F8", 3, 0},
        {"0F 22 E0", "mov cr4,eax", "", "0F22E0", 3, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// For the fences only the reg field matters. E8 and E9 both have reg 5 and must give lfence, and
// F8 and FF both have reg 7 and must give sfence, so a decoder that matched just the rm 0
// encodings would fail here. E0 has reg 4, which must stay invalid in this form.
TEST(TwoByteRegister, FencesAndTheAEGroup) {
    const DecodeCase cases[] = {
        {"0F AE F8", "sfence", "", "0FAEF8", 3, 0},
        {"0F AE E8", "lfence", "", "0FAEE8", 3, 0},
        {"0F AE F0", "mfence", "", "0FAEF0", 3, 0},
        {"0F AE E9", "lfence", "", "0FAEE9", 3, 0},
        {"0F AE FF", "sfence", "", "0FAEFF", 3, 0},
        {"0F AE E0", "???", "Invalid Instruction", "0FAEE0", 3, 0},
        {"0F AE C1", "fxsave ecx", "", "0FAEC1", 3, 0},
        {"66 0F AE D1", "ldmxcsr cx", "", "66:0FAED1", 3, 1},
        {"0F AE DF", "stmxcsr edi", "", "0FAEDF", 3, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// The SSE moves and conversions separate operands with ", ".
TEST(TwoByteRegister, SseMovesAndConversions) {
    // Opcode pairs differ in direction. C1 has reg 0 and rm 1, so 0F 10 writes xmm0 from xmm1 and
    // 0F 11 writes xmm1 from xmm0. The conversions mix register files: 2A reads an mm register,
    // while 2C and 2D write one. The comisd row differs from the others in two ways: its operands
    // are joined by a bare comma, and its 66 picks another instruction instead of an operand size,
    // so it counts in opcode_size (4 and 0).
    const DecodeCase cases[] = {
        {"0F 10 C1", "movups xmm0, xmm1", "", "0F10C1", 3, 0},
        {"0F 11 C1", "movups xmm1, xmm0", "", "0F11C1", 3, 0},
        {"0F 28 D3", "movaps xmm2, xmm3", "", "0F28D3", 3, 0},
        {"0F 29 D3", "movaps xmm3, xmm2", "", "0F29D3", 3, 0},
        {"0F 12 C1", "movhlps xmm0, xmm1", "", "0F12C1", 3, 0},
        {"0F 16 C1", "movhlhps xmm0, xmm1", "", "0F16C1", 3, 0},
        {"0F 13 C1", "movlps xmm1, xmm0", "", "0F13C1", 3, 0},
        {"0F 17 C1", "movhps xmm1, xmm0", "", "0F17C1", 3, 0},
        {"0F 14 C1", "unpcklps xmm0, xmm1", "", "0F14C1", 3, 0},
        {"0F 15 FF", "unpckhps xmm7, xmm7", "", "0F15FF", 3, 0},
        {"0F 2A C1", "cvtpi2ps xmm0, mm1", "", "0F2AC1", 3, 0},
        {"0F 2C C1", "cvttps2pi mm0, xmm1", "", "0F2CC1", 3, 0},
        {"0F 2D C1", "cvtps2pi mm0, xmm1", "", "0F2DC1", 3, 0},
        {"0F 2E C1", "ucomiss xmm0, xmm1", "", "0F2EC1", 3, 0},
        {"66 0F 2F C1", "comisd xmm0,xmm1", "", "66:0F2FC1", 4, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// A repeat prefix selects the scalar form, replaces the whole text and is
// counted in opcode_size.
TEST(TwoByteRegister, ScalarFormsUnderARepeatPrefix) {
    // Only the repeat prefix moves into opcode_size. In 66 F3 0F 2A C1 the F3 makes it 4, and the
    // 66 remains a separate prefix that does not narrow ecx. The F0 before addss is likewise
    // counted apart and leaves no "lock" in the text. A compare immediate with a predicate name
    // goes into the mnemonic, so 04 gives cmpneqss with no third operand, while 09 has no name
    // here and is printed as an operand. Either way the immediate is part of the size, which makes
    // 5.
    const DecodeCase cases[] = {
        {"F3 0F 10 C1", "movss xmm0, xmm1", "", "F3:0F10C1", 4, 0},
        {"F3 0F 11 C1", "movss xmm1, xmm0", "", "F3:0F11C1", 4, 0},
        {"F3 0F 2A C1", "cvtsi2ss xmm0, ecx", "", "F3:0F2AC1", 4, 0},
        {"66 F3 0F 2A C1", "cvtsi2ss xmm0, ecx", "", "66:F3:0F2AC1", 4, 1},
        {"F3 0F 2C C1", "cvttss2si eax, xmm1", "", "F3:0F2CC1", 4, 0},
        {"F2 0F 2D D7", "cvtsd2si edx,xmm7", "", "F2:0F2DD7", 4, 0},
        {"F3 0F 51 C1", "sqrtss xmm0,xmm1", "", "F3:0F51C1", 4, 0},
        {"F3 0F 53 C1", "rcpss xmm0,xmm1", "", "F3:0F53C1", 4, 0},
        {"F2 0F 59 C1", "mulsd xmm0,xmm1", "", "F2:0F59C1", 4, 0},
        {"F3 0F 5F C1", "maxss xmm0,xmm1", "", "F3:0F5FC1", 4, 0},
        {"F3 0F C2 C1 04", "cmpneqss xmm0,xmm1", "", "F3:0FC2C1 04", 5, 0},
        {"F2 0F C2 C1 09", "cmpsd xmm0,xmm1,09", "", "F2:0FC2C1 09", 5, 0},
        {"F0 F3 0F 58 C1", "addss xmm0,xmm1", "", "F0:F3:0F58C1", 4, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(TwoByteRegister, PackedSseAndCompare) {
    // A 66 that selects the packed double form counts in opcode_size, so movmskpd has 4 where
    // movmskps has 3. The cmpps rows sit on both sides of the limit for named predicates: 07 is
    // still folded into the name as cmpordps, and 08 is the first value printed as a plain
    // immediate. The shufps immediate has no such names and is always shown, in hex without a
    // prefix.
    const DecodeCase cases[] = {
        {"0F 50 C1", "movmskps eax,xmm1", "", "0F50C1", 3, 0},
        {"66 0F 50 C1", "movmskpd eax,xmm1", "", "66:0F50C1", 4, 0},
        {"0F 51 C1", "sqrtps xmm0,xmm1", "", "0F51C1", 3, 0},
        {"0F 54 C1", "andps xmm0,xmm1", "", "0F54C1", 3, 0},
        {"0F 57 C0", "xorps xmm0,xmm0", "", "0F57C0", 3, 0},
        {"0F 5F C1", "maxps xmm0,xmm1", "", "0F5FC1", 3, 0},
        {"0F C2 C1 03", "cmpunordps xmm0,xmm1", "", "0FC2C1 03", 4, 0},
        {"0F C2 C1 07", "cmpordps xmm0,xmm1", "", "0FC2C1 07", 4, 0},
        {"0F C2 C1 08", "cmpps xmm0,xmm1,08", "", "0FC2C1 08", 4, 0},
        {"0F C6 C1 1B", "shufps xmm0,xmm1,1B", "", "0FC6C1 1B", 4, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(TwoByteRegister, Mmx) {
    // In the shift groups 71 and 72 the reg field chooses the operation and rm the register: D1
    // has reg 2 and gives psrlw, E1 has reg 4 and gives psraw. Reg 0 and reg 3 are invalid, yet
    // those rows still expect size 4, because the immediate is consumed before or despite the
    // rejection. A decoder that stopped at the ModRM byte would report 3. For 6E, C5 and D7 a 66
    // switches mm to xmm and therefore moves into opcode_size.
    const DecodeCase cases[] = {
        {"0F 60 C1", "punpcklbw mm0,mm1", "", "0F60C1", 3, 0},
        {"0F 6B C1", "packssdw mm0,mm1", "", "0F6BC1", 3, 0},
        {"0F 6E C1", "movd mm0,ecx", "", "0F6EC1", 3, 0},
        {"66 0F 6E C1", "movd xmm0,ecx", "", "66:0F6EC1", 4, 0},
        {"0F 7E C1", "movd ecx,mm0", "", "0F7EC1", 3, 0},
        {"0F 6F C1", "movq mm0,mm1", "", "0F6FC1", 3, 0},
        {"0F 7F C1", "movq mm1,mm0", "", "0F7FC1", 3, 0},
        {"0F 70 C1 9A", "pshufw mm0,mm1,9A", "", "0F70C1 9A", 4, 0},
        {"0F 74 C1", "pcmpeqb mm0,mm1", "", "0F74C1", 3, 0},
        {"0F 76 C1", "pcmpeqd mm0,mm1", "", "0F76C1", 3, 0},
        {"0F 71 D1 05", "psrlw mm1,05", "", "0F71D1 05", 4, 0},
        {"0F 71 E1 05", "psraw mm1,05", "", "0F71E1 05", 4, 0},
        {"0F 72 F1 1F", "pslld mm1,1F", "", "0F72F1 1F", 4, 0},
        {"0F 71 C1 05", "???", "Invalid Instruction", "0F71C1 05", 4, 0},
        {"0F 72 D9 05", "???", "Invalid Instruction", "0F72D9 05", 4, 0},
        {"0F C4 C1 02", "pinsrw mm0,cx,02", "", "0FC4C1 02", 4, 0},
        {"0F C5 C1 02", "pextrw eax,mm1,02", "", "0FC5C1 02", 4, 0},
        {"66 0F C5 C1 02", "pextrw eax,xmm1,02", "", "66:0FC5C1 02", 5, 0},
        {"0F D1 C1", "psrlw mm0,mm1", "", "0FD1C1", 3, 0},
        {"0F F8 C1", "psubb mm0,mm1", "", "0FF8C1", 3, 0},
        {"0F FE C1", "paddd mm0,mm1", "", "0FFEC1", 3, 0},
        {"0F F7 C1", "maskmovq mm0,mm1", "", "0FF7C1", 3, 0},
        {"0F EF C0", "pxor mm0,mm0", "", "0FEFC0", 3, 0},
        // The specific rows win over the MMX row D1..FE.
        {"0F D7 C1", "pmovmskb eax,mm1", "", "0FD7C1", 3, 0},
        {"66 0F D7 C1", "pmovmskb eax,xmm1", "", "66:0FD7C1", 4, 0},
        {"0F E7 C1", "movntq ecx,mm0", "", "0FE7C1", 3, 0},
        {"66 0F E7 C1", "movntq cx,mm0", "", "66:0FE7C1", 3, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(TwoByteRegister, IntegerRows) {
    // The low four bits of the cmov and set opcodes are the condition: 44 and 94 end in 4 for "e",
    // 4F and 9F end in F for "g". The bit tests, shld, cmpxchg and xadd put rm first and reg
    // second, while cmov, imul and movzx do the opposite. Byte operands use the old numbering, so
    // rm 7 is bh and rm 4 is ah. In movzx a 66 narrows the destination but not the byte source.
    // Here F0 does show as "lock", and it stays outside opcode_size.
    const DecodeCase cases[] = {
        {"0F 44 C1", "cmove eax,ecx", "", "0F44C1", 3, 0},
        {"66 0F 4F C1", "cmovg ax,cx", "", "66:0F4FC1", 3, 1},
        {"0F 94 C0", "sete al", "", "0F94C0", 3, 0},
        {"66 0F 9F C7", "setg bh", "", "66:0F9FC7", 3, 1},
        {"0F A3 C1", "bt ecx,eax", "", "0FA3C1", 3, 0},
        {"0F AB C1", "bts ecx,eax", "", "0FABC1", 3, 0},
        {"0F B3 C1", "btr ecx,eax", "", "0FB3C1", 3, 0},
        {"66 0F BB C1", "btc cx,ax", "", "66:0FBBC1", 3, 1},
        {"0F A4 C1 04", "shld ecx,eax,04", "", "0FA4C1 04", 4, 0},
        {"0F A5 C1", "shld ecx,eax,cl", "", "0FA5C1", 3, 0},
        {"0F AC D0 1F", "shrd eax,edx,1F", "", "0FACD0 1F", 4, 0},
        {"66 0F AD D0", "shrd ax,dx,cl", "", "66:0FADD0", 3, 1},
        {"0F AF C1", "imul eax,ecx", "", "0FAFC1", 3, 0},
        {"0F B0 C1", "cmpxchg cl,al", "", "0FB0C1", 3, 0},
        {"0F B1 C1", "cmpxchg ecx,eax", "", "0FB1C1", 3, 0},
        {"66 0F B1 C1", "cmpxchg cx,ax", "", "66:0FB1C1", 3, 1},
        {"F0 0F B1 C1", "lock cmpxchg ecx,eax", "", "F0:0FB1C1", 3, 1},
        {"0F B2 C1", "lss eax,ecx", "", "0FB2C1", 3, 0},
        {"66 0F B4 C1", "lfs ax,ecx", "", "66:0FB4C1", 3, 1},
        {"0F B5 C1", "lgs eax,ecx", "", "0FB5C1", 3, 0},
        {"0F B6 C1", "movzx eax,cl", "", "0FB6C1", 3, 0},
        {"66 0F B6 C1", "movzx ax,cl", "", "66:0FB6C1", 3, 1},
        {"0F B7 C1", "movzx eax,cx", "", "0FB7C1", 3, 0},
        {"0F BE C4", "movsx eax,ah", "", "0FBEC4", 3, 0},
        {"66 0F BF C1", "movsx ax,cx", "", "66:0FBFC1", 3, 1},
        {"0F BC C1", "bsf eax,ecx", "", "0FBCC1", 3, 0},
        {"66 0F BC C1", "bsf ax,ecx", "", "66:0FBCC1", 3, 1},
        {"66 0F BD C1", "bsr ax,ecx", "", "66:0FBDC1", 3, 1},
        {"0F C0 C1", "xadd cl,al", "", "0FC0C1", 3, 0},
        {"0F C1 C1", "xadd ecx,eax", "", "0FC1C1", 3, 0},
        {"F0 0F C1 C1", "lock xadd ecx,eax", "", "F0:0FC1C1", 3, 1},
        {"0F BA E1 05", "bt ecx,05", "", "0FBAE1 05", 4, 0},
        {"66 0F BA F9 1F", "btc cx,1F", "", "66:0FBAF9 1F", 4, 1},
        {"0F BA C1 05", "???", "Invalid Instruction", "0FBAC1 05", 4, 0},
        {"0F BA D9 05", "???", "Invalid Instruction", "0FBAD9 05", 4, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

}  // namespace
}  // namespace korvane
