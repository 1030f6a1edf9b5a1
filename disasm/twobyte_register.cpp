// Register forms (mod 3) of the two-byte opcodes: index on the second opcode
// byte, "0F" and the prefixes already in opcode_hex.
//
// Two separator styles: the SSE moves and conversions and lar/lsl/prefetchnta
// put ", " between operands, every other row a bare ",". Immediates are two
// hex digits, shown after a blank in the hex text ("0F70C1 9A").
//
// Undefined group members (0F 00 /6-7, 0F 01 /5, 0F 0D /2-7, 0F 71/72 and
// 0F BA undefined reg, 0F AE /4-7 outside the fences) print a bare "???"
// with "Invalid Instruction": a register operand tells nothing about bytes
// that have no instruction. Only 0F 18 keeps its operand ("???, ecx"),
// because its name and operand are joined by a separator of their own. The
// immediate of 71/72/BA is still shown in the hex and counted, so the entry
// covers all its bytes.
//
// D7 (pmovmskb) and E7 (movntq) have rows of their own over the MMX row
// D1..FE, because one of their operands is a general register (16-bit under
// the operand-size prefix).
//
// A repeat prefix always replaces the whole text and is counted in
// opcode_size. The prefix stage lets it through only before second bytes
// with a scalar form; for a caller that sets it elsewhere the packed text is
// kept, so that the sizes still add up.

#include "disasm/families.h"
#include "disasm/memory_operand.h"
#include "disasm/text_out.h"
#include "disasm/twobyte_names.h"

