// One-byte ModRM opcodes with a memory operand (ModRM 00-BF): the opcode
// table, the immediate rules and the remarks. The memory operand itself comes
// from the shared renderer (memory_operand.h) in the one-byte layout.
#include <array>

#include "disasm/families.h"
#include "disasm/group_names.h"
#include "disasm/memory_operand.h"
#include "disasm/text_out.h"

namespace korvane {

namespace {

// How the operands stand around the mnemonic. M memory, R register operand,
// I immediate; commas carry no blank unless shown.
enum class Pattern : uint8_t {
    MemReg,          // name M,R
    RegMem,          // name R,M
    Mem,             // name M
    MemImm,          // name M,I
    RegBlankMemImm,  // name R, M,I      (69: a blank after the first comma)
    RegMemImm,       // name R,M,I       (6B)
    MemSeg,          // name M,seg
    SegMem,          // name seg,M
    MemOne,          // name M,1
    MemCl,           // name M,cl
};

// The register operand named by the ModRM reg field.
enum class RegKind : uint8_t {
    None,
    R8,       // al..bh, whatever the prefixes
    R,        // eax..edi, ax..di under the operand-size prefix
    Segment,  // ES..GS, "SEG?" for 6 and 7
};

// The immediate kinds of the one-byte memory forms; each has its own rules
// for "h", sign, blanks (kImmRules below).
enum class Imm : uint8_t { None, Byte, SignedByte, ImulByte, ShiftByte, TestByte, Full, TestFull };

// Where the immediate's text gets an "h".
enum class ImmH : uint8_t {
    Never,
    Addr32NoSib,  // 32-bit addressing without SIB byte (the absolute form included)
    Addr32,       // any 32-bit addressing form
};

// Whether a blank separates the immediate's hex from the bytes before it.
enum class ImmBlank : uint8_t {
    Never,
    Always,
    Mod0NoSib,  // mod 0 without SIB byte, the absolute forms included
};

struct ImmRule {
    uint8_t bytes;   // 1, or 4 (2 under the operand-size prefix)
    bool is_signed;  // "-" and the magnitude for a negative byte
    ImmH h;
    ImmBlank hex_blank;
    // ", " instead of "," before a full immediate without the operand-size
    // prefix, for mod 0 without SIB and not the absolute form.
    bool comma_blank_mod0;
};

// Indexed by Imm: {bytes, signed, "h", hex blank, ", " before a full immediate}
constexpr ImmRule kImmRules[] = {
    /* None       */ {0, false, ImmH::Never, ImmBlank::Never, false},
    /* Byte 80 C6 */ {1, false, ImmH::Addr32NoSib, ImmBlank::Mod0NoSib, false},
    /* Signed 82 83 */ {1, true, ImmH::Addr32NoSib, ImmBlank::Mod0NoSib, false},
    /* Imul 6B    */ {1, true, ImmH::Addr32, ImmBlank::Never, false},
    /* Shift C0 C1 */ {1, false, ImmH::Never, ImmBlank::Always, false},
    /* Test F6    */ {1, false, ImmH::Never, ImmBlank::Never, false},
    /* 81 C7 69   */ {4, false, ImmH::Never, ImmBlank::Always, true},
    /* Test F7    */ {4, false, ImmH::Never, ImmBlank::Always, false},
};
static_assert(std::size(kImmRules) == static_cast<size_t>(Imm::TestFull) + 1);

constexpr const char* kII = "Invalid Instruction";
constexpr const char* kSegUsage = ";Invalid Segment Usage";

// Remarks by reg (nullptr: none).
constexpr const char* kRemarkRegNot0[8] = {nullptr, kII, kII, kII, kII, kII, kII, kII};
constexpr const char* kRemark8C[8] = {nullptr, nullptr, nullptr,   nullptr,
                                      nullptr, nullptr, kSegUsage, kSegUsage};
constexpr const char* kRemarkFE[8] = {nullptr, nullptr, kII, kII, kII, kII, kII, kII};
constexpr const char* kRemarkFF[8] = {nullptr, nullptr,    nullptr, "Far Call",
                                      nullptr, "Far Jump", nullptr, kII};
constexpr const char* kRemarkD9[8] = {nullptr, kII,     nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr};
constexpr const char* kRemarkDB[8] = {nullptr, kII, nullptr, nullptr, kII, nullptr, kII, nullptr};
constexpr const char* kRemarkDD[8] = {nullptr, kII, nullptr, nullptr,
                                      nullptr, kII, nullptr, nullptr};
constexpr const char* kRemarkDF[8] = {nullptr, kII,     nullptr, nullptr,
                                      nullptr, nullptr, nullptr, nullptr};

// Keywords by reg, where they vary.
constexpr const char* kKeywordsFF[8] = {"Dword", "Dword", "Dword", "Fword",
                                        "Dword", "Fword", "Dword", "Dword"};
constexpr const char* kKeywordsD9[8] = {"Dword",    "byte", "Dword",    "Dword",
                                        "(28)Byte", "Word", "(28)Byte", "Word"};
constexpr const char* kKeywordsDB[8] = {"Dword", "Dword", "Dword", "Dword",
                                        "TByte", "TByte", "TByte", "TByte"};
constexpr const char* kKeywordsDD[8] = {"Qword",     "Qword",     "Qword",     "Qword",
                                        "(108)Byte", "(108)Byte", "(108)Byte", "Word"};
constexpr const char* kKeywordsDF[8] = {"Word",  "Word",  "Word",  "Word",
                                        "TByte", "Qword", "TByte", "Qword"};

struct Row {
    const char* name;          // fixed mnemonic; nullptr: the caller's `mnemonic`
    const char* const* group;  // names by reg, or nullptr
    Pattern pattern;
    RegKind reg;
    Imm imm;
    uint8_t imm_regs;                   // reg values (bit mask) that take the immediate
    const char* keyword;                // without the operand-size prefix
    const char* keyword66;              // with it; nullptr: the prefix changes nothing
    const char* const* keyword_by_reg;  // replaces `keyword` where it varies by reg
    const char* const* remark_by_reg;
    // C6 with reg other than 0 says "Invalid Instruction!" in SIB and 16-bit forms.
    bool remark_bang_sib16;
};

constexpr uint8_t kAll = 0xFF;

// Opcodes first..last in steps of `step`, all rendered by `row`.
struct Entry {
    uint8_t first, last, step;
    Row row;
};

// {first, last, step, {name, group names, pattern, register, immediate, regs with
//  the immediate, keyword, keyword under 66, keyword by reg, remark by reg, "!"}}
constexpr Entry kEntries[] = {
    {0x00,
     0x38,
     8,
     {nullptr, nullptr, Pattern::MemReg, RegKind::R8, Imm::None, kAll, "byte", "byte", nullptr,
      nullptr, false}},
    {0x01,
     0x39,
     8,
     {nullptr, nullptr, Pattern::MemReg, RegKind::R, Imm::None, kAll, "Dword", "Word", nullptr,
      nullptr, false}},
    {0x02,
     0x3A,
     8,
     {nullptr, nullptr, Pattern::RegMem, RegKind::R8, Imm::None, kAll, "byte", "byte", nullptr,
      nullptr, false}},
    {0x03,
     0x3B,
     8,
     {nullptr, nullptr, Pattern::RegMem, RegKind::R, Imm::None, kAll, "Dword", "Word", nullptr,
      nullptr, false}},
    {0x62,
     0x62,
     1,
     {"bound", nullptr, Pattern::RegMem, RegKind::R, Imm::None, kAll, "Qword", "Dword", nullptr,
      nullptr, false}},
    {0x63,
     0x63,
     1,
     {"arpl", nullptr, Pattern::MemReg, RegKind::R, Imm::None, kAll, "Dword", "Word", nullptr,
      nullptr, false}},
    {0x69,
     0x69,
     1,
     {"imul", nullptr, Pattern::RegBlankMemImm, RegKind::R, Imm::Full, kAll, "Dword", "Word",
      nullptr, nullptr, false}},
    {0x6B,
     0x6B,
     1,
     {"imul", nullptr, Pattern::RegMemImm, RegKind::R, Imm::ImulByte, kAll, "Dword", "Word",
      nullptr, nullptr, false}},
    {0x80,
     0x80,
     1,
     {nullptr, alu_names, Pattern::MemImm, RegKind::None, Imm::Byte, kAll, "Byte", "Byte", nullptr,
      nullptr, false}},
    {0x81,
     0x81,
     1,
     {nullptr, alu_names, Pattern::MemImm, RegKind::None, Imm::Full, kAll, "Dword", "Word", nullptr,
      nullptr, false}},
    {0x82,
     0x82,
     1,
     {nullptr, alu_names, Pattern::MemImm, RegKind::None, Imm::SignedByte, kAll, "Byte", "Byte",
      nullptr, nullptr, false}},
    {0x83,
     0x83,
     1,
     {nullptr, alu_names, Pattern::MemImm, RegKind::None, Imm::SignedByte, kAll, "Dword", "Word",
      nullptr, nullptr, false}},
    {0x84,
     0x84,
     1,
     {"test", nullptr, Pattern::MemReg, RegKind::R8, Imm::None, kAll, "byte", "byte", nullptr,
      nullptr, false}},
    {0x85,
     0x85,
     1,
     {"test", nullptr, Pattern::MemReg, RegKind::R, Imm::None, kAll, "Dword", "Word", nullptr,
      nullptr, false}},
    // 86 keeps the memory operand first although its direction bit is set.
    {0x86,
     0x86,
     1,
     {"xchg", nullptr, Pattern::MemReg, RegKind::R8, Imm::None, kAll, "byte", "byte", nullptr,
      nullptr, false}},
    {0x87,
     0x87,
     1,
     {"xchg", nullptr, Pattern::MemReg, RegKind::R, Imm::None, kAll, "Dword", "Word", nullptr,
      nullptr, false}},
    {0x88,
     0x88,
     1,
     {"mov", nullptr, Pattern::MemReg, RegKind::R8, Imm::None, kAll, "byte", "byte", nullptr,
      nullptr, false}},
    {0x89,
     0x89,
     1,
     {"mov", nullptr, Pattern::MemReg, RegKind::R, Imm::None, kAll, "Dword", "Word", nullptr,
      nullptr, false}},
    {0x8A,
     0x8A,
     1,
     {"mov", nullptr, Pattern::RegMem, RegKind::R8, Imm::None, kAll, "byte", "byte", nullptr,
      nullptr, false}},
    {0x8B,
     0x8B,
     1,
     {"mov", nullptr, Pattern::RegMem, RegKind::R, Imm::None, kAll, "Dword", "Word", nullptr,
      nullptr, false}},
    {0x8C,
     0x8C,
     1,
     {"mov", nullptr, Pattern::MemSeg, RegKind::Segment, Imm::None, kAll, "Word", "Word", nullptr,
      kRemark8C, false}},
    {0x8D,
     0x8D,
     1,
     {"lea", nullptr, Pattern::RegMem, RegKind::R, Imm::None, kAll, "Dword", "Word", nullptr,
      nullptr, false}},
    {0x8E,
     0x8E,
     1,
     {"mov", nullptr, Pattern::SegMem, RegKind::Segment, Imm::None, kAll, "Word", "Word", nullptr,
      nullptr, false}},
    {0x8F,
     0x8F,
     1,
     {"pop", nullptr, Pattern::Mem, RegKind::None, Imm::None, kAll, "Dword", "Word", nullptr,
      kRemarkRegNot0, false}},
    {0xC0,
     0xC0,
     1,
     {nullptr, shift_group_names, Pattern::MemImm, RegKind::None, Imm::ShiftByte, kAll, "byte",
      "byte", nullptr, nullptr, false}},
    {0xC1,
     0xC1,
     1,
     {nullptr, shift_group_names, Pattern::MemImm, RegKind::None, Imm::ShiftByte, kAll, "Dword",
      "Word", nullptr, nullptr, false}},
    {0xC4,
     0xC4,
     1,
     {"les", nullptr, Pattern::RegMem, RegKind::R, Imm::None, kAll, "Fword", "Dword", nullptr,
      nullptr, false}},
    {0xC5,
     0xC5,
     1,
     {"lds", nullptr, Pattern::RegMem, RegKind::R, Imm::None, kAll, "Fword", "Dword", nullptr,
      nullptr, false}},
    {0xC6,
     0xC6,
     1,
     {"mov", nullptr, Pattern::MemImm, RegKind::None, Imm::Byte, kAll, "Byte", "Byte", nullptr,
      kRemarkRegNot0, true}},
    {0xC7,
     0xC7,
     1,
     {"mov", nullptr, Pattern::MemImm, RegKind::None, Imm::Full, kAll, "Dword", "Word", nullptr,
      kRemarkRegNot0, false}},
    {0xD0,
     0xD0,
     1,
     {nullptr, shift_group_names, Pattern::MemOne, RegKind::None, Imm::None, kAll, "Byte", "Byte",
      nullptr, nullptr, false}},
    {0xD1,
     0xD1,
     1,
     {nullptr, shift_group_names, Pattern::MemOne, RegKind::None, Imm::None, kAll, "Dword", "Word",
      nullptr, nullptr, false}},
    {0xD2,
     0xD2,
     1,
     {nullptr, shift_group_names, Pattern::MemCl, RegKind::None, Imm::None, kAll, "Byte", "Byte",
      nullptr, nullptr, false}},
    {0xD3,
     0xD3,
     1,
     {nullptr, shift_group_names, Pattern::MemCl, RegKind::None, Imm::None, kAll, "Dword", "Word",
      nullptr, nullptr, false}},
    // x87 escapes: the operand-size prefix never changes their keywords.
    {0xD8,
     0xD8,
     1,
     {nullptr, x87_real_names, Pattern::Mem, RegKind::None, Imm::None, kAll, "Dword", nullptr,
      nullptr, nullptr, false}},
    {0xD9,
     0xD9,
     1,
     {nullptr, x87_d9_names, Pattern::Mem, RegKind::None, Imm::None, kAll, nullptr, nullptr,
      kKeywordsD9, kRemarkD9, false}},
    {0xDA,
     0xDA,
     1,
     {nullptr, x87_integer_names, Pattern::Mem, RegKind::None, Imm::None, kAll, "Dword", nullptr,
      nullptr, nullptr, false}},
    {0xDB,
     0xDB,
     1,
     {nullptr, x87_db_names, Pattern::Mem, RegKind::None, Imm::None, kAll, nullptr, nullptr,
      kKeywordsDB, kRemarkDB, false}},
    {0xDC,
     0xDC,
     1,
     {nullptr, x87_real_names, Pattern::Mem, RegKind::None, Imm::None, kAll, "Qword", nullptr,
      nullptr, nullptr, false}},
    {0xDD,
     0xDD,
     1,
     {nullptr, x87_dd_names, Pattern::Mem, RegKind::None, Imm::None, kAll, nullptr, nullptr,
      kKeywordsDD, kRemarkDD, false}},
    {0xDE,
     0xDE,
     1,
     {nullptr, x87_integer_names, Pattern::Mem, RegKind::None, Imm::None, kAll, "Word", nullptr,
      nullptr, nullptr, false}},
    {0xDF,
     0xDF,
     1,
     {nullptr, x87_df_names, Pattern::Mem, RegKind::None, Imm::None, kAll, nullptr, nullptr,
      kKeywordsDF, kRemarkDF, false}},
    // F6/F7: only test (reg 0 and 1) takes an immediate.
    {0xF6,
     0xF6,
     1,
     {nullptr, unary_group_names, Pattern::MemImm, RegKind::None, Imm::TestByte, 0x03, "Byte",
      "Byte", nullptr, nullptr, false}},
    {0xF7,
     0xF7,
     1,
     {nullptr, unary_group_names, Pattern::MemImm, RegKind::None, Imm::TestFull, 0x03, "Dword",
      "Word", nullptr, nullptr, false}},
    {0xFE,
     0xFE,
     1,
     {nullptr, incdec_group_names, Pattern::Mem, RegKind::None, Imm::None, kAll, "Byte", "Byte",
      nullptr, kRemarkFE, false}},
    {0xFF,
     0xFF,
     1,
     {nullptr, ff_group_names, Pattern::Mem, RegKind::None, Imm::None, kAll, nullptr, "Word",
      kKeywordsFF, kRemarkFF, false}},
};

// Rendered when an opcode outside the table arrives (the frame never sends one).
constexpr Row kUnknownRow = {"???",   nullptr, Pattern::Mem, RegKind::None, Imm::None, kAll,
                             "Dword", nullptr, nullptr,      nullptr,       false};

// Opcode -> 1 + position in kEntries (0: not a ModRM memory opcode).
constexpr std::array<uint8_t, 256> kRowIndex = [] {
    std::array<uint8_t, 256> index{};
    for (size_t e = 0; e < std::size(kEntries); ++e)
        for (int op = kEntries[e].first; op <= kEntries[e].last; op += kEntries[e].step)
            index[op] = static_cast<uint8_t>(e + 1);
    return index;
}();

void put_register(TextCursor& text, RegKind kind, int reg, bool opsize) {
    switch (kind) {
    case RegKind::None: break;
    case RegKind::R8: text.put(reg_name(0, reg)); break;
    case RegKind::R: text.put(reg_name(opsize ? 1 : 2, reg)); break;
    case RegKind::Segment: text.put(segment_names[reg]); break;
    }
}

// Appends the immediate's text (with its leading comma) and hex; gives its size.
int put_immediate(TextCursor& text, TextCursor& hex, const uint8_t* imm, const ImmRule& rule,
                  const MemoryOperandInfo& m, bool opsize) {
    const bool mod0_no_sib = m.mod == 0 && !m.has_sib;
    const bool blank = rule.hex_blank == ImmBlank::Always ||
                       (rule.hex_blank == ImmBlank::Mod0NoSib && mod0_no_sib);
    if (blank) hex.put_char(' ');
    if (rule.bytes == 1) {
        text.put_char(',');
        if (rule.is_signed)
            text.put_signed8(imm[0], "");
        else
            text.put_hex2(imm[0]);
        const bool h = (rule.h == ImmH::Addr32 && !m.address16) ||
                       (rule.h == ImmH::Addr32NoSib && !m.address16 && !m.has_sib);
        if (h) text.put_char('h');
        hex.put_bytes(imm, 1);
        return 1;
    }
    const int bytes = opsize ? 2 : 4;
    text.put(rule.comma_blank_mod0 && !opsize && mod0_no_sib && !m.absolute ? ", " : ",");
    uint32_t value = opsize ? read_word_operand(imm, 0).value : read_dword_operand(imm, 0).value;
    text.put_hex(value, bytes * 2);
    hex.put_bytes(imm, bytes);
    return bytes;
}

}  // namespace

// The hex blank before the byte immediates of 80, 82, 83 and C6, and the
// ", " before the full immediates of 81, C7 and 69, go with mod 0 and no SIB
// byte. The 16-bit forms take the same test on mod and SIB: with mod 0 they
// get the blank (the absolute [disp16] included) and the ", " (the absolute
// form excluded), exactly as 32-bit addressing does, so one test serves both
// address sizes.
void decode_modrm_memory(DecodedInstruction& insn, const uint8_t* code, uint32_t& index,
                         uint8_t opcode, const char* mnemonic, const PrefixState& prefixes) {
    const uint8_t row_number = kRowIndex[opcode];
    const Row& row = row_number ? kEntries[row_number - 1].row : kUnknownRow;
    const uint32_t modrm_pos = index + 1;
    const int reg = (code[modrm_pos] >> 3) & 7;
    const bool opsize = prefixes.opsize_prefix;

    const char* name = row.group ? row.group[reg] : row.name;
    if (name == nullptr)
        name = (mnemonic != nullptr && *mnemonic != '\0') ? mnemonic : alu_names[(opcode >> 3) & 7];
    const char* keyword = row.keyword_by_reg ? row.keyword_by_reg[reg] : row.keyword;
    if (opsize && row.keyword66 != nullptr) keyword = row.keyword66;

    TextCursor text = TextCursor::append_to(insn.text);
    TextCursor hex = TextCursor::append_to(insn.opcode_hex);
    text.put(name);
    text.put_char(' ');

    auto memory = [&] {
        return render_memory_operand(text, hex, code, modrm_pos, opcode, keyword, prefixes,
                                     MemoryLayout::OneByte);
    };
    MemoryOperandInfo m{};
    switch (row.pattern) {
    case Pattern::MemReg:
    case Pattern::MemSeg:
        m = memory();
        text.put_char(',');
        put_register(text, row.reg, reg, opsize);
        break;
    case Pattern::RegMem:
    case Pattern::SegMem:
    case Pattern::RegMemImm:
        put_register(text, row.reg, reg, opsize);
        text.put_char(',');
        m = memory();
        break;
    case Pattern::RegBlankMemImm:
        put_register(text, row.reg, reg, opsize);
        text.put(", ");
        m = memory();
        break;
    case Pattern::Mem:
    case Pattern::MemImm: m = memory(); break;
    case Pattern::MemOne:
        m = memory();
        text.put(",1");
        break;
    case Pattern::MemCl:
        m = memory();
        text.put(",cl");
        break;
    }

    int imm_bytes = 0;
    if (row.imm != Imm::None && (row.imm_regs >> reg) & 1) {
        const ImmRule& rule = kImmRules[static_cast<int>(row.imm)];
        imm_bytes = put_immediate(text, hex, code + m.immediate_pos, rule, m, opsize);
    }
    text.finish();
    hex.finish();

    if (row.remark_by_reg != nullptr && row.remark_by_reg[reg] != nullptr) {
        const bool bang = row.remark_bang_sib16 && (m.has_sib || m.address16);
        text_out::put(insn.remark, row.remark_by_reg[reg]);
        if (bang) text_out::put(insn.remark, "!");
    }

    insn.opcode_size = static_cast<uint8_t>(1 + m.length + imm_bytes);
    index += insn.opcode_size - 1u;
}

}  // namespace korvane
