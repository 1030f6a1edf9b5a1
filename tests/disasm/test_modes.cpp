// The table decoder through decode_instruction in each mode: 64-bit code
// (REX, RIP-relative targets, 64-bit operand size, the opcodes it drops),
// 16-bit code, VEX and EVEX, and in 32-bit mode the encodings the listing's
// families did not describe; and the structured record itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disasm/listing.h"
#include "disasm/x86_decode.h"
#include "disasm/x86_format.h"
#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

using decode_test::Decoded;
using decode_test::hex_bytes;

struct ModeCase {
    CpuMode mode;
    const char* bytes;
    const char* text;
    const char* opcode_hex;
    unsigned opcode_size, prefix_size;
};

Decoded decode_in(CpuMode mode, const char* hex) {
    const std::vector<uint8_t> bytes = hex_bytes(hex);
    DecodedInstruction insn;
    insn.address = 0x00401000;
    reset_instruction(insn);
    uint32_t index = 0;
    decode_instruction(insn, bytes.data(), static_cast<uint32_t>(bytes.size()), index, mode);
    return {insn.text, insn.remark, insn.opcode_hex, insn.opcode_size, insn.prefix_size, index + 1};
}

void expect_cases(const std::vector<ModeCase>& cases) {
    for (const ModeCase& c : cases)
        EXPECT_EQ(decode_in(c.mode, c.bytes),
                  (Decoded{c.text, "", c.opcode_hex, c.opcode_size, c.prefix_size,
                           c.opcode_size + c.prefix_size}))
            << "bytes " << c.bytes;
}

constexpr CpuMode k16 = CpuMode::Bits16, k32 = CpuMode::Bits32, k64 = CpuMode::Bits64;

TEST(Modes, SixtyFourBitCode) {
    expect_cases({
        // RIP-relative operands show the address they designate.
        {k64, "48 8B 05 10 00 00 00", "mov rax,Qword ptr DS:[00401017]", "48:8B0510000000", 6, 1},
        {k64, "4C 8D 1D F9 FF FF FF", "lea r11,Qword ptr DS:[00401000]", "4C:8D1DF9FFFFFF", 6, 1},
        {k64, "67 8B 05 00 00 00 00", "mov eax,Dword ptr DS:[00401007]", "67:8B0500000000", 6, 1},
        // REX: register extension, 64-bit operand size, the byte registers.
        {k64, "41 50", "push r8", "41:50", 1, 1},
        {k64, "41 FF D7", "call r15", "41:FFD7", 2, 1},
        {k64, "48 63 C1", "movsxd rax,ecx", "48:63C1", 2, 1},
        {k64, "40 88 F7", "mov dil,sil", "40:88F7", 2, 1},
        {k64, "88 F7", "mov bh,dh", "88F7", 2, 0},
        {k64, "49 B8 88 77 66 55 44 33 22 11", "mov r8,1122334455667788", "49:B8 8877665544332211",
         9, 1},
        {k64, "4A 8B 04 E5 00 10 00 00", "mov rax,Qword ptr DS:[r12*8+00001000]",
         "4A:8B04E500100000", 7, 1},
        {k64, "41 90", "xchg r8d,eax", "41:90", 1, 1},
        {k64, "F0 48 0F B1 0A", "lock cmpxchg Qword ptr DS:[rdx],rcx", "F0:48:0FB10A", 3, 2},
        // Near branches are 64-bit whatever 66 says; push and pop default to 64.
        {k64, "E8 00 00 00 00", "call 00401005", "E8 00000000", 5, 0},
        {k64, "FF 25 00 00 00 00", "jmp Qword ptr DS:[00401006]", "FF2500000000", 6, 0},
        {k64, "55", "push rbp", "55", 1, 0},
        // Opcodes that 64-bit mode dropped are one-byte "???" entries.
        {k64, "06", "???", "06", 1, 0},
        {k64, "27", "???", "27", 1, 0},
        {k64, "60", "???", "60", 1, 0},
        {k64, "CE", "???", "CE", 1, 0},
        {k64, "0F 05", "syscall", "0F05", 2, 0},
        {k64, "F3 0F 1E FA", "endbr64", "F3:0F1EFA", 4, 0},
    });
}

