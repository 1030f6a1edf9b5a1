// One-byte opcodes with a memory operand, decoded through decode_instruction:
// addressing forms, segments, immediates, the opcode rows and their remarks.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "disasm/families.h"
#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

using decode_test::DecodeCase;

// A case lists the input bytes, the expected text, remark and hex column, then the opcode size and
// the prefix size. The opcode size counts ModRM, SIB, displacement and immediate too, so 64 8B 0D
// 18 00 00 00 is 6 plus 1. Spelling is part of the expectation: 88 writes "byte" where C6 writes
// "Byte", some immediates carry an "h", and blanks in the hex column differ from opcode to opcode.
TEST(ModrmMemory, WorkedExamples) {
    // In 8B 45 FC, ModRM 45 splits into mod 1, reg 0 and rm 5: the register is eax, the base is
    // ebp and one displacement byte follows. FC is signed, 252 - 256 = -4, hence "ebp-04h", and an
    // ebp base brings in SS by default. For the group opcodes reg picks the operation instead: FF
    // 5D 08 has reg 3, which is the far call, and 83 7D 08 FF has reg 7, which is cmp.
    const DecodeCase cases[] = {
        {"8B 45 FC", "mov eax,Dword ptr SS:[ebp-04h]", "", "8B45FC", 3, 0},
        {"8B 04 24", "mov eax,Dword ptr SS:[esp]", "", "8B0424", 3, 0},
        {"8B 84 24 FF 00 00 00", "mov eax,Dword ptr SS:[esp+000000FFh]", "", "8B 8424 FF000000", 7,
         0},
        {"64 8B 0D 18 00 00 00", "mov ecx,Dword ptr FS:[00000018]", "", "64:8B0D18000000", 6, 1},
        {"66 8B 45 FC", "mov ax,Word ptr SS:[ebp-04h]", "", "66:8B45FC", 3, 1},
        {"67 8B 42 F8", "mov eax,Dword ptr SS:[BP+SI-08]", "", "67:8B42F8", 3, 1},
        {"88 44 24 FC", "mov byte ptr SS:[esp-04h],al", "", "884424FC", 4, 0},
        {"C7 45 08 01 00 00 00", "mov Dword ptr SS:[ebp+08h],00000001", "", "C74508 01000000", 7,
         0},
        {"C6 45 FF 05", "mov Byte ptr SS:[ebp-01h],05h", "", "C645FF05", 4, 0},
        {"83 7D 08 FF", "cmp Dword ptr SS:[ebp+08h],-01h", "", "837D08FF", 4, 0},
        {"81 7D 08 FF 00 00 00", "cmp Dword ptr SS:[ebp+08h],000000FF", "", "817D08 FF000000", 7,
         0},
        {"C1 64 24 04 7F", "shl Dword ptr SS:[esp+04h],7F", "", "C1642404 7F", 5, 0},
        {"6B 45 08 FE", "imul eax,Dword ptr SS:[ebp+08h],-02h", "", "6B4508FE", 4, 0},
        {"69 45 08 00 01 00 00", "imul eax, Dword ptr SS:[ebp+08h],00000100", "", "694508 00010000",
         7, 0},
        {"F6 45 08 0F", "test Byte ptr SS:[ebp+08h],0F", "", "F645080F", 4, 0},
        {"DD 75 A0", "fsave (108)Byte ptr SS:[ebp-60h]", "", "DD75A0", 3, 0},
        {"FF 24 85 A0 11 22 33", "jmp Dword ptr DS:[eax*4+332211A0]", "", "FF 2485 A0112233", 7, 0},
        {"FF 5D 08", "call far Fword ptr SS:[ebp+08h]", "Far Call", "FF5D08", 3, 0},
        {"8C 75 08", "mov Word ptr SS:[ebp+08h],SEG?", ";Invalid Segment Usage", "8C7508", 3, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// Every row of the 32-bit and 16-bit addressing tables, the SIB corner cases
// (index 4, base 5, EBP index) and the 32-bit displacement without sign.
TEST(ModrmMemory, AddressingForms) {
    // SIB byte B5 means scale 4, index esi and base 5, and mod decides what base 5 stands for.
    // With mod 0 (8B 04 B5) there is no base and four displacement bytes follow, giving
    // [esi*4+332211A0] in DS and 7 bytes. With mod 1 (8B 44 B5 10) the base is ebp, so the segment
    // turns to SS and one displacement byte makes 4 bytes. The 16-bit table has the same kind of
    // exception: rm 6 with mod 0 is a bare address, as in [07D0], and with mod 1 it is BP+disp8.
    const DecodeCase cases[] = {
        // 32-bit, no SIB
        {"8B 06", "mov eax,Dword ptr DS:[esi]", "", "8B06", 2, 0},
        {"8B 0D 44 33 22 11", "mov ecx,Dword ptr DS:[11223344]", "", "8B0D44332211", 6, 0},
        {"8B 40 80", "mov eax,Dword ptr DS:[eax-80h]", "", "8B4080", 3, 0},
        {"8B 41 00", "mov eax,Dword ptr DS:[ecx+00h]", "", "8B4100", 3, 0},
        {"8B 8D 00 01 00 00", "mov ecx,Dword ptr SS:[ebp+00000100]", "", "8B8D 00010000", 6, 0},
        {"8B 85 F0 FF FF FF", "mov eax,Dword ptr SS:[ebp+FFFFFFF0]", "", "8B85 F0FFFFFF", 6, 0},
        {"8B 9B 11 22 33 44", "mov ebx,Dword ptr DS:[ebx+44332211]", "", "8B9B 11223344", 6, 0},
        // 32-bit with SIB
        {"8B 04 F0", "mov eax,Dword ptr DS:[esi*8+eax]", "", "8B04F0", 3, 0},
        {"8B 04 91", "mov eax,Dword ptr DS:[edx*4+ecx]", "", "8B0491", 3, 0},
        {"8B 04 A4", "mov eax,Dword ptr SS:[esp]", "", "8B04A4", 3,
         0},  // index 4: no index, any scale
        {"8B 04 20", "mov eax,Dword ptr DS:[eax]", "", "8B0420", 3, 0},
        {"8B 44 20 10", "mov eax,Dword ptr DS:[eax+10h]", "", "8B442010", 4, 0},
        {"8B 04 28", "mov eax,Dword ptr DS:[ebp+eax]", "", "8B0428", 3, 0},  // EBP as index: DS
        {"8B 04 B5 A0 11 22 33", "mov eax,Dword ptr DS:[esi*4+332211A0]", "", "8B 04B5 A0112233", 7,
         0},
        {"8B 04 25 44 33 22 11", "mov eax,Dword ptr DS:[11223344]", "", "8B 0425 44332211", 7, 0},
        {"8B 44 24 04", "mov eax,Dword ptr SS:[esp+04h]", "", "8B442404", 4, 0},
        {"8B 44 B5 10", "mov eax,Dword ptr SS:[esi*4+ebp+10h]", "", "8B44B510", 4, 0},
        {"8B 44 58 F0", "mov eax,Dword ptr DS:[ebx*2+eax-10h]", "", "8B4458F0", 4, 0},
        {"8B 84 2D 00 01 00 00", "mov eax,Dword ptr SS:[ebp+ebp+00000100h]", "", "8B 842D 00010000",
         7, 0},
        {"8B 84 C8 FF FF FF FF", "mov eax,Dword ptr DS:[ecx*8+eax+FFFFFFFFh]", "",
         "8B 84C8 FFFFFFFF", 7, 0},
        // 16-bit
        {"67 8B 00", "mov eax,Dword ptr DS:[BX+SI]", "", "67:8B00", 2, 1},
        {"67 8B 02", "mov eax,Dword ptr SS:[BP+SI]", "", "67:8B02", 2, 1},
        {"67 8B 03", "mov eax,Dword ptr SS:[BP+DI]", "", "67:8B03", 2, 1},
        {"67 8B 07", "mov eax,Dword ptr DS:[BX]", "", "67:8B07", 2, 1},
        {"67 8B 06 D0 07", "mov eax,Dword ptr DS:[07D0]", "", "67:8B06D007", 4, 1},
        {"67 8B 46 04", "mov eax,Dword ptr SS:[BP+04]", "", "67:8B4604", 3, 1},
        {"67 8B 45 80", "mov eax,Dword ptr DS:[DI-80]", "", "67:8B4580", 3, 1},
        {"67 8B 80 FC FF", "mov eax,Dword ptr DS:[BX+SI+FFFC]", "", "67:8B80FCFF", 4, 1},
        {"67 8B 86 00 01", "mov eax,Dword ptr SS:[BP+0100]", "", "67:8B860001", 4, 1},
        {"67 8B 1B", "mov ebx,Dword ptr SS:[BP+DI]", "", "67:8B1B", 2, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// An override replaces the segment that the addressing form would pick, in both directions: 3E
// turns the SS of an ebp base into DS, and 36 turns the DS of eax into SS. It must work for SIB,
// absolute and 16-bit forms alike, since these choose their default segment by different rules.
// The override counts as a prefix byte and gets its own colon in the hex column.
TEST(ModrmMemory, SegmentOverrideShowsInEveryForm) {
    // 65 67 8B 06 00 10 puts two prefixes to work. 67 selects 16-bit addressing, where ModRM 06 is
    // a bare 16-bit address, so 00 10 is read low byte first as 1000, and 65 names GS. That leaves
    // 4 opcode bytes behind 2 prefix bytes. In F0 2E 01 08 the lock goes in front of the mnemonic
    // while the override goes into the operand.
    const DecodeCase cases[] = {
        {"2E 8B 00", "mov eax,Dword ptr CS:[eax]", "", "2E:8B00", 2, 1},
        {"2E 67 8B 02", "mov eax,Dword ptr CS:[BP+SI]", "", "2E:67:8B02", 2, 2},
        {"64 8B 04 24", "mov eax,Dword ptr FS:[esp]", "", "64:8B0424", 3, 1},
        {"3E 8B 45 FC", "mov eax,Dword ptr DS:[ebp-04h]", "", "3E:8B45FC", 3, 1},
        {"36 8B 00", "mov eax,Dword ptr SS:[eax]", "", "36:8B00", 2, 1},
        {"26 8B 05 00 00 00 00", "mov eax,Dword ptr ES:[00000000]", "", "26:8B0500000000", 6, 1},
        {"65 67 8B 06 00 10", "mov eax,Dword ptr GS:[1000]", "", "65:67:8B060010", 4, 2},
        {"36 FF 30", "push Dword ptr SS:[eax]", "", "36:FF30", 2, 1},
        {"F0 2E 01 08", "lock add Dword ptr CS:[eax],ecx", "", "F0:2E:0108", 2, 2},
        {"F0 01 08", "lock add Dword ptr DS:[eax],ecx", "", "F0:0108", 2, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// The immediate table: sign, "h", ", " and the hex blank, each by form.
TEST(ModrmMemory, Immediates) {
    // The same byte can print in two ways. 80 00 9A shows 9Ah, while 82 00 9A performs the same
    // add but shows -66h, because 82 and 83 read the byte as signed: 154 - 256 = -102, which is
    // -66 in hex. The size column shows the effect of 66 on wide immediates: 81 00 takes four
    // bytes and totals 6, while 66 81 03 takes two and totals 4. Byte immediates keep their width,
    // so 66 83 28 80 still has 3 opcode bytes.
    const DecodeCase cases[] = {
        // 80/C6: "h" without SIB in 32-bit addressing; blank in hex for mod 0 without SIB
        {"80 00 9A", "add Byte ptr DS:[eax],9Ah", "", "8000 9A", 3, 0},
        {"80 05 44 33 22 11 9A", "add Byte ptr DS:[11223344],9Ah", "", "800544332211 9A", 7, 0},
        {"80 04 24 9A", "add Byte ptr SS:[esp],9A", "", "8004249A", 4, 0},
        {"80 40 10 9A", "add Byte ptr DS:[eax+10h],9Ah", "", "8040109A", 4, 0},
        {"80 80 00 01 00 00 9A", "add Byte ptr DS:[eax+00000100],9Ah", "", "8080 000100009A", 7, 0},
        {"67 80 40 10 9A", "add Byte ptr DS:[BX+SI+10],9A", "", "67:8040109A", 4, 1},
        {"67 80 00 9A", "add Byte ptr DS:[BX+SI],9A", "", "67:8000 9A", 3, 1},
        {"66 80 38 01", "cmp Byte ptr DS:[eax],01h", "", "66:8038 01", 3, 1},
        {"C6 00 05", "mov Byte ptr DS:[eax],05h", "", "C600 05", 3, 0},
        // 82/83: signed, a non-negative byte without sign
        {"82 00 9A", "add Byte ptr DS:[eax],-66h", "", "8200 9A", 3, 0},
        {"83 04 24 FF", "add Dword ptr SS:[esp],-01", "", "830424FF", 4, 0},
        {"83 00 00", "add Dword ptr DS:[eax],00h", "", "8300 00", 3, 0},
        {"83 4D 08 7F", "or Dword ptr SS:[ebp+08h],7Fh", "", "834D087F", 4, 0},
        {"66 83 28 80", "sub Word ptr DS:[eax],-80h", "", "66:8328 80", 3, 1},
        // 6B: "h" in every 32-bit form, none in 16-bit forms, no hex blank
        {"6B 04 24 FE", "imul eax,Dword ptr SS:[esp],-02h", "", "6B0424FE", 4, 0},
        {"6B 05 11 22 33 44 05", "imul eax,Dword ptr DS:[44332211],05h", "", "6B051122334405", 7,
         0},
        {"67 6B 00 7F", "imul eax,Dword ptr DS:[BX+SI],7F", "", "67:6B007F", 3, 1},
        // C0/C1: never "h", always a blank
        {"C0 00 03", "rol byte ptr DS:[eax],03", "", "C000 03", 3, 0},
        {"66 C1 20 04", "shl Word ptr DS:[eax],04", "", "66:C120 04", 3, 1},
        // 81/C7/69: ", " for mod 0 without SIB, not absolute, no 66
        {"81 00 9A BC DE F1", "add Dword ptr DS:[eax], F1DEBC9A", "", "8100 9ABCDEF1", 6, 0},
        {"81 05 44 33 22 11 9A BC DE F1", "add Dword ptr DS:[11223344],F1DEBC9A", "",
         "810544332211 9ABCDEF1", 10, 0},
        {"81 84 91 11 22 33 44 9A BC DE F1", "add Dword ptr DS:[edx*4+ecx+44332211h],F1DEBC9A", "",
         "81 8491 11223344 9ABCDEF1", 11, 0},
        {"81 04 24 9A BC DE F1", "add Dword ptr SS:[esp],F1DEBC9A", "", "810424 9ABCDEF1", 7, 0},
        {"66 81 03 34 12", "add Word ptr DS:[ebx],1234", "", "66:8103 3412", 4, 1},
        {"67 81 00 9A BC DE F1", "add Dword ptr DS:[BX+SI], F1DEBC9A", "", "67:8100 9ABCDEF1", 6,
         1},
        {"C7 00 01 00 00 00", "mov Dword ptr DS:[eax], 00000001", "", "C700 01000000", 6, 0},
        {"66 C7 00 34 12", "mov Word ptr DS:[eax],1234", "", "66:C700 3412", 4, 1},
        {"67 C7 06 11 22 78 56 34 12", "mov Dword ptr DS:[2211],12345678", "",
         "67:C7061122 78563412", 8, 1},
        {"69 00 00 01 00 00", "imul eax, Dword ptr DS:[eax], 00000100", "", "6900 00010000", 6, 0},
        {"66 69 00 00 01", "imul ax, Word ptr DS:[eax],0100", "", "66:6900 0001", 4, 1},
        // F6/F7 test: never "h", no ", "; F6 without blank, F7 with
        {"F6 00 0F", "test Byte ptr DS:[eax],0F", "", "F6000F", 3, 0},
        {"F6 08 0F", "test Byte ptr DS:[eax],0F", "", "F6080F", 3, 0},
        {"F7 00 FF 00 00 00", "test Dword ptr DS:[eax],000000FF", "", "F700 FF000000", 6, 0},
        {"66 F7 00 FF 00", "test Word ptr DS:[eax],00FF", "", "66:F700 FF00", 4, 1},
        // F6/F7 /2-7: no immediate
        {"F7 10", "not Dword ptr DS:[eax]", "", "F710", 2, 0},
        {"F6 58 08", "neg Byte ptr DS:[eax+08h]", "", "F65808", 3, 0},
        {"66 F7 78 08", "idiv Word ptr DS:[eax+08h]", "", "66:F77808", 3, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// Rows here pin operand order, operand width and the choice made by reg. In 12 20 the register is
// the destination, and reg 4 of a byte operation is ah, not a part of esp. 66 narrows an operand
// according to its kind: bound reads a pair of values, so Qword becomes Dword, and lds reads an
// offset plus a selector, so Fword becomes Dword. Byte rows such as 00 keep their width under 66,
// and a segment store stays Word.
TEST(ModrmMemory, OpcodeRows) {
    const DecodeCase cases[] = {
        {"00 00", "add byte ptr DS:[eax],al", "", "0000", 2, 0},
        {"66 00 03", "add byte ptr DS:[ebx],al", "", "66:0003", 2, 1},
        {"08 00", "or byte ptr DS:[eax],al", "", "0800", 2, 0},
        {"38 38", "cmp byte ptr DS:[eax],bh", "", "3838", 2, 0},
        {"01 00", "add Dword ptr DS:[eax],eax", "", "0100", 2, 0},
        {"66 31 00", "xor Word ptr DS:[eax],ax", "", "66:3100", 2, 1},
        {"12 20", "adc ah,byte ptr DS:[eax]", "", "1220", 2, 0},
        {"2B 48 04", "sub ecx,Dword ptr DS:[eax+04h]", "", "2B4804", 3, 0},
        {"66 1B 08", "sbb cx,Word ptr DS:[eax]", "", "66:1B08", 2, 1},
        {"62 00", "bound eax,Qword ptr DS:[eax]", "", "6200", 2, 0},
        {"66 62 00", "bound ax,Dword ptr DS:[eax]", "", "66:6200", 2, 1},
        {"63 08", "arpl Dword ptr DS:[eax],ecx", "", "6308", 2, 0},
        {"66 63 08", "arpl Word ptr DS:[eax],cx", "", "66:6308", 2, 1},
        {"84 08", "test byte ptr DS:[eax],cl", "", "8408", 2, 0},
        {"85 08", "test Dword ptr DS:[eax],ecx", "", "8508", 2, 0},
        {"86 08", "xchg byte ptr DS:[eax],cl", "", "8608", 2, 0},
        {"87 08", "xchg Dword ptr DS:[eax],ecx", "", "8708", 2, 0},
        {"89 08", "mov Dword ptr DS:[eax],ecx", "", "8908", 2, 0},
        {"8A 08", "mov cl,byte ptr DS:[eax]", "", "8A08", 2, 0},
        {"66 8B 08", "mov cx,Word ptr DS:[eax]", "", "66:8B08", 2, 1},
        {"8C 18", "mov Word ptr DS:[eax],DS", "", "8C18", 2, 0},
        {"66 8C 20", "mov Word ptr DS:[eax],FS", "", "66:8C20", 2, 1},
        {"8C 38", "mov Word ptr DS:[eax],SEG?", ";Invalid Segment Usage", "8C38", 2, 0},
        {"8D 44 24 04", "lea eax,Dword ptr SS:[esp+04h]", "", "8D442404", 4, 0},
        {"8E 18", "mov DS,Word ptr DS:[eax]", "", "8E18", 2, 0},
        {"8E 30", "mov SEG?,Word ptr DS:[eax]", "", "8E30", 2, 0},
        {"8F 00", "pop Dword ptr DS:[eax]", "", "8F00", 2, 0},
        {"66 8F 00", "pop Word ptr DS:[eax]", "", "66:8F00", 2, 1},
        {"8F 08", "pop Dword ptr DS:[eax]", "Invalid Instruction", "8F08", 2, 0},
        {"C4 00", "les eax,Fword ptr DS:[eax]", "", "C400", 2, 0},
        {"66 C5 08", "lds cx,Dword ptr DS:[eax]", "", "66:C508", 2, 1},
        {"D0 20", "shl Byte ptr DS:[eax],1", "", "D020", 2, 0},
        {"D1 38", "sar Dword ptr DS:[eax],1", "", "D138", 2, 0},
        {"D2 00", "rol Byte ptr DS:[eax],cl", "", "D200", 2, 0},
        {"66 D3 28", "shr Word ptr DS:[eax],cl", "", "66:D328", 2, 1},
        {"FE 00", "inc Byte ptr DS:[eax]", "", "FE00", 2, 0},
        {"FE 08", "dec Byte ptr DS:[eax]", "", "FE08", 2, 0},
        {"FE 55 08", "??? Byte ptr SS:[ebp+08h]", "Invalid Instruction", "FE5508", 3, 0},
        {"FF 00", "inc Dword ptr DS:[eax]", "", "FF00", 2, 0},
        {"FF 10", "call Dword ptr DS:[eax]", "", "FF10", 2, 0},
        {"FF 28", "jmp far Fword ptr DS:[eax]", "Far Jump", "FF28", 2, 0},
        {"66 FF 18", "call far Word ptr DS:[eax]", "Far Call", "66:FF18", 2, 1},
        {"66 FF 20", "jmp Word ptr DS:[eax]", "", "66:FF20", 2, 1},
        {"FF 35 00 10 40 00", "push Dword ptr DS:[00401000]", "", "FF3500104000", 6, 0},
        {"FF 38", "??? Dword ptr DS:[eax]", "Invalid Instruction", "FF38", 2, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// C6 and C7 with reg other than 0 keep "mov"; C6 marks SIB and 16-bit forms with "!".
TEST(ModrmMemory, InvalidMoveRemarks) {
    // ModRM 4D holds reg 1, and C6 and C7 define mov for reg 0, so the remark depends on reg alone
    // while operand and length are decoded as usual. The "!" belongs to C6: C6 0C 24 05 has it,
    // and C7 0C 24 with the same ModRM and SIB does not. The C6 forms with "!" are also the ones
    // whose immediate lacks the "h".
    const DecodeCase cases[] = {
        {"C6 4D FF 05", "mov Byte ptr SS:[ebp-01h],05h", "Invalid Instruction", "C64DFF05", 4, 0},
        {"C6 08 05", "mov Byte ptr DS:[eax],05h", "Invalid Instruction", "C608 05", 3, 0},
        {"C6 0C 24 05", "mov Byte ptr SS:[esp],05", "Invalid Instruction!", "C60C2405", 4, 0},
        {"67 C6 08 05", "mov Byte ptr DS:[BX+SI],05", "Invalid Instruction!", "67:C608 05", 3, 1},
        {"C7 48 08 01 00 00 00", "mov Dword ptr DS:[eax+08h],00000001", "Invalid Instruction",
         "C74808 01000000", 7, 0},
        {"C7 0C 24 01 00 00 00", "mov Dword ptr SS:[esp],00000001", "Invalid Instruction",
         "C70C24 01000000", 7, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(ModrmMemory, X87MemoryForms) {
    const DecodeCase cases[] = {
        {"D8 00", "fadd Dword ptr DS:[eax]", "", "D800", 2, 0},
        {"66 D8 38", "fdivr Dword ptr DS:[eax]", "", "66:D838", 2, 1},  // 66 leaves x87 alone
        {"D9 00", "fld Dword ptr DS:[eax]", "", "D900", 2, 0},
        {"D9 08", "??? byte ptr DS:[eax]", "Invalid Instruction", "D908", 2, 0},
        {"D9 20", "fldenv (28)Byte ptr DS:[eax]", "", "D920", 2, 0},
        {"D9 28", "fldcw Word ptr DS:[eax]", "", "D928", 2, 0},
        {"D9 30", "fstenv (28)Byte ptr DS:[eax]", "", "D930", 2, 0},
        {"D9 7D FE", "fstcw Word ptr SS:[ebp-02h]", "", "D97DFE", 3, 0},
        {"DA 00", "fiadd Dword ptr DS:[eax]", "", "DA00", 2, 0},
        {"DB 10", "fist Dword ptr DS:[eax]", "", "DB10", 2, 0},
        {"DB 08", "fisttp Dword ptr DS:[eax]", "", "DB08", 2, 0},
        {"DB 20", "??? TByte ptr DS:[eax]", "Invalid Instruction", "DB20", 2, 0},
        {"DB 28", "fld TByte ptr DS:[eax]", "", "DB28", 2, 0},
        {"DB 30", "??? TByte ptr DS:[eax]", "Invalid Instruction", "DB30", 2, 0},
        {"DB 38", "fstp TByte ptr DS:[eax]", "", "DB38", 2, 0},
        {"DC 00", "fadd Qword ptr DS:[eax]", "", "DC00", 2, 0},
        {"DD 18", "fstp Qword ptr DS:[eax]", "", "DD18", 2, 0},
        {"DD 20", "frstor (108)Byte ptr DS:[eax]", "", "DD20", 2, 0},
        {"DD 28", "??? (108)Byte ptr DS:[eax]", "Invalid Instruction", "DD28", 2, 0},
        {"66 DD 38", "fstsw Word ptr DS:[eax]", "", "66:DD38", 2, 1},
        {"DE 08", "fimul Word ptr DS:[eax]", "", "DE08", 2, 0},
        {"DF 00", "fild Word ptr DS:[eax]", "", "DF00", 2, 0},
        {"DF 08", "fisttp Word ptr DS:[eax]", "", "DF08", 2, 0},
        {"DF 20", "fbld TByte ptr DS:[eax]", "", "DF20", 2, 0},
        {"DF 28", "fild Qword ptr DS:[eax]", "", "DF28", 2, 0},
        {"DF 30", "fbstp TByte ptr DS:[eax]", "", "DF30", 2, 0},
        {"DF 38", "fistp Qword ptr DS:[eax]", "", "DF38", 2, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// A memory form whose displacement or immediate lies past the end of the
// data becomes one "???" entry holding the remaining bytes.
TEST(ModrmMemory, CutOffByTheEndOfTheData) {
    // 8B 84 24 needs four displacement bytes, 7 in all, and has 5, so the entry takes those 5 and
    // shows no partial operand. Prefixes lose their special role here: 67 C7 06 needs 9 bytes and
    // has 7, and the result is 7 opcode bytes, 0 prefix bytes and a hex column without colon or
    // blanks. In the 0F 70 case the address is complete and just the final immediate byte is
    // missing, so a length check that stops after the displacement would let it through.
    const DecodeCase cases[] = {
        {"8B 84 24 FF 00", "???", "", "8B8424FF00", 5, 0},
        {"67 C7 06 11 22 78 56", "???", "", "67C70611227856", 7, 0},
        {"81 05 44 33 22 11 9A BC", "???", "", "8105443322119ABC", 8, 0},
        {"F3 0F 10 45", "???", "", "F30F1045", 4, 0},
        {"0F 70 04 95 11 22 33 44", "???", "", "0F70049511223344", 8, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// Every memory-form opcode with every ModRM 00-BF and a spread of SIB bytes,
// behind no prefix, 66 or 67, decoded from a heap buffer of exactly the bytes
// its longest form needs, so that a read past the instruction shows under
// ASan. The entry covers its bytes and its hex holds exactly two digits per
// byte, within the 28 characters the one-byte forms can need.
TEST(ModrmMemory, EveryFormStaysInsideItsBytes) {
    // The list is kept by hand, so a one-byte opcode that gains a memory form has to be added here
    // to be swept. 00 to 03 stand in for the arithmetic block, covering both operand orders at
    // byte and full width; the other operations of that block are sampled in OpcodeRows.
    const uint8_t opcodes[] = {
        0x00, 0x01, 0x02, 0x03, 0x62, 0x63, 0x69, 0x6B, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86,
        0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0xC0, 0xC1, 0xC4, 0xC5, 0xC6, 0xC7, 0xD0,
        0xD1, 0xD2, 0xD3, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xF6, 0xF7, 0xFE, 0xFF};
    // These values reach the special cases of SIB decoding: 24 and A4 have index 4, which means no
    // index whatever the scale; 25, 65 and ED have base 5, which is a displacement or ebp
    // depending on mod; ED also scales ebp by 8; 00 and FF are plain base plus index. When ModRM
    // calls for no SIB, the same byte is simply the next displacement or immediate byte, or is
    // left unread.
    const uint8_t sibs[] = {0x00, 0x24, 0x25, 0x65, 0xA4, 0xED, 0xFF};
    // ModRM stays below C0 because mod 3 names a register, not memory. The loops make 3 * 45 * 192
    // * 7 = 181440 decodes, which is why the checks below are ASSERTs: a broken table row would
    // otherwise report thousands of times.
    for (int prefix = 0; prefix < 3; ++prefix)
        for (uint8_t op : opcodes)
            for (int modrm = 0; modrm < 0xC0; ++modrm)
                for (uint8_t sib : sibs) {
                    std::vector<uint8_t> code;
                    if (prefix) code.push_back(prefix == 1 ? 0x66 : 0x67);
                    // Eleven bytes cover the longest form without a prefix: opcode, ModRM, SIB,
                    // four displacement and four immediate bytes. The filler from 80 up has the
                    // high bit set, so signed bytes take the negative path, for example 80
                    // becoming -80. Because enough data always follows, none of these inputs may
                    // end as a cut-off entry.
                    for (uint8_t b : {op, static_cast<uint8_t>(modrm), sib, uint8_t{0x80},
                                      uint8_t{0x81}, uint8_t{0x82}, uint8_t{0x83}, uint8_t{0x84},
                                      uint8_t{0x85}, uint8_t{0x86}, uint8_t{0x87}})
                        code.push_back(b);
                    DecodedInstruction insn;
                    reset_instruction(insn);
                    // The decoder takes the index by reference and leaves it on the last byte of
                    // the instruction, not on the one after it. The length consumed is therefore
                    // index + 1, the same sum that decode_in in test_modes.cpp uses.
                    uint32_t index = 0;
                    decode_instruction(insn, code.data(), static_cast<uint32_t>(code.size()),
                                       index);
                    // Two independent counts must agree: the sizes stored in the record and the
                    // distance the index moved. A caller that steps by one while displaying the
                    // other would lose its alignment if they drifted apart.
                    const size_t bytes = insn.opcode_size + insn.prefix_size;
                    ASSERT_EQ(index + 1, bytes);
                    ASSERT_LE(bytes, code.size());
                    // Colons and blanks vary by opcode, so digits are counted rather than
                    // characters. "66:C700 3412" holds 10 digits for 1 prefix byte and 4 opcode
                    // bytes. A byte printed twice or dropped from the hex column shows up here
                    // even when the sizes are right. The cast is needed because isxdigit is
                    // undefined for negative char values.
                    size_t digits = 0;
                    for (const char* h = insn.opcode_hex; *h; ++h)
                        if (std::isxdigit(static_cast<unsigned char>(*h))) ++digits;
                    ASSERT_EQ(digits, 2u * bytes) << insn.opcode_hex;
                    // The longest hex text in the Immediates table, "81 8491 11223344 9ABCDEF1",
                    // takes 22 digits and 3 blanks, 25 characters; a prefix with its colon would
                    // add 3 and reach 28. A new separator in a long form has to stay within this
                    // limit.
                    ASSERT_LE(std::strlen(insn.opcode_hex), 28u) << insn.opcode_hex;
                    ASSERT_NE(std::strstr(insn.text, " ptr "), nullptr)
                        << insn.text << " " << insn.opcode_hex;
                }
}

}  // namespace
}  // namespace korvane
