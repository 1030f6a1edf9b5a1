// The one-byte map: every form with its texts, hex layout, sizes and the
// prefixes that change it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "disasm/families.h"
#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

using decode_test::DecodeCase;

// A 66 prefix narrows the wide immediate from four bytes to two, so 66 05 81 92 has size 3 plus
// one prefix byte. The byte forms keep their width, as 66 3C 01 shows, but the prefix is still
// counted and still appears before the colon in the layout.
TEST(OneByteMap, AccumulatorForms) {
    // A row holds the input bytes, the text, the remark, the hex layout, the size without prefixes
    // and the number of prefix bytes. Immediates are stored low byte first and printed high byte
    // first, so 81 92 A3 B4 reads B4A39281 in the text while the layout keeps memory order.
    const DecodeCase cases[] = {
        {"04 81", "add al, 81", "", "0481", 2, 0},
        {"3C 00", "cmp al, 00", "", "3C00", 2, 0},
        {"A8 FF", "test al, FF", "", "A8FF", 2, 0},
        {"E4 81", "in al, 81", "", "E481", 2, 0},  // E4 goes through this row: no remark
        {"05 81 92 A3 B4", "add eax, B4A39281", "", "05 8192A3B4", 5, 0},
        {"66 05 81 92", "add ax, 9281", "", "66:05 8192", 3, 1},
        {"35 78 56 34 12", "xor eax, 12345678", "", "35 78563412", 5, 0},
        {"66 A9 34 12", "test ax, 1234", "", "66:A9 3412", 3, 1},
        {"66 3C 01", "cmp al, 01", "", "66:3C01", 2, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// In the inc, dec, push and pop rows the low three bits of the opcode pick the register: 55 ends
// in 5 and gives ebp, 4F ends in 7 and gives edi. A 66 prefix either narrows the register name, as
// in inc ax, or changes the mnemonic itself: pushad to pushaw, cwde to cbw, cdq to cwd, iretd to
// iretw.
TEST(OneByteMap, RegisterInOpcodeAndFixedForms) {
    const DecodeCase cases[] = {
        {"40", "inc eax", "", "40", 1, 0},
        {"66 40", "inc ax", "", "66:40", 1, 1},
        {"4F", "dec edi", "", "4F", 1, 0},
        {"55", "push ebp", "", "55", 1, 0},
        {"66 5F", "pop di", "", "66:5F", 1, 1},
        {"2E 40", "inc eax", "", "2E:40", 1, 1},  // a segment adds nothing to register texts
        {"06", "push es", "Push ES register to the stack", "06", 1, 0},
        {"07", "pop es", "Pop top stack to ES", "07", 1, 0},
        {"0E", "push cs", "Push CS register to the stack", "0E", 1, 0},
        {"16", "push ss", "Push SS register to the stack", "16", 1, 0},
        {"17", "pop ss", "Pop top stack to SS", "17", 1, 0},
        {"1E", "push ds", "Push DS register to the stack", "1E", 1, 0},
        {"1F", "pop ds", "Pop top stack to DS", "1F", 1, 0},
        {"27", "daa", "", "27", 1, 0},
        {"2F", "das", "", "2F", 1, 0},
        {"37", "aaa", "", "37", 1, 0},
        {"3F", "aas", "", "3F", 1, 0},
        {"60", "pushad", "", "60", 1, 0},
        {"66 60", "pushaw", "", "66:60", 1, 1},
        {"61", "popad", "", "61", 1, 0},
        {"66 61", "popaw", "", "66:61", 1, 1},
        {"90", "nop", "", "90", 1, 0},
        {"98", "cwde", "", "98", 1, 0},
        {"66 98", "cbw", "", "66:98", 1, 1},
        {"99", "cdq", "", "99", 1, 0},
        {"66 99", "cwd", "", "66:99", 1, 1},
        {"9B", "wait", "", "9B", 1, 0},
        {"9C", "pushfd", "", "9C", 1, 0},
        {"66 9C", "pushfw", "", "66:9C", 1, 1},
        {"9D", "popfd", "", "9D", 1, 0},
        {"66 9D", "popfw", "", "66:9D", 1, 1},
        {"9E", "sahf", "", "9E", 1, 0},
        {"9F", "lahf", "", "9F", 1, 0},
        {"C3", "ret", "Pop IP", "C3", 1, 0},
        {"F0 C3", "lock ret", "Pop IP", "F0:C3", 1, 1},
        {"C9", "leave", "", "C9", 1, 0},
        {"CB", "retf", "", "CB", 1, 0},
        {"CC", "int3", "", "CC", 1, 0},
        {"CE", "into", "", "CE", 1, 0},
        {"CF", "iretd", "", "CF", 1, 0},
        {"66 CF", "iretw", "", "66:CF", 1, 1},
        {"D6", "salc", "", "D6", 1, 0},
        {"F1", "int1", "(icebp)", "F1", 1, 0},
        {"F4", "hlt", "Halts CPU until RESET", "F4", 1, 0},
        {"F5", "cmc", "inverts the Carry Flag", "F5", 1, 0},
        {"F8", "clc", "Clears the Carry Flag", "F8", 1, 0},
        {"F9", "stc", "Sets the Carry Flag to 1", "F9", 1, 0},
        {"FA", "cli", "Set Interrupt flag to 0", "FA", 1, 0},
        {"FB", "sti", "Set Interrupt flag to 1", "FB", 1, 0},
        {"FC", "cld", "Set Direction Flag to 0", "FC", 1, 0},
        {"FD", "std", "Set Direction Flag to 1", "FD", 1, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// The byte pushed by 6A is printed as a signed number, so FF gives -01 and 80 gives -80, while the
// byte moved by B0 is printed unsigned as FF. The ret and retf counts take a leading zero when
// their first digit is a letter: A000 becomes 0A000, but 9FFF stays as it is. A lock prefix on
// these two puts its own remark in the row, whereas the plain C3 form keeps "Pop IP" under lock.
TEST(OneByteMap, ImmediateForms) {
    // enter carries two immediates, a word and then a byte: 00 10 01 splits into 1000 and 01,
    // which makes the size 1 + 2 + 1 = 4. The layout groups them the same way.
    const DecodeCase cases[] = {
        {"68 78 56 34 12", "push 12345678", "", "68 78563412", 5, 0},
        {"66 68 34 12", "push 1234", "", "66:68 3412", 3, 1},
        {"6A FF", "push -01", "", "6AFF", 2, 0},
        {"6A 80", "push -80", "", "6A80", 2, 0},
        {"6A 7F", "push 7F", "", "6A7F", 2, 0},
        {"B0 FF", "mov al, FF", "", "B0FF", 2, 0},
        {"B7 FF", "mov bh, FF", "", "B7FF", 2, 0},
        {"66 B7 FF", "mov bh, FF", "", "66:B7FF", 2, 1},
        {"B8 78 56 34 12", "mov eax, 12345678", "", "B8 78563412", 5, 0},
        {"66 BF 34 12", "mov di, 1234", "", "66:BF 3412", 3, 1},
        {"C2 04 00", "ret 0004", "", "C2 0400", 3, 0},
        {"C2 00 A0", "ret 0A000", "", "C2 00A0", 3, 0},
        {"C2 FF 9F", "ret 9FFF", "", "C2 FF9F", 3, 0},
        {"CA FF FF", "retf 0FFFF", "", "CA FFFF", 3, 0},
        {"F0 C2 04 00", "lock ret 0004", "<Illegal Lock Prefix>", "F0:C2 0400", 3, 1},
        {"F0 CA 04 00", "lock retf 0004", "<Illegal Lock Prefix>", "F0:CA 0400", 3, 1},
        {"C8 00 10 01", "enter 1000, 01", "", "C8 0010 01", 4, 0},
        {"CD 21", "int 21", "", "CD 21", 2, 0},
        {"D4 0A", "aam 0A", "", "D40A", 2, 0},
        {"D5 0A", "aad 0A", "", "D50A", 2, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// The 66 prefix changes the data operand from eax to ax and never the port, which stays a byte or
// dx. For the string forms the width shows in the mnemonic (insd, insw) and in the remark, which
// holds the operands in place of the I/O note. The 67 prefix changes only the index register, edi
// to di.
TEST(OneByteMap, InputOutput) {
    const DecodeCase cases[] = {
        {"E5 81", "in eax, 81", "I/O Instruction", "E581", 2, 0},
        {"66 E5 81", "in ax, 81", "I/O Instruction", "66:E581", 2, 1},
        {"E6 81", "out 81, al", "I/O Instruction", "E681", 2, 0},
        {"E7 81", "out 81, eax", "I/O Instruction", "E781", 2, 0},
        {"66 E7 81", "out 81, ax", "I/O Instruction", "66:E781", 2, 1},
        {"EC", "in al, dx", "I/O Instruction", "EC", 1, 0},
        {"ED", "in eax, dx", "I/O Instruction", "ED", 1, 0},
        {"66 ED", "in ax, dx", "I/O Instruction", "66:ED", 1, 1},
        {"EE", "out dx, al", "I/O Instruction", "EE", 1, 0},
        {"EF", "out dx, eax", "I/O Instruction", "EF", 1, 0},
        {"66 EF", "out dx, ax", "I/O Instruction", "66:EF", 1, 1},
        {"6C", "insb", "Byte ptr ES:[edi], DX", "6C", 1, 0},
        {"6D", "insd", "Dword ptr ES:[edi], DX", "6D", 1, 0},
        {"66 6D", "insw", "Word ptr ES:[edi], DX", "66:6D", 1, 1},
        {"67 6C", "insb", "Byte ptr ES:[di], DX", "67:6C", 1, 1},
        {"6E", "outsb", "DX, Byte ptr DS:[esi]", "6E", 1, 0},
        {"6F", "outsd", "DX, Dword ptr DS:[esi]", "6F", 1, 0},
        {"66 6F", "outsw", "DX, Word ptr DS:[esi]", "66:6F", 1, 1},
        {"2E 6E", "outsb", "DX, Byte ptr DS:[esi]", "2E:6E", 1,
         1},  // DS is printed whatever the override
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// A target is the instruction's address plus its whole length, prefixes included, plus the signed
// displacement. EB 80 at 00401000 gives 00401002 - 80 = 00400F82, and 66 2E 75 00 is four bytes
// long, so it gives 00401004. On a short jump 66 does not cut the target to 16 bits; on E8 and E9
// it does.
TEST(OneByteMap, RelativeTargets) {
    // For 66 E9 00 F0 the sum is 00401004 + F000 = 00410004 in the low half's terms, of which only
    // 0004 is kept. The row with FB EF lands on FFFF, the highest value that the cut leaves.
    const DecodeCase cases[] = {
        {"EB FE", "jmp 00401000", "", "EBFE", 2, 0},
        {"EB 80", "jmp 00400F82", "", "EB80", 2, 0},
        {"EB 7F", "jmp 00401081", "", "EB7F", 2, 0},
        {"74 05", "jz 00401007", "", "7405", 2, 0},
        {"7A 00", "jp 00401002", "", "7A00", 2, 0},  // the short forms say jp/jnp
        {"7B 00", "jnp 00401002", "", "7B00", 2, 0},
        {"E0 FE", "loopne 00401000", "", "E0FE", 2, 0},
        {"E1 FE", "loope 00401000", "", "E1FE", 2, 0},
        {"E2 FE", "loop 00401000", "", "E2FE", 2, 0},
        {"E3 FE", "jecxz 00401000", "", "E3FE", 2, 0},
        {"67 E3 FE", "jcxz 00401001", "", "67:E3FE", 2, 1},  // the 67 counts in the target
        {"66 2E 75 00", "jnz 00401004", "", "66:2E:7500", 2, 2},
        {"E8 10 00 00 00", "call 00401015", "", "E8 10000000", 5, 0},
        {"E9 FB FF FF FF", "jmp 00401000", "", "E9 FBFFFFFF", 5, 0},
        {"2E E8 00 00 00 00", "call 00401006", "", "2E:E8 00000000", 5, 1},
        // 16-bit displacement: the new instruction pointer keeps its low 16 bits.
        {"66 E8 10 00", "call 00001014", "", "66:E8 1000", 3, 1},
        {"66 E9 FC FF", "jmp 00001000", "", "66:E9 FCFF", 3, 1},
        {"66 E9 00 F0", "jmp 00000004", "", "66:E9 00F0", 3, 1},
        {"66 E9 FB EF", "jmp 0000FFFF", "", "66:E9 FBEF", 3, 1},
    };
    // These rows give no seventh value and are decoded at 00401000, which is why EB FE, two bytes
    // long with displacement -2, jumps to itself. The cases after the loop pass their own address
    // as that seventh value.
    for (const auto& c : cases) EXPECT_DECODE(c);
    // Targets wrap modulo 2^32.
    EXPECT_DECODE((DecodeCase{"EB 80", "jmp FFFFFF82", "", "EB80", 2, 0, 0x00000000}));
    // Wrapping upward: FFFFFFF8 + 5 + 10 is 1_0000000D, and the carry out of bit 31 is dropped.
    EXPECT_DECODE(
        (DecodeCase{"E9 10 00 00 00", "jmp 0000000D", "", "E9 10000000", 5, 0, 0xFFFFFFF8}));
    // The length is added before the cut to 16 bits: 0040FFFF + 4 is 00410003, which leaves 0003.
    // Cutting only the displacement would keep the upper half and fail here.
    EXPECT_DECODE((DecodeCase{"66 E8 00 00", "call 00000003", "", "66:E8 0000", 3, 1, 0x0040FFFF}));
}

// A far pointer stores its offset first and its selector last, yet prints the selector first. 66
// shortens the offset to two bytes, so the size falls from 7 to 5 and the offset is padded to
// 00002211. In the A0 to A3 forms the two prefixes act separately: 67 sets how many offset bytes
// are read, and 66 sets only the data width, so 66 A1 still consumes four offset bytes.
TEST(OneByteMap, FarPointersAndDirectOffsets) {
    const DecodeCase cases[] = {
        {"9A 11 22 33 44 55 66", "call 6655:44332211", "Far call", "9A 11223344 5566", 7, 0},
        {"EA 11 22 33 44 55 66", "jmp 6655:44332211", "Far jmp", "EA 11223344 5566", 7, 0},
        {"66 9A 11 22 33 44", "call 4433:00002211", "Far call", "66:9A 1122 3344", 5, 1},
        {"66 EA 11 22 33 44", "jmp 4433:00002211", "Far jmp", "66:EA 1122 3344", 5, 1},
        {"A0 11 22 33 00", "mov al, Byte ptr DS:[00332211]", "", "A0 11223300", 5, 0},
        {"2E A0 11 22 33 00", "mov al, Byte ptr CS:[00332211]", "", "2E:A0 11223300", 5, 1},
        {"A1 11 22 33 44", "mov eax, Dword ptr DS:[44332211]", "", "A1 11223344", 5, 0},
        {"66 A1 11 22 33 44", "mov ax, Word ptr DS:[44332211]", "", "66:A1 11223344", 5, 1},
        {"A2 11 22 33 44", "mov Byte ptr DS:[44332211], al", "", "A2 11223344", 5, 0},
        {"64 A3 00 00 00 00", "mov Dword ptr FS:[00000000], eax", "", "64:A3 00000000", 5, 1},
        {"67 A1 11 22", "mov eax, Dword ptr DS:[2211]", "", "67:A1 1122", 3, 1},
        {"67 A0 11 22", "mov al, Byte ptr DS:[2211]", "", "67:A0 1122", 3, 1},
        {"66 67 A3 11 22", "mov Word ptr DS:[2211], ax", "", "66:67:A3 1122", 3, 2},
        {"67 A2 11 22", "mov Byte ptr DS:[2211], al", "", "67:A2 1122", 3, 1},
        {"D7", "xlat", "Byte ptr DS:[ebx+al]", "D7", 1, 0},
        {"26 67 D7", "xlat", "Byte ptr ES:[bx+al]", "26:67:D7", 1, 2},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// F3 reads rep on movs, stos and lods but repe on cmps and scas, where the zero flag also ends the
// loop; F2 reads repne on both kinds. A segment override replaces DS on the esi operand of movs
// and cmps, and the edi operand stays on ES.
TEST(OneByteMap, StringInstructions) {
    // Lock disappears from the text only in the F0 F3 movs row; it stays with F2 and with cmps.
    // Even when dropped it counts as a prefix byte, so the prefix size there is still 2.
    const DecodeCase cases[] = {
        {"A4", "movs", "Byte ptr ES:[edi], Byte ptr DS:[esi]", "A4", 1, 0},
        {"A5", "movs", "Dword ptr ES:[edi], Dword ptr DS:[esi]", "A5", 1, 0},
        {"F3 A5", "rep movs", "Dword ptr ES:[edi], Dword ptr DS:[esi]", "F3:A5", 1, 1},
        {"F2 A5", "repne movs", "Dword ptr ES:[edi], Dword ptr DS:[esi]", "F2:A5", 1, 1},
        {"F3 A6", "repe cmps", "Byte ptr DS:[esi], Byte ptr ES:[edi]", "F3:A6", 1, 1},
        {"F2 A7", "repne cmps", "Dword ptr DS:[esi], Dword ptr ES:[edi]", "F2:A7", 1, 1},
        {"2E A5", "movs", "Dword ptr ES:[edi], Dword ptr CS:[esi]", "2E:A5", 1, 1},
        {"2E A7", "cmps", "Dword ptr CS:[esi], Dword ptr ES:[edi]", "2E:A7", 1, 1},
        {"2E AC", "lods", "Byte ptr DS:[esi]", "2E:AC", 1, 1},  // lods always shows DS
        {"67 A5", "movs", "Dword ptr ES:[di], Dword ptr DS:[si]", "67:A5", 1, 1},
        {"66 A5", "movs", "Word ptr ES:[edi], Word ptr DS:[esi]", "66:A5", 1, 1},
        {"AA", "stos", "Byte ptr ES:[edi]", "AA", 1, 0},
        {"F3 AB", "rep stos", "Dword ptr ES:[edi]", "F3:AB", 1, 1},
        {"F3 AD", "rep lods", "Dword ptr DS:[esi]", "F3:AD", 1, 1},
        {"AE", "scas", "Byte ptr ES:[edi]", "AE", 1, 0},
        {"F2 AE", "repne scas", "Byte ptr ES:[edi]", "F2:AE", 1, 1},
        {"F3 AF", "repe scas", "Dword ptr ES:[edi]", "F3:AF", 1, 1},
        {"2E F3 A4", "rep movs", "Byte ptr ES:[edi], Byte ptr CS:[esi]", "2E:F3:A4", 1, 2},
        {"F0 F3 A4", "rep movs", "Byte ptr ES:[edi], Byte ptr DS:[esi]", "F0:F3:A4", 1,
         2},  // lock dropped
        {"F0 F2 A4", "lock repne movs", "Byte ptr ES:[edi], Byte ptr DS:[esi]", "F0:F2:A4", 1, 2},
        {"F0 F3 A6", "lock repe cmps", "Byte ptr DS:[esi], Byte ptr ES:[edi]", "F0:F3:A6", 1, 2},
        {"66 67 F3 A5", "rep movs", "Word ptr ES:[di], Word ptr DS:[si]", "66:67:F3:A5", 1, 3},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// No opcode byte outside the prefixes and 0F is undefined: each gives a
// text of its own, with sizes that add up to the bytes it consumed.
TEST(OneByteMap, EveryOpcodeByteHasAnEntry) {
    // These twelve bytes don't name an instruction by themselves: eleven modify the opcode that
    // follows, and 0F leads into another map. Skipping them leaves 244 opcodes for the loop.
    const std::vector<int> prefixes_and_escape = {0x0F, 0x26, 0x2E, 0x36, 0x3E, 0x64,
                                                  0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3};
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int op = 0; op < 256; ++op) {
        if (std::find(prefixes_and_escape.begin(), prefixes_and_escape.end(), op) !=
            prefixes_and_escape.end())
            continue;
        // The zeros after the opcode serve as whatever ModRM byte, displacement or immediate it
        // needs, and 16 bytes exceed the 15-byte limit of an x86 instruction. Where a ModRM field
        // selects the operation, only selector 0 is reached here.
        std::vector<uint8_t> bytes(16, 0);
        bytes[0] = static_cast<uint8_t>(op);
        auto d = decode_test::decode_at(bytes);
        // Only the first three characters are compared, so an undefined marker followed by more
        // text also fails. The opcode is streamed in hex to identify the failing pass.
        EXPECT_NE(d.text.substr(0, 3), "???") << std::hex << op;
        EXPECT_EQ(d.consumed, d.opcode_size + d.prefix_size) << std::hex << op;
        // The sum above would still hold if the opcode byte were counted as a prefix; this check
        // rules that out.
        EXPECT_EQ(d.prefix_size, 0u) << std::hex << op;
    }
}

TEST(OneByteMap, ShortJumpMnemonics) {
    // The names of the short jumps, jcxz under the address-size prefix.
    const char* const names[16] = {"jo", "jno", "jb", "jnb", "jz", "jnz", "jbe", "ja",
                                   "js", "jns", "jp", "jnp", "jl", "jge", "jle", "jg"};
    // Cuts the text at its first space so that the target address plays no part. With no space,
    // find returns npos and substr yields the whole text.
    auto mnemonic = [](std::vector<uint8_t> bytes) {
        const std::string text = decode_test::decode_at(bytes).text;
        return text.substr(0, text.find(' '));
    };
    // The low four bits of 70 to 7F are the condition and index the table directly, so its order
    // matters: 75 gives entry 5, jnz.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(mnemonic({static_cast<uint8_t>(0x70 + i), 0x00}), names[i]);
    EXPECT_EQ(mnemonic({0xE0, 0x00}), "loopne");
    EXPECT_EQ(mnemonic({0xE1, 0x00}), "loope");
    // The 67 prefix leaves the name loop unchanged, while the same prefix on E3 turns jecxz into
    // jcxz.
    EXPECT_EQ(mnemonic({0x67, 0xE2, 0x00}), "loop");
    EXPECT_EQ(mnemonic({0xE3, 0x00}), "jecxz");
    EXPECT_EQ(mnemonic({0x67, 0xE3, 0x00}), "jcxz");
    EXPECT_EQ(mnemonic({0xEB, 0x00}), "jmp");
}

}  // namespace
}  // namespace korvane
