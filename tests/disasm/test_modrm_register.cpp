// Register forms (mod 3) of the one-byte ModRM opcodes, the exchanges 91..97
// and the x87 register forms, decoded through decode_instruction.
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

// The two-operand rows: operand order, 8-bit rows untouched by 66.
TEST(ModrmRegister, TwoOperandRows) {
    // ModRM C8 has reg 1 and rm 0. 01 writes to rm and gives "add eax, ecx"; 03 writes to reg and
    // gives "add ecx, eax". That is why 89 E5 and 8B EC produce the same text from different
    // bytes: E5 has reg esp and rm ebp, EC the reverse. In byte rows the numbers 4 to 7 mean ah,
    // ch, dh and bh, so 84 C4 is "test ah, al". Register forms mostly put a blank after the comma,
    // which the memory forms mostly do not.
    const DecodeCase cases[] = {
        {"00 C8", "add al, cl", "", "00C8", 2, 0},
        {"01 C8", "add eax, ecx", "", "01C8", 2, 0},
        {"02 C8", "add cl, al", "", "02C8", 2, 0},
        {"03 C8", "add ecx, eax", "", "03C8", 2, 0},
        {"31 C0", "xor eax, eax", "", "31C0", 2, 0},
        {"3A E3", "cmp ah, bl", "", "3AE3", 2, 0},
        {"66 01 C8", "add ax, cx", "", "66:01C8", 2, 1},
        {"66 00 C8", "add al, cl", "", "66:00C8", 2, 1},
        {"62 C1", "bound eax, ecx", "", "62C1", 2, 0},
        {"63 C1", "arpl ecx, eax", "", "63C1", 2, 0},
        {"84 C4", "test ah, al", "", "84C4", 2, 0},
        {"85 C9", "test ecx, ecx", "", "85C9", 2, 0},
        {"86 E0", "xchg al, ah", "", "86E0", 2, 0},
        {"87 D9", "xchg ecx, ebx", "", "87D9", 2, 0},
        {"88 C4", "mov ah, al", "", "88C4", 2, 0},
        {"89 E5", "mov ebp, esp", "", "89E5", 2, 0},
        {"8A C4", "mov al, ah", "", "8AC4", 2, 0},
        {"8B EC", "mov ebp, esp", "", "8BEC", 2, 0},
        {"66 8B EC", "mov bp, sp", "", "66:8BEC", 2, 1},
        {"C4 C1", "les eax, ecx", "", "C4C1", 2, 0},
        {"C5 C1", "lds eax, ecx", "", "C5C1", 2, 0},
        {"8D C1", "lea eax, ecx", "Illegal Instruction", "8DC1", 2, 0},
        {"8F C0", "pop eax", "", "8FC0", 2, 0},
        {"8F C8", "pop eax", "Invalid Instruction", "8FC8", 2, 0},
        // Prefixes that carry nothing into register texts still count.
        {"F0 01 C8", "lock add eax, ecx", "", "F0:01C8", 2, 1},
        {"2E 40", "inc eax", "", "2E:40", 1, 1},
        {"2E 01 C8", "add eax, ecx", "", "2E:01C8", 2, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(ModrmRegister, SegmentMoves) {
    const DecodeCase cases[] = {
        {"8C D8", "mov ax, DS", "", "8CD8", 2, 0},
        {"66 8C D8", "mov ax, DS", "", "66:8CD8", 2, 1},  // always a 16-bit register
        {"8C E9", "mov cx, GS", "", "8CE9", 2, 0},
        {"8C F0", "mov ax, SEG ??", "Unknown Segment Used,", "8CF0", 2, 0},
        {"8C FF", "mov di, SEG ??", "Unknown Segment Used,", "8CFF", 2, 0},
        {"8E D8", "mov DS, ax", "Segment Is Being Modified!", "8ED8", 2, 0},
        {"8E C3", "mov ES, bx", "Segment Is Being Modified!", "8EC3", 2, 0},
        {"8E F0", "mov SEG ??,ax", "Unknown Segment Used,Segment Is Being Modified!", "8EF0", 2, 0},
        {"8E F9", "mov SEG ??,cx", "Unknown Segment Used,Segment Is Being Modified!", "8EF9", 2, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// Immediates: signed bytes for 80/82/83/6B, unsigned for the others; hex
// spacing differs between 8-, 16- and 32-bit immediates and between opcodes.
TEST(ModrmRegister, ImmediateGroupsAndMoves) {
    const DecodeCase cases[] = {
        {"83 EC F0", "sub esp, -10", "", "83ECF0", 3, 0},
        {"83 C4 10", "add esp, 10", "", "83C410", 3, 0},
        {"83 F8 80", "cmp eax, -80", "", "83F880", 3, 0},
        {"83 C0 7F", "add eax, 7F", "", "83C07F", 3, 0},
        {"66 83 C0 FF", "add ax, -01", "", "66:83C0FF", 3, 1},
        {"66 80 C0 FF", "add al, -01", "", "66:80C0FF", 3, 1},
        {"80 F1 81", "xor cl, -7F", "", "80F181", 3, 0},
        {"82 CB 05", "or bl, 05", "", "82CB05", 3, 0},
        {"81 EC 00 01 00 00", "sub esp, 00000100", "", "81EC 00010000", 6, 0},
        {"81 F9 FF FF FF FF", "cmp ecx, FFFFFFFF", "", "81F9 FFFFFFFF", 6, 0},
        {"66 81 C1 34 12", "add cx, 1234", "", "66:81C13412", 4, 1},
        {"69 C0 E8 03 00 00", "imul eax, eax, 000003E8", "", "69C0 E8030000", 6, 0},
        {"66 69 D1 E8 03", "imul dx, cx, 03E8", "", "66:69D1E803", 4, 1},
        {"6B C0 0C", "imul eax,eax,0C", "", "6BC00C", 3, 0},
        {"6B D1 F4", "imul edx,ecx,-0C", "", "6BD1F4", 3, 0},
        {"C6 C0 01", "mov al, 01", "", "C6 C001", 3, 0},
        {"66 C6 C4 FF", "mov ah, FF", "", "66:C6 C4FF", 3, 1},
        {"C6 C8 05", "???", "", "C6 C805", 3, 0},
        {"C6 FF 05", "???", "", "C6 FF05", 3, 0},
        {"C7 C0 01 00 00 00", "mov eax, 00000001", "", "C7C0 01000000", 6, 0},
        {"66 C7 C0 34 12", "mov ax, 1234", "", "66:C7C03412", 4, 1},
        {"C7 C8 01 00 00 00", "mov eax, 00000001", "Invalid Instruction", "C7C8 01000000", 6, 0},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(ModrmRegister, ShiftUnaryAndIncDecGroups) {
    // F6 and F7 have an immediate for reg 0 and 1, which are both test, and none for the rest, so
    // the length depends on reg: F6 C1 01 takes 3 bytes, F6 E1 takes 2. Shift reg 6 prints as sal
    // and reg 4 as shl, two names for one operation. FE D0 and FF F8 are remarked "Illegal
    // Instruction" where the memory forms say "Invalid Instruction", and far calls through a
    // register carry no remark at all.
    const DecodeCase cases[] = {
        {"C1 E0 02", "shl eax, 02", "", "C1E002", 3, 0},
        {"66 C1 F8 0F", "sar ax, 0F", "", "66:C1F80F", 3, 1},
        {"C0 E8 07", "shr al, 07", "", "C0E807", 3, 0},
        {"C0 F0 81", "sal al, 81", "", "C0F081", 3, 0},  // shift counts are unsigned
        {"D0 E0", "shl al, 1", "", "D0E0", 2, 0},
        {"D1 F8", "sar eax, 1", "", "D1F8", 2, 0},
        {"D2 C3", "rol bl, cl", "", "D2C3", 2, 0},
        {"D3 D9", "rcr ecx, cl", "", "D3D9", 2, 0},
        {"66 D3 E8", "shr ax, cl", "", "66:D3E8", 2, 1},
        {"F6 C1 01", "test cl,01", "", "F6C101", 3, 0},
        {"F6 C9 80", "test cl,80", "", "F6C980", 3, 0},  // reg 1 is test as well
        {"F6 E1", "mul cl", "", "F6E1", 2, 0},
        {"F6 D4", "not ah", "", "F6D4", 2, 0},
        {"F7 C1 FF 00 00 00", "test ecx,000000FF", "", "F7C1 FF000000", 6, 0},
        {"66 F7 C0 34 12", "test ax,1234", "", "66:F7C0 3412", 4, 1},
        {"F7 D8", "neg eax", "", "F7D8", 2, 0},
        {"F7 F9", "idiv ecx", "", "F7F9", 2, 0},
        {"66 F7 E3", "mul bx", "", "66:F7E3", 2, 1},
        {"FE C0", "inc al", "", "FEC0", 2, 0},
        {"FE CF", "dec bh", "", "FECF", 2, 0},
        {"FE D0", "??? al", "Illegal Instruction", "FED0", 2, 0},
        {"66 FE C0", "inc al", "", "66:FEC0", 2, 1},
        {"FF D0", "call eax", "", "FFD0", 2, 0},
        {"FF D8", "call far eax", "", "FFD8", 2, 0},
        {"FF E4", "jmp esp", "", "FFE4", 2, 0},
        {"FF EC", "jmp far esp", "", "FFEC", 2, 0},
        {"FF F6", "push esi", "", "FFF6", 2, 0},
        {"FF F8", "??? eax", "Illegal Instruction", "FFF8", 2, 0},
        {"66 FF C0", "inc ax", "", "66:FFC0", 2, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

TEST(ModrmRegister, ExchangesWithTheAccumulator) {
    // These opcodes have no ModRM byte; the low three bits of the opcode are the register number,
    // so 97 is edi. Number 0 is left out because 90 is nop. With 66 both operands shrink together,
    // the accumulator included.
    const DecodeCase cases[] = {
        {"91", "xchg eax, ecx", "", "91", 1, 0},
        {"97", "xchg eax, edi", "", "97", 1, 0},
        {"66 91", "xchg ax, cx", "", "66:91", 1, 1},
        {"66 94", "xchg ax, sp", "", "66:94", 1, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// One case per row of the x87 register tables, fallbacks included.
TEST(ModrmRegister, X87RegisterForms) {
    // The low three bits of the second byte are the stack index and the three above them act as
    // reg. Where a specific encoding has no name, the text falls back to the operation that the
    // same reg has in memory: D9 E2 has reg 4 and prints fldenv, as D9 20 does. Exact matches such
    // as D9 D0 (fnop), DA E9 and DE D9 must therefore win over the row for their reg. D8 and DC
    // can't share one name table: reg 7 is fdivr in D8 FF but fdiv in DC F9.
    const DecodeCase cases[] = {
        {"D8 C1", "fadd st,st(1)", "", "D8C1", 2, 0},
        {"D8 D3", "fcom st,st(3)", "", "D8D3", 2, 0},
        {"D8 D9", "fcomp st(1)", "", "D8D9", 2, 0},
        {"D8 FF", "fdivr st,st(7)", "", "D8FF", 2, 0},
        {"D9 C0", "fld st(0)", "", "D9C0", 2, 0},
        {"D9 C9", "fxch st(1)", "", "D9C9", 2, 0},
        {"D9 D0", "fnop", "", "D9D0", 2, 0},
        {"D9 D1", "fst st(1)", "", "D9D1", 2, 0},
        {"D9 D8", "fstp st(0)", "", "D9D8", 2, 0},
        {"D9 E0", "fchs", "", "D9E0", 2, 0},
        {"D9 E1", "fabs", "", "D9E1", 2, 0},
        {"D9 E2", "fldenv st(2)", "", "D9E2", 2, 0},
        {"D9 E4", "ftst", "", "D9E4", 2, 0},
        {"D9 E5", "fxam", "", "D9E5", 2, 0},
        {"D9 E7", "fldenv st(7)", "", "D9E7", 2, 0},
        {"D9 E8", "fld1", "", "D9E8", 2, 0},
        {"D9 EE", "fldz", "", "D9EE", 2, 0},
        {"D9 EF", "fldcw st(7)", "", "D9EF", 2, 0},
        {"D9 F0", "f2xm1", "", "D9F0", 2, 0},
        {"D9 F5", "fprem1", "", "D9F5", 2, 0},
        {"D9 F7", "fincstp", "", "D9F7", 2, 0},
        {"D9 F8", "fprem", "", "D9F8", 2, 0},
        {"D9 FB", "fsincos", "", "D9FB", 2, 0},
        {"D9 FF", "fcos", "", "D9FF", 2, 0},
        {"DA C1", "fcmovb st,st(1)", "", "DAC1", 2, 0},
        {"DA D9", "fcmovu st,st(1)", "", "DAD9", 2, 0},
        // fucompp, not the fisubr fallback of its neighbours DA E8, DA EA-EF.
        {"DA E9", "fucompp", "", "DAE9", 2, 0},
        {"DA EA", "fisubr st(2)", "", "DAEA", 2, 0},
        {"DA FF", "fidivr st(7)", "", "DAFF", 2, 0},
        {"DB C1", "fcmovnb st,st(1)", "", "DBC1", 2, 0},
        {"DB D8", "fcmovnu st,st(0)", "", "DBD8", 2, 0},
        {"DB E0", "feni", "", "DBE0", 2, 0},
        {"DB E3", "finit", "", "DBE3", 2, 0},
        {"DB E4", "???", "Invalid Instruction", "DBE4", 2, 0},
        {"DB E7", "???", "Invalid Instruction", "DBE7", 2, 0},
        {"DB E9", "fucomi st,st(1)", "", "DBE9", 2, 0},
        {"DB F1", "fcomi st,st(1)", "", "DBF1", 2, 0},
        {"DB F9", "fstp st(1)", "", "DBF9", 2, 0},
        {"DC C1", "fadd st(1),st", "", "DCC1", 2, 0},
        {"DC D9", "fcomp st(1)", "", "DCD9", 2, 0},
        {"DC E5", "fsubr st(5),st", "", "DCE5", 2, 0},
        {"DC ED", "fsub st(5),st", "", "DCED", 2, 0},
        {"DC F1", "fdivr st(1),st", "", "DCF1", 2, 0},
        {"DC F9", "fdiv st(1),st", "", "DCF9", 2, 0},
        {"DD C1", "ffree st(1)", "", "DDC1", 2, 0},
        {"DD C9", "???", "Invalid Instruction", "DDC9", 2, 0},
        {"DD D1", "fst st(1)", "", "DDD1", 2, 0},
        {"DD D9", "fstp st(1)", "", "DDD9", 2, 0},
        {"DD E1", "fucom st(1)", "", "DDE1", 2, 0},
        {"DD E9", "fucomp st(1)", "", "DDE9", 2, 0},
        {"DD F0", "fsave st(0)", "", "DDF0", 2, 0},
        {"DD FF", "fstsw st(7)", "", "DDFF", 2, 0},
        {"DE C1", "faddp st(1),st", "", "DEC1", 2, 0},
        {"DE C9", "fmulp st(1),st", "", "DEC9", 2, 0},
        {"DE D1", "ficom st(1)", "", "DED1", 2, 0},
        {"DE D8", "ficomp st(0)", "", "DED8", 2, 0},
        {"DE D9", "fcompp", "", "DED9", 2, 0},
        {"DE E1", "fsubrp st(1),st", "", "DEE1", 2, 0},
        {"DE E9", "fsubp st(1),st", "", "DEE9", 2, 0},
        {"DE F1", "fdivrp st(1),st", "", "DEF1", 2, 0},
        {"DE F9", "fdivp st(1),st", "", "DEF9", 2, 0},
        {"DF C1", "ffreep st(1)", "", "DFC1", 2, 0},
        {"DF C9", "???", "Invalid Instruction", "DFC9", 2, 0},
        {"DF D1", "fist st(1)", "", "DFD1", 2, 0},
        {"DF D9", "fistp st(1)", "", "DFD9", 2, 0},
        {"DF E0", "fnstsw ax", "", "DFE0", 2, 0},
        {"DF E1", "fbld st(1)", "", "DFE1", 2, 0},
        {"DF E9", "fucomip st,st(1)", "", "DFE9", 2, 0},
        {"DF F1", "fcomip st,st(1)", "", "DFF1", 2, 0},
        {"DF F9", "fistp st(1)", "", "DFF9", 2, 0},
        {"66 D9 C1", "fld st(1)", "", "66:D9C1", 2, 1},  // the prefix leaves x87 alone
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
}

// Every register form of every one-byte ModRM opcode renders a text and
// consumes exactly the bytes it counts, whatever follows.
TEST(ModrmRegister, EveryRegisterFormRendersAndCountsItsBytes) {
    std::vector<int> opcodes;
    // Each arithmetic operation occupies eight opcodes, and the first four have a ModRM byte. The
    // next two take an immediate for the accumulator, so they don't belong in this sweep. Eight
    // operations give 32 entries here, and the lines below bring the list to 74.
    for (int base = 0x00; base <= 0x38; base += 8)
        for (int b = base; b <= base + 3; ++b) opcodes.push_back(b);
    for (int b : {0x62, 0x63, 0x69, 0x6B, 0xC0, 0xC1, 0xC4, 0xC5, 0xC6, 0xC7, 0xD0, 0xD1, 0xD2,
                  0xD3, 0xF6, 0xF7, 0xFE, 0xFF})
        opcodes.push_back(b);
    for (int b = 0x80; b <= 0x8F; ++b) opcodes.push_back(b);
    for (int b = 0xD8; b <= 0xDF; ++b) opcodes.push_back(b);

    for (bool opsize : {false, true}) {
        for (int op : opcodes) {
            for (int modrm = 0xC0; modrm <= 0xFF; ++modrm) {
                std::vector<uint8_t> bytes;
                if (opsize) bytes.push_back(0x66);
                // 81 to 84 serve as the widest immediate, and as a signed byte 81 takes the
                // negative path, 129 - 256 = -127, or -7F. The two 90s follow the longest form, so
                // a decoder that takes too much finds real bytes there and is caught by the size
                // limit, not by the end of the data.
                bytes.insert(bytes.end(),
                             {uint8_t(op), uint8_t(modrm), 0x81, 0x82, 0x83, 0x84, 0x90, 0x90});
                auto d = decode_at(bytes);
                SCOPED_TRACE(testing::Message()
                             << std::hex << op << " " << modrm << " opsize " << opsize);
                EXPECT_FALSE(d.text.empty());
                // Some C libraries print "(null)" for a null string argument, so this search
                // catches a table row that lacks a mnemonic or register name and would otherwise
                // pass as non-empty text.
                EXPECT_EQ(d.text.find("(null)"), std::string::npos);
                EXPECT_EQ(d.consumed, d.opcode_size + d.prefix_size);
                // Opcode and ModRM make the minimum of 2, and a four-byte immediate makes the
                // maximum of 6, as in 81 EC 00 01 00 00. The 66 is counted in prefix_size, so the
                // same bounds hold on both passes of the outer loop.
                EXPECT_GE(d.opcode_size, 2u);
                EXPECT_LE(d.opcode_size, 6u);
                // Two hex digits per byte plus at most "66:" and two blanks.
                EXPECT_LE(d.opcode_hex.size(), 3u + 2u * d.opcode_size + 2u);
            }
        }
    }
}

// Register forms read only their own bytes: each is decoded from a heap
// block that ends right after its longest form (an overread shows under the
// address sanitizer), and its sizes add up to what it consumed.
TEST(ModrmRegister, ReadsStayInsideTheInstruction) {
    for (bool opsize : {false, true}) {
        // Unlike the sweep above, this one covers all 256 first bytes, including those without a
        // ModRM byte and those that are prefixes themselves. The second byte may then be an
        // immediate or another opcode, so nothing is asked of the text and only the byte counts
        // are compared.
        for (int op = 0; op < 256; ++op) {
            for (int modrm = 0xC0; modrm <= 0xFF; ++modrm) {
                std::vector<uint8_t> bytes;
                if (opsize) bytes.push_back(0x66);
                bytes.push_back(uint8_t(op));
                bytes.push_back(uint8_t(modrm));
                // Opcode, ModRM and four more bytes make 6, enough for the longest register form.
                // A far call 9A without 66 needs 7, so the sweep also meets instructions cut off
                // by the end of the data, and their sizes have to add up as well.
                bytes.resize(bytes.size() + 4, 0xFF);  // the widest immediate
                const auto d = decode_test::decode_at(bytes);
                ASSERT_EQ(d.consumed, d.opcode_size + d.prefix_size)
                    << std::hex << op << " " << modrm;
            }
        }
    }
}

}  // namespace
}  // namespace korvane
