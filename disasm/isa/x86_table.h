#pragma once
// The schema of the instruction table: one IsaRow per encoding (opcode map,
// mandatory prefix, ModRM constraints, mnemonic, operands with their location
// and width, ISA extension, modes). The rows themselves are generated from
// x86_isa.txt into x86_table.inc; the decoder reads nothing else.

#include <cstdint>

namespace korvane::isa {

// Where an operand comes from (the letters of the opcode maps).
enum OpLoc : uint8_t {
    kE,         // ModRM r/m: general register or memory
    kG,         // ModRM reg: general register
    kM,         // ModRM r/m: memory only
    kR,         // ModRM r/m: general register only
    kB,         // VEX.vvvv: general register
    kZ,         // low three opcode bits (+ REX.B): general register
    kP,         // ModRM reg: MMX register
    kQ,         // ModRM r/m: MMX register or memory
    kN,         // ModRM r/m: MMX register only
    kV,         // ModRM reg: vector register
    kW,         // ModRM r/m: vector register or memory
    kU,         // ModRM r/m: vector register only
    kH,         // VEX/EVEX.vvvv: vector register
    kL,         // immediate bits 7-4: vector register
    kS,         // ModRM reg: segment register
    kC,         // ModRM reg: control register
    kD,         // ModRM reg: debug register
    kI,         // immediate, unsigned
    kIs,        // 8-bit immediate, sign-extended
    kJ,         // relative branch target
    kO,         // absolute offset (moffs)
    kA,         // far pointer selector:offset
    kX,         // string source DS:[rSI]
    kY,         // string destination ES:[rDI]
    kFixed,     // fixed general register (number in the row)
    kFixedDx,   // DX as the port of in/out
    kFixedSeg,  // fixed segment register
    kSt0,       // st (x87 top of stack)
    kSti,       // st(i) from ModRM r/m
    kOne,       // the constant 1 of the shifts
    kXmm0,      // implicit xmm0 (blendv, sha256rnds2)
    kKG,        // ModRM reg: opmask register
    kKE,        // ModRM r/m: opmask register or memory
    kKH,        // vvvv: opmask register
    kKR,        // ModRM r/m: opmask register only
    kTG,        // ModRM reg: AMX tile register
    kTR,        // ModRM r/m: AMX tile register only
    kTH,        // vvvv: AMX tile register
};

// Operand widths: b w d q fixed; v by operand size (16/32/64), z (16/32),
// y (32/64); dq 16 bytes, qq 32; x the vector length (16 << L); h, qu, e a
// half, quarter, eighth of it; p far pointer, s descriptor table pointer, a
// bound pair, t 80-bit, env/st x87 environment/state, m512 fxsave area, xs
// xsave area (no size), pi an MMX register's worth, dq2 unused.
namespace W {
enum Width : uint8_t {
    none,
    b,
    w,
    d,
    q,
    v,
    z,
    y,
    dq,
    qq,
    x,
    h,
    qu,
    e,
    p,
    s,
    a,
    t,
    env,
    st,
    m512,
    xs,
    pi,
    dq2
};
}

struct OperandForm {
    OpLoc loc;
    W::Width width;      // register width (or the only width)
    uint8_t fixed;       // register number of kFixed/kFixedSeg
    W::Width mem_width;  // width of the memory form (differs for Rd/Mb)
};

enum RowFlag : uint16_t {
    kInvalid64 = 1,       // not valid in 64-bit mode
    kOnly64 = 2,          // valid only in 64-bit mode
    kDefault64 = 4,       // 64-bit operand size by default in 64-bit mode
    kForce64 = 8,         // 64-bit operand size in 64-bit mode whatever 66 says
    kAddressSize = 16,    // the mnemonic variants follow the address size
    kBroadcast = 32,      // EVEX.b on a memory form broadcasts an element
    kRounding = 64,       // EVEX.b on a register form selects embedded rounding
    kSae = 128,           // EVEX.b on a register form suppresses exceptions
    kVsib = 256,          // the SIB index is a vector register (gathers, scatters)
    kNoMask = 512,        // EVEX: no opmask (aaa 000) and no zeroing, or #UD
    kNoZero = 1024,       // EVEX: merging only (z 0), or #UD
    kElement16 = 2048,    // EVEX: 16-bit elements (a broadcast repeats a word)
    kDistinct = 4096,     // the destination may be neither source register, or #UD
    kListingOnly = 8192,  // a form only the 32-bit listing shows (decode_x86_listing)
    kSibMemory = 16384,   // the memory operand needs a SIB byte (AMX tile loads and stores)
    kDistinct3 = 32768,   // ModRM.reg, ModRM.rm and vvvv name three different registers, or #UD
};

enum class Encoding : uint8_t { Legacy = 0, Vex = 1, Evex = 2 };

struct IsaRow {
    uint8_t encoding;  // Encoding
    uint8_t map;       // 0 one-byte, 1 0F, 2 0F38, 3 0F3A (5, 6 EVEX maps)
    uint8_t opcode;
    uint8_t prefix;  // 0 any, 1 none, 2 66, 3 F3, 4 F2, 5 neither F2 nor F3
    uint8_t mod;     // 0 any, 1 memory, 2 register
    int8_t reg;      // ModRM.reg, or -1
    int8_t rm;       // ModRM.rm, or -1
    int16_t modrm;   // exact ModRM byte, or -1
    uint8_t w;       // 0 any, 1 W0, 2 W1
    uint8_t l;       // 0 any, 1 L0, 2 L1, 3 L2
    uint16_t flags;  // RowFlag
    uint8_t has_modrm;
    uint16_t mnemonic[3];  // by operand (or address) size 16, 32, 64
    uint8_t extension;     // index into kExtensionNames
    uint8_t operand_count;
    OperandForm operands[4];
};

// What the 32-bit listing shows for a row where it has its own text
// (kListingRows[kListingIndex[row]]).
enum ListingFlag : uint16_t {
    kApart = 1,           // one-byte immediates stand apart in the hex too ("CD 21")
    kRemarkOperands = 2,  // the operands go to the remark, the text is the mnemonic
    kSourceDs = 4,        // the source string operand is DS:[esi] whatever the override
    kRepText = 8,         // after F3 the text is "rep <mnemonic>", replacing a "lock "
    kLockWarning = 16,    // a lock prefix is flagged in the remark
    kLeadZero = 32,       // a word immediate from A000 up gets a leading 0 ("0A000")
    kSwap = 64,           // the operands in the other order ("xchg eax, ecx")
    kTight = 128,         // a bare comma between the operands ("imul eax,ecx,0C")
    kSigned = 256,        // a byte immediate shown signed ("and ch, -3E")
    kOpcodeApart = 512,   // a blank after the opcode byte in the hex ("C6 C001")
    kJoin16 = 1024,       // a word immediate runs on in the hex ("81E5DB77")
    kRegsOpsize = 2048,   // general registers at the operand size (arpl)
    kRegsWord = 4096,     // general registers of 16 bits (mov from a segment register)
};

struct ListingRow {
    const char* name16 = nullptr;  // the mnemonic by operand size, nullptr: the row's
    const char* name32 = nullptr;
    const char* remark = nullptr;  // "{seg}": the segment, "{bx}": bx/ebx by address size
    const char* text = nullptr;    // the whole text, "{0}", "{1}": an operand
    uint16_t flags = 0;
};

// What the 32-bit listing shows for the memory form (ModRM mod 0-2) of a
// one-byte row or of a 0F row with kTwoByteLayout:
// kMemoryListingRows[kMemoryListingIndex[row]]. The operands are joined
// by a bare comma; the memory operand's text and hex follow the addressing
// form, the immediate's follow these flags.
enum MemoryListingFlag : uint16_t {
    kImmHNoSib = 1,        // "h" after a byte immediate with 32-bit addressing and no SIB
    kImmH = 2,             // "h" after a byte immediate with 32-bit addressing
    kImmBlank = 4,         // a blank before the immediate's hex
    kImmBlankMod0 = 8,     // the same, only with mod 0 and no SIB byte
    kCommaBlankMod0 = 16,  // ", " before a full immediate (no 66) with mod 0, no SIB, a base
    kFirstBlank = 32,      // ", " after the first operand ("imul eax, Dword ptr ...")
    kBang = 64,            // the remark gets "!" with a SIB byte or 16-bit addressing
    kMemSigned = 128,      // a byte immediate shown signed
    kTwoByteLayout = 256,  // a 0F row: no "h" and no blank after the opcode
    kRegs32 = 512,         // the register operand has 32 bits whatever 66 says (movzx)
};

struct MemoryListingRow {
    const char* name = nullptr;  // the mnemonic, nullptr: the row's
    const char* keyword32 = "";  // "Dword" and the like, without 66
    const char* keyword16 = "";  // with 66
    const char* remark = nullptr;
    const char* text = nullptr;  // the whole text, "{0}": an operand
    uint16_t flags = 0;
};

#include "disasm/isa/x86_table.inc"

inline constexpr int kMnemonicCount = sizeof kMnemonicNames / sizeof kMnemonicNames[0];
inline constexpr int kRowCount = sizeof kIsaRows / sizeof kIsaRows[0];

}  // namespace korvane::isa
