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
    Tmm,   // tmm0..tmm7 (AMX tiles)
    Rip,
};

enum class OperandKind : uint8_t { None, Register, Memory, Immediate, Relative, FarPointer };

// The records are plain data without initializers, so that one can stand on
// the stack of every decode for free: decode_x86 sets every field it fills
// (the header, and each operand the row names) before anything reads it.
struct MemoryRef {
    RegClass base_class;   // Gpr16/32/64, or Rip
    int8_t base;           // register number, -1 none
    int8_t index;          // register number, -1 none
    RegClass index_class;  // general, or Xmm/Ymm/Zmm for VSIB
    uint8_t scale;
    uint8_t segment;  // 0 ES .. 5 GS
    bool segment_override;
    bool bp_pair16;     // 16-bit "BX+SI" style base (base holds rm 0-7)
    uint8_t disp_size;  // bytes of displacement in the encoding (0, 1, 2, 4)
    int64_t disp;       // sign-extended (disp8 scaled for EVEX)
};

struct DecodedOperand {
    OperandKind kind;
    RegClass reg_class;
    uint8_t reg;
    uint16_t size;  // bytes (0: no size, e.g. lea's source, xsave area)
    bool hidden;    // implicit in the mnemonic (string instructions)
    bool sign_extended;
    MemoryRef mem;
    uint64_t imm;  // immediate, branch target, or far offset
    uint16_t selector;
};

struct X86Instruction {
    bool valid;
    bool truncated;  // the data ended inside the instruction
    CpuMode mode;
    uint8_t length;        // all bytes, prefixes included
    uint8_t prefix_bytes;  // legacy prefixes and REX before the opcode
    uint8_t immediate_at;  // offset of the first immediate byte, 0 if none
    uint8_t encoding;      // 0 legacy, 1 VEX, 2 EVEX (isa::Encoding)
    uint8_t map;           // 0 one-byte, 1 0F, 2 0F38, 3 0F3A
    uint8_t opcode;
    uint8_t modrm;
    bool has_modrm;
    // Prefixes.
    bool lock, rep, repne, opsize, addrsize;
    int8_t segment;     // override 0..5, or -1
    uint8_t mandatory;  // 0 none, 2 66, 3 F3, 4 F2 (as IsaRow::prefix)
    uint8_t rex;        // the REX byte, 0 if none
    // VEX/EVEX fields.
    uint8_t vector_length;  // L: 0 128, 1 256, 2 512
    bool w;
    uint8_t opmask;        // EVEX.aaa
    bool zeroing;          // EVEX.z
    bool evex_b;           // broadcast / rounding / SAE
    uint8_t rounding;      // EVEX.L'L of a register form with EVEX.b: rn, rd, ru, rz
    uint8_t operand_size;  // 16, 32 or 64
    uint8_t address_size;
    uint16_t mnemonic;  // index into isa::kMnemonicNames
    uint8_t extension;
    uint16_t row;
    uint8_t operand_count;
    DecodedOperand operands[5];
};

}  // namespace korvane