namespace korvane {

namespace {

using text_out::put;

enum class Kind : uint8_t {
    Undefined,  // never routed here; "???"
    Plain,      // name " " a sep b ["," c]
    Group,      // names[reg] " " a ["," c]; "???" members print bare "???" + remark
    Group18,    // names[reg] ", " a, also for the "???" members
    GroupAE,    // fences by ModRM, else as Group
    Compare,    // C2: predicate by immediate
};

enum class Op : uint8_t {
    None,
    RReg,
    RRm,  // 32-bit, 16-bit under the operand-size prefix
    R32Reg,
    R32Rm,  // always 32-bit
    R16Rm,
    R8Reg,
    R8Rm,
    MmReg,
    MmRm,
    XmmReg,
    XmmRm,
    CrReg,
    DrReg,
    R0F01Rm,  // 0F 01: 32-bit for reg 0-3, 16-bit for 4-6, 8-bit for 7
    Cl,       // the literal "cl" of the double shifts
    Imm,      // the immediate byte after the ModRM
};

enum class Sep : uint8_t { Comma, CommaBlank };

struct Row {
    Kind kind;
    const char* name;  // fixed name, or nullptr for names[b2 - first] / names[reg]
    const char* const* names;
    uint8_t first;  // second byte that names[0] belongs to
    Op a, b, c;
    Sep sep;
};

struct RowRange {
    uint8_t first, last;
    Row row;
};

constexpr Row plain(const char* name, Op a, Op b, Op c = Op::None, Sep sep = Sep::Comma) {
    return {Kind::Plain, name, nullptr, 0, a, b, c, sep};
}
constexpr Row plain_sp(const char* name, Op a, Op b) {
    return plain(name, a, b, Op::None, Sep::CommaBlank);
}
constexpr Row by_byte(const char* const* names, uint8_t first, Op a, Op b) {
    return {Kind::Plain, nullptr, names, first, a, b, Op::None, Sep::Comma};
}
constexpr Row group(Kind kind, const char* const* names, Op a, Op c = Op::None) {
    return {kind, nullptr, names, 0, a, Op::None, c, Sep::Comma};
}

constexpr const char* const kPrefetchNames[8] = {"prefetch", "prefetchw", "???", "???",
                                                 "???",      "???",       "???", "???"};
constexpr const char* const k71Names[8] = {"???",   "???", "psrlw", "???",
                                           "psraw", "???", "psllw", "???"};
constexpr const char* const k72Names[8] = {"???",   "???", "psrld", "???",
                                           "psrad", "???", "pslld", "???"};
constexpr const char* const kBANames[8] = {"???", "???", "???", "???", "bt", "bts", "btr", "btc"};

// Rows in second-byte order; a later line overrides an earlier range.
constexpr RowRange kRowRanges[] = {
    {0x00, 0x00, group(Kind::Group, group_0f00_names, Op::R16Rm)},
    {0x01, 0x01, group(Kind::Group, group_0f01_names, Op::R0F01Rm)},
    {0x02, 0x02, plain_sp("lar", Op::RReg, Op::RRm)},
    {0x03, 0x03, plain_sp("lsl", Op::RReg, Op::RRm)},
    {0x0D, 0x0D, group(Kind::Group, kPrefetchNames, Op::RRm)},
    {0x10, 0x10, plain_sp("movups", Op::XmmReg, Op::XmmRm)},
    {0x11, 0x11, plain_sp("movups", Op::XmmRm, Op::XmmReg)},
    {0x12, 0x12, plain_sp("movhlps", Op::XmmReg, Op::XmmRm)},
    {0x13, 0x13, plain_sp("movlps", Op::XmmRm, Op::XmmReg)},
    {0x14, 0x14, plain_sp("unpcklps", Op::XmmReg, Op::XmmRm)},
    {0x15, 0x15, plain_sp("unpckhps", Op::XmmReg, Op::XmmRm)},
    {0x16, 0x16, plain_sp("movhlhps", Op::XmmReg, Op::XmmRm)},
    {0x17, 0x17, plain_sp("movhps", Op::XmmRm, Op::XmmReg)},
    {0x18, 0x18, group(Kind::Group18, group_0f18_names, Op::RRm)},
    {0x20, 0x20, plain("mov", Op::RRm, Op::CrReg)},
    {0x21, 0x21, plain("mov", Op::RRm, Op::DrReg)},
    {0x22, 0x22, plain("mov", Op::CrReg, Op::RRm)},
    {0x23, 0x23, plain("mov", Op::DrReg, Op::RRm)},
    {0x28, 0x28, plain_sp("movaps", Op::XmmReg, Op::XmmRm)},
    {0x29, 0x29, plain_sp("movaps", Op::XmmRm, Op::XmmReg)},
    {0x2A, 0x2A, plain_sp("cvtpi2ps", Op::XmmReg, Op::MmRm)},
    {0x2C, 0x2C, plain_sp("cvttps2pi", Op::MmReg, Op::XmmRm)},
    {0x2D, 0x2D, plain_sp("cvtps2pi", Op::MmReg, Op::XmmRm)},
    {0x2E, 0x2E, plain_sp("ucomiss", Op::XmmReg, Op::XmmRm)},
    {0x2F, 0x2F, plain_sp("comiss", Op::XmmReg, Op::XmmRm)},
    {0x40, 0x4F, by_byte(cmov_names, 0x40, Op::RReg, Op::RRm)},
    {0x50, 0x50, plain("movmskps", Op::RReg, Op::XmmRm)},
    {0x51, 0x5F, by_byte(packed_sse_names, 0x50, Op::XmmReg, Op::XmmRm)},
    {0x60, 0x6B, by_byte(mmx_60_names, 0x60, Op::MmReg, Op::MmRm)},
    {0x6E, 0x6E, plain("movd", Op::MmReg, Op::RRm)},
    {0x6F, 0x6F, plain("movq", Op::MmReg, Op::MmRm)},
    {0x70, 0x70, plain("pshufw", Op::MmReg, Op::MmRm, Op::Imm)},
    {0x71, 0x71, group(Kind::Group, k71Names, Op::MmRm, Op::Imm)},
    {0x72, 0x72, group(Kind::Group, k72Names, Op::MmRm, Op::Imm)},
    {0x74, 0x76, by_byte(mmx_70_names, 0x70, Op::MmReg, Op::MmRm)},
    {0x7E, 0x7E, plain("movd", Op::RRm, Op::MmReg)},
    {0x7F, 0x7F, plain("movq", Op::MmRm, Op::MmReg)},
    {0x90, 0x9F, by_byte(setcc_names, 0x90, Op::R8Rm, Op::None)},
    {0xA3, 0xA3, plain("bt", Op::RRm, Op::RReg)},
    {0xA4, 0xA4, plain("shld", Op::RRm, Op::RReg, Op::Imm)},
    {0xA5, 0xA5, plain("shld", Op::RRm, Op::RReg, Op::Cl)},
    {0xAB, 0xAB, plain("bts", Op::RRm, Op::RReg)},
    {0xAC, 0xAC, plain("shrd", Op::RRm, Op::RReg, Op::Imm)},
    {0xAD, 0xAD, plain("shrd", Op::RRm, Op::RReg, Op::Cl)},
    {0xAE, 0xAE, group(Kind::GroupAE, group_0fae_names, Op::RRm)},
    {0xAF, 0xAF, plain("imul", Op::RReg, Op::RRm)},
    {0xB0, 0xB0, plain("cmpxchg", Op::R8Rm, Op::R8Reg)},
    {0xB1, 0xB1, plain("cmpxchg", Op::RRm, Op::RReg)},
    {0xB2, 0xB2, plain("lss", Op::RReg, Op::R32Rm)},
    {0xB3, 0xB3, plain("btr", Op::RRm, Op::RReg)},
    {0xB4, 0xB4, plain("lfs", Op::RReg, Op::R32Rm)},
    {0xB5, 0xB5, plain("lgs", Op::RReg, Op::R32Rm)},
    {0xB6, 0xB6, plain("movzx", Op::RReg, Op::R8Rm)},
    {0xB7, 0xB7, plain("movzx", Op::RReg, Op::R16Rm)},
    {0xBA, 0xBA, group(Kind::Group, kBANames, Op::RRm, Op::Imm)},
    {0xBB, 0xBB, plain("btc", Op::RRm, Op::RReg)},
    {0xBC, 0xBC, plain("bsf", Op::RReg, Op::R32Rm)},
    {0xBD, 0xBD, plain("bsr", Op::RReg, Op::R32Rm)},
    {0xBE, 0xBE, plain("movsx", Op::RReg, Op::R8Rm)},
    {0xBF, 0xBF, plain("movsx", Op::RReg, Op::R16Rm)},
    {0xC0, 0xC0, plain("xadd", Op::R8Rm, Op::R8Reg)},
    {0xC1, 0xC1, plain("xadd", Op::RRm, Op::RReg)},
    {0xC2, 0xC2, {Kind::Compare, nullptr, nullptr, 0, Op::XmmReg, Op::XmmRm, Op::Imm, Sep::Comma}},
    {0xC4, 0xC4, plain("pinsrw", Op::MmReg, Op::R16Rm, Op::Imm)},
    {0xC5, 0xC5, plain("pextrw", Op::RReg, Op::MmRm, Op::Imm)},
    {0xC6, 0xC6, plain("shufps", Op::XmmReg, Op::XmmRm, Op::Imm)},
    {0xD1, 0xFE, by_byte(mmx_d0_names, 0xD0, Op::MmReg, Op::MmRm)},
    {0xD7, 0xD7, plain("pmovmskb", Op::RReg, Op::MmRm)},  // over the MMX row
    {0xE7, 0xE7, plain("movntq", Op::RRm, Op::MmReg)},    // over the MMX row
};

struct Table {
    Row rows[256];
};

template <size_t N>
constexpr Table make_table(const RowRange (&ranges)[N]) {
    Table t{};
    for (auto& r : t.rows)
        r = {Kind::Undefined, "???", nullptr, 0, Op::None, Op::None, Op::None, Sep::Comma};
    for (const auto& s : ranges)
        for (int b = s.first; b <= s.last; ++b) t.rows[b] = s.row;
    return t;
}

constexpr Table kRows = make_table(kRowRanges);

// The rows a repeat prefix selects: the packed row of the same second byte,
// its separator and operand order kept, with the scalar form's name and its
// operands in place of the packed ones. The C2 predicates are chosen in code.
constexpr Op scalar_operand(Op packed, const ScalarForm& form) {
    switch (packed) {
    case Op::XmmReg:
    case Op::MmReg: return form.reg == ScalarOperand::R32 ? Op::R32Reg : Op::XmmReg;
    case Op::XmmRm:
    case Op::MmRm: return form.rm == ScalarOperand::R32 ? Op::R32Rm : Op::XmmRm;
    default: return packed;
    }
}

constexpr Table make_scalar_table() {
    Table t{};
    for (int b = 0; b < 256; ++b) {
        const ScalarForm& form = scalar_forms.form[b];
        Row row = kRows.rows[b];
        if (form.name == nullptr) {
            row = {Kind::Undefined, "???", nullptr, 0, Op::None, Op::None, Op::None, Sep::Comma};
        } else if (row.kind == Kind::Plain) {
            row.name = form.name;
            row.names = nullptr;
            row.a = scalar_operand(row.a, form);
            row.b = scalar_operand(row.b, form);
        }
        t.rows[b] = row;
    }
    return t;
}

constexpr Table kScalarRows = make_scalar_table();

constexpr const char* kCr[8] = {"cr0", "cr1", "cr2", "cr3", "cr4", "cr5", "cr6", "cr7"};
constexpr const char* kDr[8] = {"dr0", "dr1", "dr2", "dr3", "dr4", "dr5", "dr6", "dr7"};

struct Fields {
    int reg, rm, wide;  // wide: register_names row of R
};

// Appends one operand; the immediate is appended by the caller's hex pass.
void put_operand(TextCursor& text, Op op, const Fields& f, uint8_t imm) {
    switch (op) {
    case Op::None: break;
    case Op::RReg: text.put(reg_name(f.wide, f.reg)); break;
    case Op::RRm: text.put(reg_name(f.wide, f.rm)); break;
    case Op::R32Reg: text.put(reg_name(2, f.reg)); break;
    case Op::R32Rm: text.put(reg_name(2, f.rm)); break;
    case Op::R16Rm: text.put(reg_name(1, f.rm)); break;
    case Op::R8Reg: text.put(reg_name(0, f.reg)); break;
    case Op::R8Rm: text.put(reg_name(0, f.rm)); break;
    case Op::MmReg: text.put(mmx_register_names[f.reg]); break;
    case Op::MmRm: text.put(mmx_register_names[f.rm]); break;
    case Op::XmmReg: text.put(xmm_register_names[f.reg]); break;
    case Op::XmmRm: text.put(xmm_register_names[f.rm]); break;
    case Op::CrReg: text.put(kCr[f.reg]); break;
    case Op::DrReg: text.put(kDr[f.reg]); break;
    case Op::R0F01Rm: text.put(reg_name(f.reg <= 3 ? 2 : f.reg <= 6 ? 1 : 0, f.rm)); break;
    case Op::Cl: text.put("cl"); break;
    case Op::Imm: text.put_hex2(imm); break;
    }
}

bool is_undefined(const char* name) {
    return name[0] == '?';
}

void put_invalid(DecodedInstruction& insn, TextCursor& t) {
    t.put("???");
    put(insn.remark, "Invalid Instruction");
}

}  // namespace

void decode_0f_register(DecodedInstruction& insn, const uint8_t* code, uint32_t& index,
                        uint8_t opcode2, const PrefixState& prefixes) {
    const bool scalar = prefixes.rep_prefix && kScalarRows.rows[opcode2].kind != Kind::Undefined;
    const Row& row = scalar ? kScalarRows.rows[opcode2] : kRows.rows[opcode2];
    const uint8_t modrm = code[index + 1];
    const uint8_t imm = code[index + 2];
    const Fields f{(modrm >> 3) & 7, modrm & 7, prefixes.opsize_prefix ? 1 : 2};
    const bool has_imm = row.c == Op::Imm;

    // The scalar forms replace the "repe "/"repne " (and any "lock ") of the
    // prefix stage.
    TextCursor t =
        prefixes.rep_prefix ? TextCursor::replace(insn.text) : TextCursor::append_to(insn.text);

    switch (row.kind) {
    case Kind::Undefined: t.put("???"); break;
    case Kind::Plain: {
        t.put(row.name != nullptr ? row.name : row.names[opcode2 - row.first]);
        t.put(" ");
        put_operand(t, row.a, f, imm);
        if (row.b != Op::None) {
            t.put(row.sep == Sep::CommaBlank ? ", " : ",");
            put_operand(t, row.b, f, imm);
        }
        if (row.c != Op::None) {
            t.put(",");
            put_operand(t, row.c, f, imm);
        }
        break;
    }
    case Kind::GroupAE:
        if (modrm == 0xE8 || modrm == 0xF0 || modrm == 0xF8) {
            t.put(modrm == 0xE8 ? "lfence" : modrm == 0xF0 ? "mfence" : "sfence");
            break;
        }
        [[fallthrough]];
    case Kind::Group: {
        const char* name = row.names[f.reg];
        if (is_undefined(name)) {
            put_invalid(insn, t);
            break;
        }
        t.put(name);
        t.put(" ");
        put_operand(t, row.a, f, imm);
        if (row.c != Op::None) {
            t.put(",");
            put_operand(t, row.c, f, imm);
        }
        break;
    }
    case Kind::Group18: {
        const char* name = row.names[f.reg];
        t.put(name);
        t.put(", ");
        put_operand(t, row.a, f, imm);
        if (is_undefined(name)) put(insn.remark, "Invalid Instruction");
        break;
    }
    case Kind::Compare: {
        // Immediates 0-7 select a predicate name and leave the text;
        // the byte still shows in the hex and counts in the size.
        const char* const* predicates = scalar ? scalar_compare_names : packed_compare_names;
        t.put(imm < 8 ? predicates[imm] : scalar ? "cmpss" : "cmpps");
        t.put(" ");
        put_operand(t, Op::XmmReg, f, imm);
        t.put(",");
        put_operand(t, Op::XmmRm, f, imm);
        if (imm >= 8) {
            t.put(",");
            put_operand(t, Op::Imm, f, imm);
        }
        break;
    }
    }

    t.finish();

    TextCursor h = TextCursor::append_to(insn.opcode_hex);
    h.put_hex2(opcode2);
    h.put_hex2(modrm);
    int size = 2;
    if (has_imm) {
        h.put_char(' ');
        h.put_hex2(imm);
        size = 3;
    }
    h.finish();
    if (prefixes.rep_prefix) ++size;  // the F2/F3 byte belongs to the scalar opcode
    insn.opcode_size = static_cast<uint8_t>(size);
    index += has_imm ? 2 : 1;
}

}  // namespace korvane