TEST(Modes, SixteenBitCode) {
    expect_cases({
        {k16, "B8 34 12", "mov ax,1234", "B8 3412", 3, 0},
        {k16, "66 B8 78 56 34 12", "mov eax,12345678", "66:B8 78563412", 5, 1},
        {k16, "8B 07", "mov ax,Word ptr DS:[BX]", "8B07", 2, 0},
        {k16, "8B 46 FC", "mov ax,Word ptr SS:[BP-04]", "8B46FC", 3, 0},
        {k16, "67 8B 04 24", "mov ax,Word ptr SS:[esp]", "67:8B0424", 3, 1},
        {k16, "E8 FD FF", "call 00001000", "E8 FDFF", 3, 0},
        {k16, "CD 21", "int 21", "CD 21", 2, 0},
    });
}

TEST(Modes, VexAndEvex) {
    expect_cases({
        {k64, "C5 F8 77", "vzeroupper", "C5F877", 3, 0},
        {k64, "C5 FC 58 C1", "vaddps ymm0,ymm0,ymm1", "C5FC58C1", 4, 0},
        {k64, "C4 E2 F1 F7 C2", "shlx rax,rdx,rcx", "C4E2F1F7C2", 5, 0},
        {k64, "C4 E2 7D 18 00", "vbroadcastss ymm0,Dword ptr DS:[rax]", "C4E27D1800", 5, 0},
        {k64, "C4 E3 79 4A C2 30", "vblendvps xmm0,xmm0,xmm2,xmm3", "C4E3794AC2 30", 6, 0},
        // Opmask and zeroing, broadcast, embedded rounding, a compressed disp8.
        {k64, "62 F1 7D C9 6F 0F", "vmovdqa32 zmm1{k1}{z},DQQword ptr DS:[rdi]", "62F17DC96F0F", 6,
         0},
        {k64, "62 F3 75 4A 25 C2 96", "vpternlogd zmm0{k2},zmm1,zmm2,96", "62F3754A25C2 96", 7, 0},
        {k64, "62 F1 7C 58 58 00", "vaddps zmm0,zmm0,Dword ptr DS:[rax]{1to16}", "62F17C585800", 6,
         0},
        {k64, "62 F1 7C 18 58 C1", "vaddps zmm0,zmm0,zmm1,{rn-sae}", "62F17C1858C1", 6, 0},
        {k64, "62 F1 7C 48 58 40 01", "vaddps zmm0,zmm0,DQQword ptr DS:[rax+40]", "62F17C48584001",
         7, 0},
        {k64, "62 F2 7D 48 7C C0", "vpbroadcastd zmm0,eax", "62F27D487CC0", 6, 0},
        // A VEX prefix that selects nothing is a one-byte "???".
        {k64, "C5 F8 FF C0", "???", "C5", 1, 0},
    });
}

// The encodings the 32-bit listing's families did not describe, and the
// forms those families keep (bound and les/lds with a memory operand).
TEST(Modes, ThirtyTwoBitTableForms) {
    expect_cases({
        {k32, "0F 1F 44 00 00", "nop Dword ptr DS:[eax+eax+00]", "0F1F440000", 5, 0},
        {k32, "66 0F EF C0", "pxor xmm0,xmm0", "66:0FEFC0", 4, 0},
        {k32, "F2 0F 10 C1", "movsd xmm0,xmm1", "F2:0F10C1", 4, 0},
        {k32, "66 0F 7F 45 F0", "movdqa DQword ptr SS:[ebp-10],xmm0", "66:0F7F45F0", 5, 0},
        {k32, "F3 0F 1E FB", "endbr32", "F3:0F1EFB", 4, 0},
        {k32, "C5 F8 77", "vzeroupper", "C5F877", 3, 0},
        {k32, "62 F1 7C 48 58 C1", "vaddps zmm0,zmm0,zmm1", "62F17C4858C1", 6, 0},
        {k32, "0F BA 60 04 05", "bt Dword ptr DS:[eax+04],05", "0FBA6004 05", 5, 0},
        {k32, "0F C7 4E 08", "cmpxchg8b Qword ptr DS:[esi+08]", "0FC74E08", 4, 0},
        {k32, "66 0F 38 00 C1", "pshufb xmm0,xmm1", "66:0F3800C1", 5, 0},
        {k32, "66 0F 3A 44 C1 11", "pclmulqdq xmm0,xmm1,11", "66:0F3A44C1 11", 6, 0},
        {k32, "66 0F 38 DC C1", "aesenc xmm0,xmm1", "66:0F38DCC1", 5, 0},
        {k32, "0F 38 C9 C1", "sha1msg1 xmm0,xmm1", "0F38C9C1", 4, 0},
        {k32, "F3 0F B8 C1", "popcnt eax,ecx", "F3:0FB8C1", 4, 0},
        {k32, "0F 01 D0", "xgetbv", "0F01D0", 3, 0},
        {k32, "C7 F8 00 00 00 00", "xbegin 00401006", "C7F8 00000000", 6, 0},
    });
    // 62, C4 and C5 with a memory ModRM stay bound, les and lds.
    EXPECT_EQ(decode_in(k32, "62 00").text, "bound eax,Qword ptr DS:[eax]");
    EXPECT_EQ(decode_in(k32, "C5 00").text, "lds eax,Fword ptr DS:[eax]");
}

