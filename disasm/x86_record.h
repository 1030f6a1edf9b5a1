#pragma once
// The structured record of one decoded instruction, in any of the three
// modes: what the table-driven decoder (x86_decode.h) fills and the formatter
// (x86_format.h) turns into text. No text here.

#include <cstdint>

namespace korvane {

enum class CpuMode : uint8_t { Bits16, Bits32, Bits64 };

enum class RegClass : uint8_t {
    None,
    Gpr8,     // al..bh, or al..r15b with REX (spl, bpl, sil, dil)
    Gpr8Rex,  // the REX-form byte registers (0-15: al cl dl bl spl bpl sil dil r8b..)
    Gpr16,
    Gpr32,
    Gpr64,
    Segment,
    Control,
    Debug,
    Mmx,
    Xmm,
    Ymm,
    Zmm,
    Mask,  // k0..k7
    X87,   // st(i)
    Rip,
};

enum class OperandKind : uint8_t { None, Register, Memory, Immediate, Relative, FarPointer };

struct MemoryRef {
    RegClass base_class = RegClass::None;   // Gpr16/32/64, or Rip
    int8_t base = -1;                       // register number, -1 none
    int8_t index = -1;                      // register number, -1 none
    RegClass index_class = RegClass::None;  // general, or Xmm/Ymm/Zmm for VSIB
    uint8_t scale = 1;
    uint8_t segment = 3;  // 0 ES .. 5 GS
    bool segment_override = false;
    bool bp_pair16 = false;  // 16-bit "BX+SI" style base (base holds rm 0-7)
    uint8_t disp_size = 0;   // bytes of displacement in the encoding (0, 1, 2, 4)
    int64_t disp = 0;        // sign-extended (disp8 scaled for EVEX)
};

struct DecodedOperand {
    OperandKind kind = OperandKind::None;
    RegClass reg_class = RegClass::None;
    uint8_t reg = 0;
    uint16_t size = 0;    // bytes (0: no size, e.g. lea's source, xsave area)
    bool hidden = false;  // implicit in the mnemonic (string instructions)
    bool sign_extended = false;
    MemoryRef mem;
    uint64_t imm = 0;  // immediate, branch target, or far offset
    uint16_t selector = 0;
};

struct X86Instruction {
    bool valid = false;
    bool truncated = false;  // the data ended inside the instruction
    CpuMode mode = CpuMode::Bits32;
    uint8_t length = 0;        // all bytes, prefixes included
    uint8_t prefix_bytes = 0;  // legacy prefixes and REX before the opcode
    uint8_t immediate_at = 0;  // offset of the first immediate byte, 0 if none
    uint8_t encoding = 0;      // 0 legacy, 1 VEX, 2 EVEX (isa::Encoding)
    uint8_t map = 0;           // 0 one-byte, 1 0F, 2 0F38, 3 0F3A
    uint8_t opcode = 0;
    uint8_t modrm = 0;
    bool has_modrm = false;
    // Prefixes.
    bool lock = false, rep = false, repne = false, opsize = false, addrsize = false;
    int8_t segment = -1;    // override 0..5, or -1
    uint8_t mandatory = 0;  // 0 none, 2 66, 3 F3, 4 F2 (as IsaRow::prefix)
    uint8_t rex = 0;        // the REX byte, 0 if none
    // VEX/EVEX fields.
    uint8_t vector_length = 0;  // L: 0 128, 1 256, 2 512
    bool w = false;
    uint8_t opmask = 0;         // EVEX.aaa
    bool zeroing = false;       // EVEX.z
    bool evex_b = false;        // broadcast / rounding / SAE
    uint8_t rounding = 0;       // EVEX.L'L of a register form with EVEX.b: rn, rd, ru, rz
    uint8_t operand_size = 32;  // 16, 32 or 64
    uint8_t address_size = 32;
    uint16_t mnemonic = 0;  // index into isa::kMnemonicNames
    uint8_t extension = 0;
    uint16_t row = 0;
    uint8_t operand_count = 0;
    DecodedOperand operands[5];
};

}  // namespace korvane
