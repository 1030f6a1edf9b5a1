// Register forms (mod 3) of the one-byte ModRM opcodes, the exchanges 91..97
// and the x87 register forms D8..DF.
//
// Register forms are written in their own style, unlike the memory forms:
// "add ecx, eax" (comma and blank), immediates without "h", and the 8-bit
// immediates of 80/82/83/6B signed. A few rows keep a bare comma ("imul
// eax,ecx,0C", "test cl,01", "mov SEG ??,ax"); the row table says which.
// Every row names its operands directly, so the opcode's direction and width
// bits are not consulted (for 62, 63, 82, 83, 86, 87, C4 and C5 they do not
// describe the operands).

#include "disasm/families.h"
#include "disasm/group_names.h"
#include "disasm/memory_operand.h"
#include "disasm/text_out.h"

namespace korvane {

namespace {

using text_out::put;

enum class Form : uint8_t {
    Undefined,   // not a register-form opcode (never routed here by the frame)
    RmReg8,      // mnemonic R8[rm], R8[reg]
    RmReg,       // mnemonic R[rm], R[reg]
    RegRm8,      // mnemonic R8[reg], R8[rm]
    RegRm,       // mnemonic R[reg], R[rm]
    ImulImm,     // imul R[reg], R[rm], imm32/imm16          (69)
    ImulImm8,    // imul R[reg],R[rm],simm8                   (6B)
    GroupImm8,   // group R8[rm], simm8                       (80, 82)
    GroupImm,    // group R[rm], imm32/imm16                  (81)
    GroupSImm8,  // group R[rm], simm8                        (83)
    MovFromSeg,  // mov R16[rm], seg[reg]                     (8C)
    MovToSeg,    // mov seg[reg], R16[rm]                     (8E)
    Pop,         // pop R[rm]                                 (8F)
    Exchange,    // xchg R[0], R[opcode - 90], no ModRM       (91..97)
    ShiftImm8,   // shift R8[rm], imm8                        (C0)
    ShiftImm,    // shift R[rm], imm8                         (C1)
    MovImm8,     // mov R8[rm], imm8, hex "C6 C001"           (C6)
    MovImm,      // mov R[rm], imm32/imm16                    (C7)
    Shift1_8,    // shift R8[rm], 1                           (D0)
    Shift1,      // shift R[rm], 1                            (D1)
    ShiftCl8,    // shift R8[rm], cl                          (D2)
    ShiftCl,     // shift R[rm], cl                           (D3)
    X87,         // D8..DF, see the x87 tables
    Unary8,      // test R8[rm],imm8 / unary R8[rm]           (F6)
    Unary,       // test R[rm],imm32 / unary R[rm]            (F7)
    IncDec8,     // inc/dec R8[rm]                            (FE)
    GroupFF,     // FF group R[rm]                            (FF)
};

struct Row {
    Form form;
    const char* name;    // fixed mnemonic; nullptr: the `mnemonic` the frame passes
    const char* remark;  // appended to remark for every ModRM of the row, or nullptr
};

struct RowEntry {
    uint8_t opcode;
    Row row;
};

// One line per opcode row of the register-form table.
constexpr RowEntry kRowEntries[] = {
    {0x00, {Form::RmReg8, nullptr, nullptr}},
    {0x08, {Form::RmReg8, nullptr, nullptr}},
    {0x10, {Form::RmReg8, nullptr, nullptr}},
    {0x18, {Form::RmReg8, nullptr, nullptr}},
    {0x20, {Form::RmReg8, nullptr, nullptr}},
    {0x28, {Form::RmReg8, nullptr, nullptr}},
    {0x30, {Form::RmReg8, nullptr, nullptr}},
    {0x38, {Form::RmReg8, nullptr, nullptr}},
    {0x01, {Form::RmReg, nullptr, nullptr}},
    {0x09, {Form::RmReg, nullptr, nullptr}},
    {0x11, {Form::RmReg, nullptr, nullptr}},
    {0x19, {Form::RmReg, nullptr, nullptr}},
    {0x21, {Form::RmReg, nullptr, nullptr}},
    {0x29, {Form::RmReg, nullptr, nullptr}},
    {0x31, {Form::RmReg, nullptr, nullptr}},
    {0x39, {Form::RmReg, nullptr, nullptr}},
    {0x02, {Form::RegRm8, nullptr, nullptr}},
    {0x0A, {Form::RegRm8, nullptr, nullptr}},
    {0x12, {Form::RegRm8, nullptr, nullptr}},
    {0x1A, {Form::RegRm8, nullptr, nullptr}},
    {0x22, {Form::RegRm8, nullptr, nullptr}},
    {0x2A, {Form::RegRm8, nullptr, nullptr}},
    {0x32, {Form::RegRm8, nullptr, nullptr}},
    {0x3A, {Form::RegRm8, nullptr, nullptr}},
    {0x03, {Form::RegRm, nullptr, nullptr}},
    {0x0B, {Form::RegRm, nullptr, nullptr}},
    {0x13, {Form::RegRm, nullptr, nullptr}},
    {0x1B, {Form::RegRm, nullptr, nullptr}},
    {0x23, {Form::RegRm, nullptr, nullptr}},
    {0x2B, {Form::RegRm, nullptr, nullptr}},
    {0x33, {Form::RegRm, nullptr, nullptr}},
    {0x3B, {Form::RegRm, nullptr, nullptr}},
    {0x62, {Form::RegRm, "bound", nullptr}},
    {0x63, {Form::RmReg, "arpl", nullptr}},
    {0x69, {Form::ImulImm, "imul", nullptr}},
    {0x6B, {Form::ImulImm8, "imul", nullptr}},
    {0x80, {Form::GroupImm8, nullptr, nullptr}},
    {0x81, {Form::GroupImm, nullptr, nullptr}},
    {0x82, {Form::GroupImm8, nullptr, nullptr}},
    {0x83, {Form::GroupSImm8, nullptr, nullptr}},
    {0x84, {Form::RmReg8, "test", nullptr}},
    {0x85, {Form::RmReg, "test", nullptr}},
    {0x86, {Form::RmReg8, "xchg", nullptr}},
    {0x87, {Form::RmReg, "xchg", nullptr}},
    {0x88, {Form::RmReg8, "mov", nullptr}},
    {0x89, {Form::RmReg, "mov", nullptr}},
    {0x8A, {Form::RegRm8, "mov", nullptr}},
    {0x8B, {Form::RegRm, "mov", nullptr}},
    {0x8C, {Form::MovFromSeg, "mov", nullptr}},
    {0x8D, {Form::RegRm, "lea", "Illegal Instruction"}},  // lea needs a memory operand
    {0x8E, {Form::MovToSeg, "mov", "Segment Is Being Modified!"}},
    {0x8F, {Form::Pop, "pop", nullptr}},
    // The exchanges take their name from the frame, which routes them here.
    {0x91, {Form::Exchange, nullptr, nullptr}},
    {0x92, {Form::Exchange, nullptr, nullptr}},
    {0x93, {Form::Exchange, nullptr, nullptr}},
    {0x94, {Form::Exchange, nullptr, nullptr}},
    {0x95, {Form::Exchange, nullptr, nullptr}},
    {0x96, {Form::Exchange, nullptr, nullptr}},
    {0x97, {Form::Exchange, nullptr, nullptr}},
    {0xC0, {Form::ShiftImm8, nullptr, nullptr}},
    {0xC1, {Form::ShiftImm, nullptr, nullptr}},
    {0xC4, {Form::RegRm, "les", nullptr}},
    {0xC5, {Form::RegRm, "lds", nullptr}},
    {0xC6, {Form::MovImm8, "mov", nullptr}},
    {0xC7, {Form::MovImm, "mov", nullptr}},
    {0xD0, {Form::Shift1_8, nullptr, nullptr}},
    {0xD1, {Form::Shift1, nullptr, nullptr}},
    {0xD2, {Form::ShiftCl8, nullptr, nullptr}},
    {0xD3, {Form::ShiftCl, nullptr, nullptr}},
    {0xD8, {Form::X87, nullptr, nullptr}},
    {0xD9, {Form::X87, nullptr, nullptr}},
    {0xDA, {Form::X87, nullptr, nullptr}},
    {0xDB, {Form::X87, nullptr, nullptr}},
    {0xDC, {Form::X87, nullptr, nullptr}},
    {0xDD, {Form::X87, nullptr, nullptr}},
    {0xDE, {Form::X87, nullptr, nullptr}},
    {0xDF, {Form::X87, nullptr, nullptr}},
    {0xF6, {Form::Unary8, nullptr, nullptr}},
    {0xF7, {Form::Unary, nullptr, nullptr}},
    {0xFE, {Form::IncDec8, nullptr, nullptr}},
    {0xFF, {Form::GroupFF, nullptr, nullptr}},
};

struct RowTable {
    Row rows[256];
};

constexpr RowTable make_row_table() {
    RowTable t{};
    for (auto& r : t.rows) r = {Form::Undefined, "???", nullptr};
    for (const auto& s : kRowEntries) t.rows[s.opcode] = s.row;
    return t;
}

constexpr RowTable kRows = make_row_table();

// ---------------------------------------------------------------------------
// x87 register forms. Each escape has one row per reg field; `by_rm`, where
// present, gives whole texts for single ModRM values and leaves nullptr where
// the row's form applies. Rows marked "fallback" print the memory-form name of
// the escape with st(i) although the instruction set defines no such form.

enum class X87Form : uint8_t {
    StI,         // name " " st(i)
    StCommaStI,  // name " st," st(i)
    StICommaSt,  // name " " st(i) ",st"
    Invalid,     // "???", remark "Invalid Instruction"
};

struct X87Row {
    X87Form form;
    const char* name;
    const char* const* by_rm;  // 8 texts or nullptr
};

constexpr const char* kD9D0[8] = {"fnop",  nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr};
constexpr const char* kD9E0[8] = {"fchs", "fabs", nullptr, nullptr,
                                  "ftst", "fxam", nullptr, nullptr};
constexpr const char* kD9E8[8] = {"fld1",   "fldl2t", "fldl2e", "fldpi",
                                  "fldlg2", "fldln2", "fldz",   nullptr};
constexpr const char* kD9F0[8] = {"f2xm1",   "fyl2x",  "fptan",   "fpatan",
                                  "fxtract", "fprem1", "fdecstp", "fincstp"};
constexpr const char* kD9F8[8] = {"fprem",   "fyl2xp1", "fsqrt", "fsincos",
                                  "frndint", "fscale",  "fsin",  "fcos"};
constexpr const char* kDBE0[8] = {"feni",  "fdisi", "fclex", "finit",
                                  nullptr, nullptr, nullptr, nullptr};
constexpr const char* kDED8[8] = {nullptr, "fcompp", nullptr, nullptr,
                                  nullptr, nullptr,  nullptr, nullptr};
constexpr const char* kDFE0[8] = {"fnstsw ax", nullptr, nullptr, nullptr,
                                  nullptr,     nullptr, nullptr, nullptr};

using X87F = X87Form;

constexpr X87Row kX87Rows[8][8] = {
    {
        // D8
        {X87F::StCommaStI, "fadd", nullptr},
        {X87F::StCommaStI, "fmul", nullptr},
        {X87F::StCommaStI, "fcom", nullptr},
        {X87F::StI, "fcomp", nullptr},
        {X87F::StCommaStI, "fsub", nullptr},
        {X87F::StCommaStI, "fsubr", nullptr},
        {X87F::StCommaStI, "fdiv", nullptr},
        {X87F::StCommaStI, "fdivr", nullptr},
    },
    {
        // D9
        {X87F::StI, "fld", nullptr},
        {X87F::StI, "fxch", nullptr},
        {X87F::StI, x87_d9_names[2], kD9D0},    // D1..D7 fallback
        {X87F::StI, x87_d9_names[3], nullptr},  // fallback
        {X87F::StI, x87_d9_names[4], kD9E0},    // E2, E3, E6, E7 fallback
        {X87F::StI, x87_d9_names[5], kD9E8},    // EF fallback
        {X87F::StI, x87_d9_names[6], kD9F0},
        {X87F::StI, x87_d9_names[7], kD9F8},
    },
    {
        // DA
        {X87F::StCommaStI, "fcmovb", nullptr},
        {X87F::StCommaStI, "fcmove", nullptr},
        {X87F::StCommaStI, "fcmovbe", nullptr},
        {X87F::StCommaStI, "fcmovu", nullptr},
        {X87F::StI, x87_integer_names[4], nullptr},
        {X87F::StI, x87_integer_names[5], nullptr},  // fallback
        {X87F::StI, x87_integer_names[6], nullptr},
        {X87F::StI, x87_integer_names[7], nullptr},  // fallback
    },
    {
        // DB
        {X87F::StCommaStI, "fcmovnb", nullptr},
        {X87F::StCommaStI, "fcmovne", nullptr},
        {X87F::StCommaStI, "fcmovnbe", nullptr},
        {X87F::StCommaStI, "fcmovnu", nullptr},
        {X87F::Invalid, "???", kDBE0},
        {X87F::StCommaStI, "fucomi", nullptr},
        {X87F::StCommaStI, "fcomi", nullptr},
        {X87F::StI, "fstp", nullptr},
    },
    {
        // DC: the subtract and divide names swap against D8
        {X87F::StICommaSt, "fadd", nullptr},
        {X87F::StICommaSt, "fmul", nullptr},
        {X87F::StICommaSt, "fcom", nullptr},
        {X87F::StI, "fcomp", nullptr},
        {X87F::StICommaSt, "fsubr", nullptr},
        {X87F::StICommaSt, "fsub", nullptr},
        {X87F::StICommaSt, "fdivr", nullptr},
        {X87F::StICommaSt, "fdiv", nullptr},
    },
    {
        // DD
        {X87F::StI, "ffree", nullptr},
        {X87F::Invalid, "???", nullptr},
        {X87F::StI, "fst", nullptr},
        {X87F::StI, "fstp", nullptr},
        {X87F::StI, "fucom", nullptr},
        {X87F::StI, "fucomp", nullptr},
        {X87F::StI, x87_dd_names[6], nullptr},
        {X87F::StI, x87_dd_names[7], nullptr},  // fallback
    },
    {
        // DE
        {X87F::StICommaSt, "faddp", nullptr},
        {X87F::StICommaSt, "fmulp", nullptr},
        {X87F::StI, x87_integer_names[2], nullptr},  // fallback
        {X87F::StI, x87_integer_names[3], kDED8},    // fallback except D9
        {X87F::StICommaSt, "fsubrp", nullptr},
        {X87F::StICommaSt, "fsubp", nullptr},
        {X87F::StICommaSt, "fdivrp", nullptr},
        {X87F::StICommaSt, "fdivp", nullptr},
    },
    {
        // DF
        {X87F::StI, "ffreep", nullptr},
        {X87F::Invalid, "???", nullptr},
        {X87F::StI, x87_df_names[2], nullptr},
        {X87F::StI, x87_df_names[3], nullptr},  // fallback
        {X87F::StI, x87_df_names[4], kDFE0},    // E1..E7 fallback
        {X87F::StCommaStI, "fucomip", nullptr},
        {X87F::StCommaStI, "fcomip", nullptr},
        {X87F::StI, x87_df_names[7], nullptr},  // fallback
    },
};

constexpr const char* kStackRegs[8] = {"st(0)", "st(1)", "st(2)", "st(3)",
                                       "st(4)", "st(5)", "st(6)", "st(7)"};

void decode_x87(TextCursor& t, char (&remark)[256], uint8_t opcode, uint8_t modrm) {
    const int reg = (modrm >> 3) & 7;
    const int rm = modrm & 7;
    const X87Row& row = kX87Rows[opcode - 0xD8][reg];
    if (row.by_rm != nullptr && row.by_rm[rm] != nullptr) {
        t.put(row.by_rm[rm]);
        return;
    }
    switch (row.form) {
    case X87Form::StI:
        t.put(row.name);
        t.put(" ");
        t.put(kStackRegs[rm]);
        break;
    case X87Form::StCommaStI:
        t.put(row.name);
        t.put(" st,");
        t.put(kStackRegs[rm]);
        break;
    case X87Form::StICommaSt:
        t.put(row.name);
        t.put(" ");
        t.put(kStackRegs[rm]);
        t.put(",st");
        break;
    case X87Form::Invalid:
        t.put("???");
        put(remark, "Invalid Instruction");
        break;
    }
}

// ---------------------------------------------------------------------------

// Two registers joined by `sep`, after the mnemonic and a blank.
void put_two(TextCursor& t, const char* name, const char* first, const char* sep,
             const char* second) {
    t.put(name);
    t.put(" ");
    t.put(first);
    t.put(sep);
    t.put(second);
}

void put_one(TextCursor& t, const char* name, const char* operand) {
    t.put(name);
    t.put(" ");
    t.put(operand);
}

// Mnemonic, register and the separator before an immediate ("shl eax, ").
void put_lead(TextCursor& t, const char* name, const char* operand, const char* sep) {
    put_one(t, name, operand);
    t.put(sep);
}

}  // namespace

void decode_modrm_register(DecodedInstruction& insn, const uint8_t* code, uint32_t& index,
                           uint8_t opcode, const char* mnemonic, const PrefixState& prefixes) {
    const Row& row = kRows.rows[opcode];
    const char* name = row.name != nullptr ? row.name : mnemonic;
    const int wide = prefixes.opsize_prefix ? 1 : 2;  // register_names row of R
    TextCursor t = TextCursor::append_to(insn.text);
    TextCursor h = TextCursor::append_to(insn.opcode_hex);

    if (row.form == Form::Exchange || row.form == Form::Undefined) {
        if (row.form == Form::Exchange)
            put_two(t, name, reg_name(wide, 0), ", ", reg_name(wide, opcode - 0x90));
        else
            t.put("???");
        h.put_hex2(opcode);
        t.finish();
        h.finish();
        insn.opcode_size = 1;
        return;
    }

    const uint8_t modrm = code[index + 1];
    const int reg = (modrm >> 3) & 7;
    const int rm = modrm & 7;
    const uint8_t imm8 = code[index + 2];

    // Hex: opcode and ModRM ("83C4"), C6 alone with a blank ("C6 C001").
    if (row.form == Form::MovImm8) {
        h.put_hex2(opcode);
        h.put(" ");
        h.put_hex2(modrm);
    } else {
        h.put_hex(static_cast<uint32_t>(opcode) << 8 | modrm, 4);
    }

    // Immediate sizes and hex spacing, shared by the rows that take one.
    int size = 2;
    auto imm8_hex = [&] {
        h.put_hex2(imm8);
        size = 3;
    };
    // imm32 (or imm16 under 66). 81, 69 and C7 run a 16-bit immediate on
    // without a blank; F7 keeps the blank for both sizes.
    auto imm_full = [&](bool blank_for_imm16) {
        if (prefixes.opsize_prefix) {
            OperandValue v = read_word_operand(code, index + 2);
            if (blank_for_imm16) h.put(" ");
            h.put_hex(v.stream_order, 4);
            t.put_hex(v.value, 4);
            size = 4;
        } else {
            OperandValue v = read_dword_operand(code, index + 2);
            h.put(" ");
            h.put_hex(v.stream_order, 8);
            t.put_hex(v.value, 8);
            size = 6;
        }
    };

    const char* r8_rm = reg_name(0, rm);
    const char* r8_reg = reg_name(0, reg);
    const char* r_rm = reg_name(wide, rm);
    const char* r_reg = reg_name(wide, reg);

    switch (row.form) {
    case Form::RmReg8: put_two(t, name, r8_rm, ", ", r8_reg); break;
    case Form::RmReg: put_two(t, name, r_rm, ", ", r_reg); break;
    case Form::RegRm8: put_two(t, name, r8_reg, ", ", r8_rm); break;
    case Form::RegRm: put_two(t, name, r_reg, ", ", r_rm); break;
    case Form::ImulImm:
        put_two(t, name, r_reg, ", ", r_rm);
        t.put(", ");
        imm_full(false);
        break;
    case Form::ImulImm8:
        put_two(t, name, r_reg, ",", r_rm);
        t.put(",");
        t.put_signed8(imm8, "");
        imm8_hex();
        break;
    case Form::GroupImm8:
        put_lead(t, alu_names[reg], r8_rm, ", ");
        t.put_signed8(imm8, "");
        imm8_hex();
        break;
    case Form::GroupImm:
        put_lead(t, alu_names[reg], r_rm, ", ");
        imm_full(false);
        break;
    case Form::GroupSImm8:
        put_lead(t, alu_names[reg], r_rm, ", ");
        t.put_signed8(imm8, "");
        imm8_hex();
        break;
    case Form::MovFromSeg:
        // Segment registers move through 16-bit registers whatever the prefix.
        if (reg < 6) {
            put_two(t, name, reg_name(1, rm), ", ", segment_names[reg]);
        } else {
            put_lead(t, name, reg_name(1, rm), ", SEG ??");
            put(insn.remark, "Unknown Segment Used,");
        }
        break;
    case Form::MovToSeg:
        if (reg < 6) {
            put_two(t, name, segment_names[reg], ", ", reg_name(1, rm));
        } else {
            t.put("mov SEG ??,");
            t.put(reg_name(1, rm));
            put(insn.remark, "Unknown Segment Used,");
        }
        break;
    case Form::Pop:
        put_one(t, name, r_rm);
        if (reg != 0) put(insn.remark, "Invalid Instruction");
        break;
    case Form::ShiftImm8:
        put_lead(t, shift_group_names[reg], r8_rm, ", ");
        t.put_hex2(imm8);
        imm8_hex();
        break;
    case Form::ShiftImm:
        put_lead(t, shift_group_names[reg], r_rm, ", ");
        t.put_hex2(imm8);
        imm8_hex();
        break;
    case Form::MovImm8:
        if (reg == 0) {
            put_lead(t, name, r8_rm, ", ");
            t.put_hex2(imm8);
        } else {
            t.put("???");
        }
        imm8_hex();
        break;
    case Form::MovImm:
        put_lead(t, name, r_rm, ", ");
        imm_full(false);
        if (reg != 0) put(insn.remark, "Invalid Instruction");
        break;
    case Form::Shift1_8: put_two(t, shift_group_names[reg], r8_rm, ", ", "1"); break;
    case Form::Shift1: put_two(t, shift_group_names[reg], r_rm, ", ", "1"); break;
    case Form::ShiftCl8: put_two(t, shift_group_names[reg], r8_rm, ", ", "cl"); break;
    case Form::ShiftCl: put_two(t, shift_group_names[reg], r_rm, ", ", "cl"); break;
    case Form::X87: decode_x87(t, insn.remark, opcode, modrm); break;
    case Form::Unary8:
        if (reg < 2) {
            put_lead(t, "test", r8_rm, ",");
            t.put_hex2(imm8);
            imm8_hex();
        } else {
            put_one(t, unary_group_names[reg], r8_rm);
        }
        break;
    case Form::Unary:
        if (reg < 2) {
            put_lead(t, "test", r_rm, ",");
            imm_full(true);
        } else {
            put_one(t, unary_group_names[reg], r_rm);
        }
        break;
    case Form::IncDec8:
        put_one(t, incdec_group_names[reg], r8_rm);
        if (reg >= 2) put(insn.remark, "Illegal Instruction");
        break;
    case Form::GroupFF:
        put_one(t, ff_group_names[reg], r_rm);
        if (reg == 7) put(insn.remark, "Illegal Instruction");
        break;
    case Form::Undefined:
    case Form::Exchange: break;
    }
    t.finish();
    h.finish();
    if (row.remark != nullptr) put(insn.remark, row.remark);

    insn.opcode_size = static_cast<uint8_t>(size);
    index += static_cast<uint32_t>(size - 1);
}

}  // namespace korvane