// The record the formatter reads: sizes, map, prefixes and operands.
TEST(Modes, StructuredRecord) {
    const std::vector<uint8_t> avx512 = hex_bytes("62 F1 FD CA 58 48 02");  // vaddpd
    X86Instruction x;
    ASSERT_TRUE(decode_x86(avx512.data(), avx512.size(), k64, 0x1000, x));
    EXPECT_EQ(x.length, 7);
    EXPECT_EQ(x.encoding, 2);
    EXPECT_EQ(x.map, 1);
    EXPECT_STREQ(x86_mnemonic_name(x.mnemonic), "vaddpd");
    EXPECT_EQ(x.opmask, 2);
    EXPECT_TRUE(x.zeroing);
    EXPECT_EQ(x.vector_length, 2);
    ASSERT_EQ(x.operand_count, 3);
    EXPECT_EQ(x.operands[0].reg_class, RegClass::Zmm);
    EXPECT_EQ(x.operands[2].kind, OperandKind::Memory);
    EXPECT_EQ(x.operands[2].mem.disp, 0x80);  // disp8 2 scaled by the 64-byte operand

    const std::vector<uint8_t> rip = hex_bytes("F0 48 FF 05 F9 FF FF FF");  // lock inc [rip-7]
    ASSERT_TRUE(decode_x86(rip.data(), rip.size(), k64, 0x2000, x));
    EXPECT_EQ(x.prefix_bytes, 2);
    EXPECT_TRUE(x.lock);
    EXPECT_EQ(x.operand_size, 64);
    EXPECT_EQ(x.operands[0].mem.base_class, RegClass::Rip);
    EXPECT_EQ(x.operands[0].mem.disp, 0x2001);  // 2000 + 8 - 7

    // Not lockable, and cut off by the end of the data.
    const std::vector<uint8_t> lock_mov = hex_bytes("F0 89 C0"), cut = hex_bytes("48 8B 05 10");
    EXPECT_FALSE(decode_x86(lock_mov.data(), lock_mov.size(), k64, 0, x));
    EXPECT_FALSE(decode_x86(cut.data(), cut.size(), k64, 0, x));
    EXPECT_TRUE(x.truncated);
    char text[8];
    const std::vector<uint8_t> mov = hex_bytes("48 8B 05 10 00 00 00");
    ASSERT_TRUE(decode_x86(mov.data(), mov.size(), k64, 0, x));
    EXPECT_EQ(format_x86(x, text, sizeof text), 7u);  // cut to the buffer, NUL-terminated
    EXPECT_STREQ(text, "mov rax");
}

// The listing loop in 64-bit mode ends exactly at the end of its range and
// shows an instruction cut off by it as one "???" entry.
TEST(Modes, ListingCutOffInSixtyFourBitMode) {
    const std::vector<uint8_t> code = hex_bytes("48 89 E5 48 8B 05 10");
    std::vector<std::string> texts;
    for_each_instruction(code.data(), static_cast<uint32_t>(code.size()), 0,
                         static_cast<uint32_t>(code.size()), false, k64,
                         [&](const DecodedInstruction& insn) { texts.push_back(insn.text); });
    EXPECT_EQ(texts, (std::vector<std::string>{"mov rbp,rsp", "???"}));
}

}  // namespace
}  // namespace korvane
