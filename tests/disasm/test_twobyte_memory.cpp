// Two-byte (0F xx) opcodes with a memory operand, decoded through
// decode_instruction: the two-byte layout, the rows, the groups, the
// immediates and the repeat-prefix scalar forms.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "disasm/families.h"
#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

using decode_test::DecodeCase;

// The rows mix displacements, immediates and prefixes in one instruction. In 0F B6 45 FC the ModRM
// byte 45 is mod 1, reg 0, rm 5, so the base is ebp, which selects SS, and FC is the signed
// displacement -04. After 67 the same 45 means DI plus a byte, which is why the last row reads
// DS:[DI+11].
TEST(TwoByteMemory, WorkedExamples) {
    // The columns are the input bytes, the text, the remark, the hex column, the opcode size and
    // the prefix size. The two sizes add up to the input length: 66 0F AF 45 11 is 4 + 1. An F3
    // that selects a scalar form counts as opcode, so F3 0F C2 45 11 04 is 6 + 0. The pshufw row
    // is the longest, 2 opcode bytes, ModRM, SIB, 4 displacement bytes and the immediate, 9 in
    // all; its SIB 95 has base 5 under mod 0, so there is no base, just edx*4 plus the
    // displacement.
    const DecodeCase cases[] = {
        {"0F B6 45 FC", "movzx eax,Byte ptr SS:[ebp-04]", "", "0FB645FC", 4, 0},
        {"66 0F AF 45 11", "imul ax,Word ptr SS:[ebp+11]", "", "66:0FAF4511", 4, 1},
        {"66 0F B7 45 11", "movzx eax,Word ptr SS:[ebp+11]", "", "66:0FB74511", 4, 1},
        {"0F 18 45 11", "prefetchnta,Qword ptr SS:[ebp+11]", "", "0F184511", 4, 0},
        {"0F C2 45 11 08", "cmpps xmm0,DQword ptr SS:[ebp+11],08", "", "0FC24511 08", 5, 0},
        {"0F C2 45 11 03", "cmpunordps xmm0,DQword ptr SS:[ebp+11]", "", "0FC24511 03", 5, 0},
        {"F3 0F C2 45 11 04", "cmpneqss xmm0,Dword ptr SS:[ebp+11]", "", "F3:0FC24511 04", 6, 0},
        {"0F C7 0C 24", "cmpxchg8b Qword ptr SS:[esp]", "", "0FC70C24", 4, 0},
        {"0F C7 08", "cmpxchg8b Qword ptr DS:[eax]", "", "0FC708", 3, 0},
        {"0F 70 04 95 11 22 33 44 9A", "pshufw mm0,Qword ptr DS:[edx*4+44332211],9A", "",
         "0F700495 11223344 9A", 9, 0},
        {"0F 70 45 11 9A", "pshufw mm0,Qword ptr SS:[ebp+11],9A", "", "0F704511 9A", 5, 0},
        {"0F 0D 55 11", "prefetchwt1 Byte ptr SS:[ebp+11]", "", "0F0D5511", 4, 0},
        {"F3 0F 10 45 11", "movss xmm0,Dword ptr SS:[ebp+11]", "", "F3:0F104511", 5, 0},
        {"67 F3 0F 10 45 11", "movss xmm0,Dword ptr DS:[DI+11]", "", "67:F3:0F104511", 5, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// No "h" after any displacement; SIB forms with a 32-bit displacement put
// their only blank before it.
TEST(TwoByteMemory, TwoByteLayout) {
    // Byte displacements are signed (FC prints -04, F8 prints -08), while 16- and 32-bit ones
    // print as unsigned little-endian values, so FC FF becomes +FFFC. A base of ebp, esp or BP
    // gives SS and the others here DS, unless a segment prefix replaces it, as 2E does for [esp].
    // SIB 24 has no index, and SIB 05 under mod 0 has no base but a 32-bit displacement. In the F0
    // rows the "lock " already written must survive in front of the mnemonic.
    const DecodeCase cases[] = {
        {"0F AF 00", "imul eax,Dword ptr DS:[eax]", "", "0FAF00", 3, 0},
        {"0F AF 45 FC", "imul eax,Dword ptr SS:[ebp-04]", "", "0FAF45FC", 4, 0},
        {"0F AF 40 11", "imul eax,Dword ptr DS:[eax+11]", "", "0FAF4011", 4, 0},
        {"0F AF 05 11 22 33 44", "imul eax,Dword ptr DS:[44332211]", "", "0FAF0511223344", 7, 0},
        {"0F AF 80 11 22 33 44", "imul eax,Dword ptr DS:[eax+44332211]", "", "0FAF80 11223344", 7,
         0},
        {"0F AF 04 24", "imul eax,Dword ptr SS:[esp]", "", "0FAF0424", 4, 0},
        {"0F AF 44 00 11", "imul eax,Dword ptr DS:[eax+eax+11]", "", "0FAF440011", 5, 0},
        {"0F AF 04 05 11 22 33 44", "imul eax,Dword ptr DS:[eax+44332211]", "", "0FAF0405 11223344",
         8, 0},
        {"0F AF 84 00 11 22 33 44", "imul eax,Dword ptr DS:[eax+eax+44332211]", "",
         "0FAF8400 11223344", 8, 0},
        {"0F AF 84 24 00 01 00 00", "imul eax,Dword ptr SS:[esp+00000100]", "", "0FAF8424 00010000",
         8, 0},
        {"67 0F AF 06 11 22", "imul eax,Dword ptr DS:[2211]", "", "67:0FAF061122", 5, 1},
        {"67 0F AF 42 F8", "imul eax,Dword ptr SS:[BP+SI-08]", "", "67:0FAF42F8", 4, 1},
        {"67 0F AF 80 FC FF", "imul eax,Dword ptr DS:[BX+SI+FFFC]", "", "67:0FAF80FCFF", 5, 1},
        {"64 0F AF 00", "imul eax,Dword ptr FS:[eax]", "", "64:0FAF00", 3, 1},
        {"2E 0F B6 04 24", "movzx eax,Byte ptr CS:[esp]", "", "2E:0FB60424", 4, 1},
        {"F0 0F B1 08", "lock cmpxchg Dword ptr DS:[eax],ecx", "", "F0:0FB108", 3, 1},
        {"F0 0F C7 08", "lock cmpxchg8b Qword ptr DS:[eax]", "", "F0:0FC708", 3, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// One second byte covers several instructions here, and the reg field of ModRM, bits 3 to 5, picks
// the member. For 0F 01, 18 is reg 3 (lidt), 20 is reg 4 (smsw) and 38 is reg 7 (invlpg).
TEST(TwoByteMemory, SystemAndGroupRows) {
    // The operand keyword belongs to the member and not to the second byte: 0F 01 uses Fword for
    // the table pointers, Word for smsw and lmsw, and Byte for invlpg. The 66 before str adds a
    // prefix byte but leaves the keyword at Word, whereas before lsl it narrows both the register
    // and the memory operand.
    const DecodeCase cases[] = {
        {"0F 00 00", "sldt Word ptr DS:[eax]", "", "0F0000", 3, 0},
        {"66 0F 00 08", "str Word ptr DS:[eax]", "", "66:0F0008", 3, 1},
        {"0F 00 28", "verw Word ptr DS:[eax]", "", "0F0028", 3, 0},
        {"0F 01 00", "sgdt Fword ptr DS:[eax]", "", "0F0100", 3, 0},
        {"0F 01 18", "lidt Fword ptr DS:[eax]", "", "0F0118", 3, 0},
        {"0F 01 20", "smsw Word ptr DS:[eax]", "", "0F0120", 3, 0},
        {"0F 01 30", "lmsw Word ptr DS:[eax]", "", "0F0130", 3, 0},
        {"0F 01 38", "invlpg Byte ptr DS:[eax]", "", "0F0138", 3, 0},
        {"0F 02 00", "lar eax,Dword ptr DS:[eax]", "", "0F0200", 3, 0},
        {"66 0F 03 08", "lsl cx,Word ptr DS:[eax]", "", "66:0F0308", 3, 1},
        {"0F 0D 00", "prefetcht Qword ptr DS:[eax]", "", "0F0D00", 3, 0},
        {"0F 0D 08", "prefetchtW Qword ptr DS:[eax]", "", "0F0D08", 3, 0},
        {"0F 0D 94 24 00 01 00 00", "prefetchwt1 Byte ptr SS:[esp+00000100]", "",
         "0F0D942400010000", 8, 0},
        {"0F 18 08", "prefetcht0,Qword ptr DS:[eax]", "", "0F1808", 3, 0},
        {"0F 18 18", "prefetcht2,Qword ptr DS:[eax]", "", "0F1818", 3, 0},
        {"0F AE 00", "fxsave (512)Byte ptr DS:[eax]", "", "0FAE00", 3, 0},
        {"0F AE 08", "fxrstor (512)Byte ptr DS:[eax]", "", "0FAE08", 3, 0},
        {"0F AE 10", "ldmxcsr Dword ptr DS:[eax]", "", "0FAE10", 3, 0},
        {"0F AE 5D FC", "stmxcsr Dword ptr SS:[ebp-04]", "", "0FAE5DFC", 4, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// An undefined group member keeps its row's operand after "???", so the
// address it covers stays visible (only 0F 0D /2-7 stands bare); the
// remark's case follows the group.
TEST(TwoByteMemory, UndefinedGroupMembersShowTheirOperand) {
    const DecodeCase cases[] = {
        {"0F 00 30", "??? Word ptr DS:[eax]", "Invalid instruction", "0F0030", 3, 0},
        {"0F 00 7D 08", "??? Word ptr SS:[ebp+08]", "Invalid instruction", "0F007D08", 4, 0},
        {"0F 01 28", "??? Word ptr DS:[eax]", "Invalid instruction", "0F0128", 3, 0},
        {"0F 18 20", "nop Dword ptr DS:[eax]", "", "0F1820", 3, 0},
        {"0F 18 3C 24", "nop Dword ptr SS:[esp]", "", "0F183C24", 4, 0},
        {"0F AE 20", "xsave DS:[eax]", "", "0FAE20", 3, 0},
        {"0F AE 38", "clflush Byte ptr DS:[eax]", "", "0FAE38", 3, 0},
        {"0F 0D 10", "prefetchwt1 Byte ptr DS:[eax]", "", "0F0D10", 3, 0},
        {"0F 0D 3D 44 33 22 11", "prefetch Byte ptr DS:[11223344]", "", "0F0D3D44332211", 7, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// The reg fields vary so that a swapped reg and rm would show up: ModRM 38 is reg 7, rm 0, hence
// xmm7 with [eax]. Load and store partners such as 10 and 11, 12 and 13 or 6E and 7E check that
// the operand order turns round with the direction.
TEST(TwoByteMemory, SseAndMmxRows) {
    // A 66 is counted in two ways. Where it selects another instruction or register file, as in
    // movupd, comisd or movd with xmm0, it belongs to the opcode and the sizes are 4 and 0. Before
    // pmovmskb the text stays the same and the 66 is an ordinary prefix, giving 3 and 1. Both add
    // up to the same length, so a mix-up would show only in the separate columns.
    const DecodeCase cases[] = {
        {"0F 10 00", "movups xmm0,DQword ptr DS:[eax]", "", "0F1000", 3, 0},
        {"66 0F 10 00", "movupd xmm0,DQword ptr DS:[eax]", "", "66:0F1000", 4, 0},
        {"0F 11 08", "movups DQword ptr DS:[eax],xmm1", "", "0F1108", 3, 0},
        {"0F 12 10", "movlps xmm2,Qword ptr DS:[eax]", "", "0F1210", 3, 0},
        {"0F 13 18", "movlps Qword ptr DS:[eax],xmm3", "", "0F1318", 3, 0},
        {"0F 14 20", "unpcklps xmm4,DQword ptr DS:[eax]", "", "0F1420", 3, 0},
        {"0F 15 28", "unpckhps xmm5,DQword ptr DS:[eax]", "", "0F1528", 3, 0},
        {"0F 16 30", "movhps xmm6,Qword ptr DS:[eax]", "", "0F1630", 3, 0},
        {"0F 17 38", "movhps Qword ptr DS:[eax],xmm7", "", "0F1738", 3, 0},
        {"0F 28 00", "movaps xmm0,DQword ptr DS:[eax]", "", "0F2800", 3, 0},
        {"0F 29 00", "movaps DQword ptr DS:[eax],xmm0", "", "0F2900", 3, 0},
        {"0F 2A 00", "cvtpi2ps xmm0,Qword ptr DS:[eax]", "", "0F2A00", 3, 0},
        {"0F 2C 08", "cvttps2pi mm1,DQword ptr DS:[eax]", "", "0F2C08", 3, 0},
        {"0F 2D 08", "cvtps2pi mm1,DQword ptr DS:[eax]", "", "0F2D08", 3, 0},
        {"0F 2E 00", "ucomiss xmm0,Dword ptr DS:[eax]", "", "0F2E00", 3, 0},
        {"66 0F 2F 00", "comisd xmm0,Qword ptr DS:[eax]", "", "66:0F2F00", 4, 0},
        {"0F 51 00", "sqrtps xmm0,DQword ptr DS:[eax]", "", "0F5100", 3, 0},
        {"0F 54 00", "andps xmm0,DQword ptr DS:[eax]", "", "0F5400", 3, 0},
        {"0F 57 00", "xorps xmm0,DQword ptr DS:[eax]", "", "0F5700", 3, 0},
        {"0F 5F 00", "maxps xmm0,DQword ptr DS:[eax]", "", "0F5F00", 3, 0},
        {"0F C6 00 1B", "shufps xmm0,DQword ptr DS:[eax],1B", "", "0FC600 1B", 4, 0},
        {"0F 60 00", "punpcklbw mm0,Qword ptr DS:[eax]", "", "0F6000", 3, 0},
        {"0F 6B 00", "packssdw mm0,Qword ptr DS:[eax]", "", "0F6B00", 3, 0},
        {"0F 6E 00", "movd mm0,Dword ptr DS:[eax]", "", "0F6E00", 3, 0},
        {"66 0F 6E 00", "movd xmm0,Dword ptr DS:[eax]", "", "66:0F6E00", 4, 0},
        {"0F 6F 00", "movq mm0,Qword ptr DS:[eax]", "", "0F6F00", 3, 0},
        {"0F 74 00", "pcmpeqb mm0,Qword ptr DS:[eax]", "", "0F7400", 3, 0},
        {"0F 76 00", "pcmpeqd mm0,Qword ptr DS:[eax]", "", "0F7600", 3, 0},
        {"0F 7E 00", "movd Dword ptr DS:[eax],mm0", "", "0F7E00", 3, 0},
        {"66 0F 7E 00", "movd Dword ptr DS:[eax],xmm0", "", "66:0F7E00", 4, 0},
        {"0F 7F 00", "movq Qword ptr DS:[eax],mm0", "", "0F7F00", 3, 0},
        {"0F C4 00 03", "pinsrw mm0,Word ptr DS:[eax],03", "", "0FC400 03", 4, 0},
        {"0F C5 00 03", "pextrw eax,Qword ptr DS:[eax],03", "", "0FC500 03", 4, 0},
        {"0F D1 00", "psrlw mm0,Qword ptr DS:[eax]", "", "0FD100", 3, 0},
        {"0F FE 00", "paddd mm0,Qword ptr DS:[eax]", "", "0FFE00", 3, 0},
        {"0F F7 08", "maskmovq mm1,Qword ptr DS:[eax]", "", "0FF708", 3, 0},
        // pmovmskb and movntq have rows of their own.
        {"0F D7 08", "pmovmskb ecx,Qword ptr DS:[eax]", "", "0FD708", 3, 0},
        {"66 0F D7 08", "pmovmskb ecx,Qword ptr DS:[eax]", "", "66:0FD708", 3, 1},
        {"0F E7 08", "movntq Qword ptr DS:[eax],mm1", "", "0FE708", 3, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// Pairs with and without 66 show which operands follow the operand size. cmov, bts, shrd, cmpxchg,
// bsr and xadd narrow both the register and the memory keyword to 16 bits; sete and setg stay at
// Byte.
TEST(TwoByteMemory, IntegerRows) {
    // Two kinds of row keep a 32-bit register under 66: lfs, whose source stays Fword, and movsx
    // from a byte. The double shifts A4 and AC read an immediate after the displacement, while A5
    // and AD print cl and read nothing more: 66 0F AC 48 04 1F is 5 opcode bytes plus the prefix,
    // 0F A5 08 just 3.
    const DecodeCase cases[] = {
        {"0F 44 00", "cmove eax,Dword ptr DS:[eax]", "", "0F4400", 3, 0},
        {"66 0F 4F 08", "cmovg cx,Word ptr DS:[eax]", "", "66:0F4F08", 3, 1},
        {"0F 94 00", "sete Byte ptr DS:[eax]", "", "0F9400", 3, 0},
        {"66 0F 9F 00", "setg Byte ptr DS:[eax]", "", "66:0F9F00", 3, 1},
        {"0F A3 00", "bt Dword ptr DS:[eax],eax", "", "0FA300", 3, 0},
        {"66 0F AB 08", "bts Word ptr DS:[eax],cx", "", "66:0FAB08", 3, 1},
        {"0F B3 10", "btr Dword ptr DS:[eax],edx", "", "0FB310", 3, 0},
        {"0F BB 18", "btc Dword ptr DS:[eax],ebx", "", "0FBB18", 3, 0},
        {"0F A4 00 05", "shld Dword ptr DS:[eax],eax,05", "", "0FA400 05", 4, 0},
        {"66 0F AC 48 04 1F", "shrd Word ptr DS:[eax+04],cx,1F", "", "66:0FAC4804 1F", 5, 1},
        {"0F A5 08", "shld Dword ptr DS:[eax],ecx,cl", "", "0FA508", 3, 0},
        {"0F AD 08", "shrd Dword ptr DS:[eax],ecx,cl", "", "0FAD08", 3, 0},
        {"0F B0 08", "cmpxchg Byte ptr DS:[eax],cl", "", "0FB008", 3, 0},
        {"66 0F B1 08", "cmpxchg Word ptr DS:[eax],cx", "", "66:0FB108", 3, 1},
        {"0F B2 00", "lss eax,Fword ptr DS:[eax]", "", "0FB200", 3, 0},
        {"66 0F B4 00", "lfs eax,Fword ptr DS:[eax]", "", "66:0FB400", 3, 1},
        {"0F B5 00", "lgs eax,Fword ptr DS:[eax]", "", "0FB500", 3, 0},
        {"66 0F BE 00", "movsx eax,Byte ptr DS:[eax]", "", "66:0FBE00", 3, 1},
        {"0F BF 00", "movsx eax,Word ptr DS:[eax]", "", "0FBF00", 3, 0},
        {"0F BC 00", "bsf eax,Dword ptr DS:[eax]", "", "0FBC00", 3, 0},
        {"66 0F BD 00", "bsr ax,Word ptr DS:[eax]", "", "66:0FBD00", 3, 1},
        {"0F C0 00", "xadd Byte ptr DS:[eax],al", "", "0FC000", 3, 0},
        {"66 0F C1 00", "xadd Word ptr DS:[eax],ax", "", "66:0FC100", 3, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// F2/F3 before the scalar rows: the prefix byte counts in opcode_size, the
// whole text is replaced (no "repe "/"repne "/"lock "), F2 picks the same
// single-precision forms as F3.
TEST(TwoByteMemory, RepeatPrefixScalarForms) {
    // In these rows F3 gives the Dword forms, and F2 the Qword forms movsd and addsd. Other
    // prefixes still count as prefixes, so 66 F3 0F 2D 08 is 4 + 1. For 0F C2 an immediate of 0
    // goes into the mnemonic (cmpeqss) and leaves the text, though it stays in the hex and the
    // size; 09 names no predicate and is printed as an operand. A 67 between F3 and 0F gives the
    // same 5 + 1 as a 67 in front of F3.
    const DecodeCase cases[] = {
        {"F3 0F 10 00", "movss xmm0,Dword ptr DS:[eax]", "", "F3:0F1000", 4, 0},
        {"F3 0F 11 08", "movss Dword ptr DS:[eax],xmm1", "", "F3:0F1108", 4, 0},
        {"F2 0F 10 00", "movsd xmm0,Qword ptr DS:[eax]", "", "F2:0F1000", 4, 0},
        {"F3 0F 2A 00", "cvtsi2ss xmm0,Dword ptr DS:[eax]", "", "F3:0F2A00", 4, 0},
        {"F3 0F 2C 08", "cvttss2si ecx,Dword ptr DS:[eax]", "", "F3:0F2C08", 4, 0},
        {"66 F3 0F 2D 08", "cvtss2si ecx,Dword ptr DS:[eax]", "", "66:F3:0F2D08", 4, 1},
        {"F3 0F 51 00", "sqrtss xmm0,Dword ptr DS:[eax]", "", "F3:0F5100", 4, 0},
        {"F3 0F 52 00", "rsqrtss xmm0,Dword ptr DS:[eax]", "", "F3:0F5200", 4, 0},
        {"F3 0F 53 00", "rcpss xmm0,Dword ptr DS:[eax]", "", "F3:0F5300", 4, 0},
        {"F2 0F 58 00", "addsd xmm0,Qword ptr DS:[eax]", "", "F2:0F5800", 4, 0},
        {"F3 0F 59 00", "mulss xmm0,Dword ptr DS:[eax]", "", "F3:0F5900", 4, 0},
        {"F3 0F 5C 00", "subss xmm0,Dword ptr DS:[eax]", "", "F3:0F5C00", 4, 0},
        {"F3 0F 5D 00", "minss xmm0,Dword ptr DS:[eax]", "", "F3:0F5D00", 4, 0},
        {"F3 0F 5E 00", "divss xmm0,Dword ptr DS:[eax]", "", "F3:0F5E00", 4, 0},
        {"F3 0F 5F 04 24", "maxss xmm0,Dword ptr SS:[esp]", "", "F3:0F5F0424", 5, 0},
        {"F3 0F C2 00 00", "cmpeqss xmm0,Dword ptr DS:[eax]", "", "F3:0FC200 00", 5, 0},
        {"F3 0F C2 45 11 09", "cmpss xmm0,Dword ptr SS:[ebp+11],09", "", "F3:0FC24511 09", 6, 0},
        {"F0 F3 0F 10 00", "movss xmm0,Dword ptr DS:[eax]", "", "F0:F3:0F1000", 4, 1},
        {"2E F3 0F 10 00", "movss xmm0,Dword ptr CS:[eax]", "", "2E:F3:0F1000", 4, 1},
        // Not a scalar row, or 67 between the prefix and 0F: the prefix stands alone.
        {"F3 0F 7F 00", "movdqu DQword ptr DS:[eax],xmm0", "", "F3:0F7F00", 4, 0},
        {"F3 67 0F 10 45 11", "movss xmm0,Dword ptr DS:[DI+11]", "", "F3:67:0F104511", 5, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// Every second byte that reaches the memory decoder, with every ModRM 00-BF
// and a spread of SIB bytes, with and without 66/67/F3, decoded by the family
// itself from a heap buffer of exactly the 8 bytes the longest form needs
// (second byte, ModRM, SIB, disp32, imm8). The hex holds two digits for each
// counted byte (the F3 byte is the frame's hex).
TEST(TwoByteMemory, EveryFormStaysInsideItsBytes) {
    // These matter as SIB bytes when rm is 4. They cover no index (24), base 5 without an index
    // (25, 65), a scaled index with base 5 (ED) and an ordinary base and index (00, FF). Base 5
    // under mod 0 pulls in a 32-bit displacement, which lengthens the form. For other rm values
    // the same byte is read as displacement or immediate, if at all.
    const uint8_t sibs[] = {0x00, 0x24, 0x25, 0x65, 0xA4, 0xED, 0xFF};
    for (int prefix = 0; prefix < 4; ++prefix) {
        // A fresh state in each round keeps the flag of the previous round from leaking in: round
        // 0 has no prefix, and rounds 1 to 3 set exactly one flag each.
        PrefixState p;
        p.opsize_prefix = prefix == 1;
        p.addrsize_prefix = prefix == 2;
        p.rep_prefix = prefix == 3;
        for (int b2 = 0; b2 < 256; ++b2) {
            char name[50];
            // The classifier is called for its kind; the text it writes to name is not used.
            // Complete instructions and near jumps have no ModRM, and register-only opcodes do not
            // go to the memory decoder, so the filter below drops them.
            const TwoByteKind kind = decode_0f_simple(static_cast<uint8_t>(b2), false, name);
            if (kind != TwoByteKind::ModrmForm && kind != TwoByteKind::Cmpxchg8b) continue;
            // The bound stops before C0, where mod 3 begins and the operand is a register.
            for (int modrm = 0; modrm < 0xC0; ++modrm) {
                // 08 to 0F is mod 0 with reg 1. Other reg fields are not cmpxchg8b, and the range
                // also leaves out its mod 1 and mod 2 forms, 48 to 4F and 88 to 8F.
                if (kind == TwoByteKind::Cmpxchg8b && (modrm < 0x08 || modrm > 0x0F)) continue;
                for (uint8_t sib : sibs) {
                    // The buffer begins at the second byte, without 0F, and is built anew for each
                    // form so that its end is the end of a heap block, where the address sanitizer
                    // can catch an overread. The filler bytes have their top bit set, so a byte
                    // displacement after a SIB is 80, the most negative value.
                    std::vector<uint8_t> code = {static_cast<uint8_t>(b2),
                                                 static_cast<uint8_t>(modrm),
                                                 sib,
                                                 0x80,
                                                 0x81,
                                                 0x82,
                                                 0x83,
                                                 0x84};
                    DecodedInstruction insn;
                    // The checks below need the sizes, hex and text of this one call, so the
                    // record is cleared before each decode.
                    reset_instruction(insn);
                    // Position 0 is the second byte itself. The decoder moves index forward and
                    // leaves it on the last byte it used, not behind it.
                    uint32_t index = 0;
                    decode_0f_memory(insn, code.data(), index, static_cast<uint8_t>(b2), p);
                    // With rep_prefix set the decoder's count includes the F3 byte, which is not
                    // in the buffer, so it is taken off before comparing with index.
                    const unsigned own = insn.opcode_size - (p.rep_prefix ? 1u : 0u);
                    // For AF 00 the decoder uses 2 bytes, so index ends at 1 and own is 2. If the
                    // two drifted apart, the next instruction would start at the wrong byte.
                    ASSERT_EQ(index + 1, own) << b2;
                    // The maximum is reached by a form such as C2 84 with a SIB: second byte,
                    // ModRM, SIB, 4 displacement bytes and the immediate.
                    ASSERT_LE(own, 8u);
                    size_t digits = 0;
                    // The hex text also holds blanks between its groups, so digits are counted
                    // instead of taking the string length. The cast is needed because isxdigit is
                    // undefined for negative char values.
                    for (const char* h = insn.opcode_hex; *h; ++h)
                        if (std::isxdigit(static_cast<unsigned char>(*h))) ++digits;
                    // An 8-byte form must show 16 digits. This catches a byte that is counted but
                    // not printed, or printed twice, which the size checks above cannot see.
                    ASSERT_EQ(digits, 2u * own) << insn.opcode_hex;
                    ASSERT_NE(insn.text[0], '\0');
                }
            }
        }
    }
}

}  // namespace
}  // namespace korvane
