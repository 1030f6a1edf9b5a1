// Two-byte (0F xx) ModRM opcodes with a memory operand: the opcode table, the
// repeat-prefix scalar forms and the immediates. The memory operand comes from
// the shared renderer in the two-byte layout (no "h", other hex blanks).
#include <array>

#include "disasm/families.h"
#include "disasm/memory_operand.h"
#include "disasm/text_out.h"
#include "disasm/twobyte_names.h"

namespace korvane {

namespace {

// Operand order; X is the register operand, I one immediate byte.
enum class Pattern : uint8_t {
    XM,       // name X,M
    MX,       // name M,X
    M,        // name M
    XMI,      // name X,M,I
    MXI,      // name M,X,I
    MXCl,     // name M,X,cl
    CommaM,   // name,M      (the prefetch group: a comma and no blank after the name)
    Compare,  // predicate X,M when the immediate is 0..7, else name X,M,I
};

// The register operand named by the ModRM reg field.
enum class Operand : uint8_t {
    None,
    R,    // eax..edi, ax..di under the operand-size prefix
    R32,  // eax..edi, whatever the prefix
    R8,   // al..bh
    MM,   // mm0..mm7
    XMM,  // xmm0..xmm7
};

// 0F 0D: only reg 0 and 1 are prefetches; "???" stands bare, without operand.
constexpr const char* kPrefetch0dNames[8] = {"prefetcht", "prefetchtW", "???", "???",
                                             "???",       "???",        "???", "???"};

constexpr const char* kKeywords0f01[8] = {"Fword", "Fword", "Fword", "Fword",
                                          "Word",  "Word",  "Word",  "Byte"};
constexpr const char* kKeywords0fae[8] = {"(512)Byte", "(512)Byte", "Dword", "Dword",
                                          "Dword",     "Dword",     "Dword", "Dword"};

struct Row {
    const char* name;          // fixed mnemonic, when neither table nor group names it
    const char* const* table;  // names by second byte, table[b2 - first byte of the entry]
    const char* const* group;  // names by ModRM reg
    Pattern pattern;
    Operand reg;
    const char* keyword;
    const char* keyword66;  // keyword under the operand-size prefix; nullptr: no effect
    const char* const* keyword_by_reg;
    const char* undefined_remark;  // remark of a "???" group member
    bool bare_undefined;           // a "???" group member shows no operand
};

struct Entry {
    uint8_t first, last;
    Row row;
};

constexpr const char* kInvalidLower = "Invalid instruction";
constexpr const char* kInvalidUpper = "Invalid Instruction";

// {first, last, {name, names by second byte, names by reg, pattern, register,
//  keyword, keyword under 66, keyword by reg, remark of a "???" member, bare "???"}}
constexpr Entry kEntries[] = {
    {0x00,
     0x00,
     {nullptr, nullptr, group_0f00_names, Pattern::M, Operand::None, "Word", nullptr, nullptr,
      kInvalidLower, false}},
    {0x01,
     0x01,
     {nullptr, nullptr, group_0f01_names, Pattern::M, Operand::None, nullptr, nullptr,
      kKeywords0f01, kInvalidLower, false}},
    {0x02,
     0x02,
     {"lar", nullptr, nullptr, Pattern::XM, Operand::R, "Dword", "Word", nullptr, nullptr, false}},
    {0x03,
     0x03,
     {"lsl", nullptr, nullptr, Pattern::XM, Operand::R, "Dword", "Word", nullptr, nullptr, false}},
    {0x0D,
     0x0D,
     {nullptr, nullptr, kPrefetch0dNames, Pattern::M, Operand::None, "Qword", nullptr, nullptr,
      nullptr, true}},
    {0x10,
     0x10,
     {"movups", nullptr, nullptr, Pattern::XM, Operand::XMM, "DQword", nullptr, nullptr, nullptr,
      false}},
    {0x11,
     0x11,
     {"movups", nullptr, nullptr, Pattern::MX, Operand::XMM, "DQword", nullptr, nullptr, nullptr,
      false}},
    {0x12,
     0x12,
     {"movlps", nullptr, nullptr, Pattern::XM, Operand::XMM, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0x13,
     0x13,
     {"movlps", nullptr, nullptr, Pattern::MX, Operand::XMM, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0x14,
     0x14,
     {"unpcklps", nullptr, nullptr, Pattern::XM, Operand::XMM, "DQword", nullptr, nullptr, nullptr,
      false}},
    {0x15,
     0x15,
     {"unpckhps", nullptr, nullptr, Pattern::XM, Operand::XMM, "DQword", nullptr, nullptr, nullptr,
      false}},
    {0x16,
     0x16,
     {"movhps", nullptr, nullptr, Pattern::XM, Operand::XMM, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0x17,
     0x17,
     {"movhps", nullptr, nullptr, Pattern::MX, Operand::XMM, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0x18,
     0x18,
     {nullptr, nullptr, group_0f18_names, Pattern::CommaM, Operand::None, "Qword", nullptr, nullptr,
      kInvalidLower, false}},
    {0x28,
     0x28,
     {"movaps", nullptr, nullptr, Pattern::XM, Operand::XMM, "DQword", nullptr, nullptr, nullptr,
      false}},
    {0x29,
     0x29,
     {"movaps", nullptr, nullptr, Pattern::MX, Operand::XMM, "DQword", nullptr, nullptr, nullptr,
      false}},
    {0x2A,
     0x2A,
     {"cvtpi2ps", nullptr, nullptr, Pattern::XM, Operand::XMM, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0x2C,
     0x2C,
     {"cvttps2pi", nullptr, nullptr, Pattern::XM, Operand::MM, "DQword", nullptr, nullptr, nullptr,
      false}},
    {0x2D,
     0x2D,
     {"cvtps2pi", nullptr, nullptr, Pattern::XM, Operand::MM, "DQword", nullptr, nullptr, nullptr,
      false}},
    {0x2E,
     0x2E,
     {"ucomiss", nullptr, nullptr, Pattern::XM, Operand::XMM, "Dword", "Word", nullptr, nullptr,
      false}},
    {0x2F,
     0x2F,
     {"comiss", nullptr, nullptr, Pattern::XM, Operand::XMM, "Dword", "Word", nullptr, nullptr,
      false}},
    {0x40,
     0x4F,
     {nullptr, cmov_names, nullptr, Pattern::XM, Operand::R, "Dword", "Word", nullptr, nullptr,
      false}},
    {0x50,
     0x5F,
     {nullptr, packed_sse_names, nullptr, Pattern::XM, Operand::XMM, "DQword", nullptr, nullptr,
      nullptr, false}},
    {0x60,
     0x6F,
     {nullptr, mmx_60_names, nullptr, Pattern::XM, Operand::MM, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0x6E,
     0x6E,
     {"movd", nullptr, nullptr, Pattern::XM, Operand::MM, "Dword", "Word", nullptr, nullptr,
      false}},
    {0x6F,
     0x6F,
     {"movq", nullptr, nullptr, Pattern::XM, Operand::MM, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0x70,
     0x70,
     {"pshufw", nullptr, nullptr, Pattern::XMI, Operand::MM, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0x74,
     0x76,
     {nullptr, mmx_70_names + 4, nullptr, Pattern::XM, Operand::MM, "Qword", nullptr, nullptr,
      nullptr, false}},
    {0x7E,
     0x7E,
     {"movd", nullptr, nullptr, Pattern::MX, Operand::MM, "Dword", "Word", nullptr, nullptr,
      false}},
    {0x7F,
     0x7F,
     {"movq", nullptr, nullptr, Pattern::MX, Operand::MM, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0x90,
     0x9F,
     {nullptr, setcc_names, nullptr, Pattern::M, Operand::None, "Byte", nullptr, nullptr, nullptr,
      false}},
    {0xA3,
     0xA3,
     {"bt", nullptr, nullptr, Pattern::MX, Operand::R, "Dword", "Word", nullptr, nullptr, false}},
    {0xA4,
     0xA4,
     {"shld", nullptr, nullptr, Pattern::MXI, Operand::R, "Dword", "Word", nullptr, nullptr,
      false}},
    {0xA5,
     0xA5,
     {"shld", nullptr, nullptr, Pattern::MXCl, Operand::R, "Dword", "Word", nullptr, nullptr,
      false}},
    {0xAB,
     0xAB,
     {"bts", nullptr, nullptr, Pattern::MX, Operand::R, "Dword", "Word", nullptr, nullptr, false}},
    {0xAC,
     0xAC,
     {"shrd", nullptr, nullptr, Pattern::MXI, Operand::R, "Dword", "Word", nullptr, nullptr,
      false}},
    {0xAD,
     0xAD,
     {"shrd", nullptr, nullptr, Pattern::MXCl, Operand::R, "Dword", "Word", nullptr, nullptr,
      false}},
    {0xAE,
     0xAE,
     {nullptr, nullptr, group_0fae_names, Pattern::M, Operand::None, nullptr, nullptr,
      kKeywords0fae, kInvalidUpper, false}},
    {0xAF,
     0xAF,
     {"imul", nullptr, nullptr, Pattern::XM, Operand::R, "Dword", "Word", nullptr, nullptr, false}},
    {0xB0,
     0xB0,
     {"cmpxchg", nullptr, nullptr, Pattern::MX, Operand::R8, "Byte", nullptr, nullptr, nullptr,
      false}},
    {0xB1,
     0xB1,
     {"cmpxchg", nullptr, nullptr, Pattern::MX, Operand::R, "Dword", "Word", nullptr, nullptr,
      false}},
    {0xB2,
     0xB2,
     {"lss", nullptr, nullptr, Pattern::XM, Operand::R32, "Fword", nullptr, nullptr, nullptr,
      false}},
    {0xB3,
     0xB3,
     {"btr", nullptr, nullptr, Pattern::MX, Operand::R, "Dword", "Word", nullptr, nullptr, false}},
    {0xB4,
     0xB4,
     {"lfs", nullptr, nullptr, Pattern::XM, Operand::R32, "Fword", nullptr, nullptr, nullptr,
      false}},
    {0xB5,
     0xB5,
     {"lgs", nullptr, nullptr, Pattern::XM, Operand::R32, "Fword", nullptr, nullptr, nullptr,
      false}},
    {0xB6,
     0xB6,
     {"movzx", nullptr, nullptr, Pattern::XM, Operand::R32, "Byte", nullptr, nullptr, nullptr,
      false}},
    {0xB7,
     0xB7,
     {"movzx", nullptr, nullptr, Pattern::XM, Operand::R32, "Word", nullptr, nullptr, nullptr,
      false}},
    {0xBB,
     0xBB,
     {"btc", nullptr, nullptr, Pattern::MX, Operand::R, "Dword", "Word", nullptr, nullptr, false}},
    {0xBC,
     0xBC,
     {"bsf", nullptr, nullptr, Pattern::XM, Operand::R, "Dword", "Word", nullptr, nullptr, false}},
    {0xBD,
     0xBD,
     {"bsr", nullptr, nullptr, Pattern::XM, Operand::R, "Dword", "Word", nullptr, nullptr, false}},
    {0xBE,
     0xBE,
     {"movsx", nullptr, nullptr, Pattern::XM, Operand::R32, "Byte", nullptr, nullptr, nullptr,
      false}},
    {0xBF,
     0xBF,
     {"movsx", nullptr, nullptr, Pattern::XM, Operand::R32, "Word", nullptr, nullptr, nullptr,
      false}},
    {0xC0,
     0xC0,
     {"xadd", nullptr, nullptr, Pattern::MX, Operand::R8, "Byte", nullptr, nullptr, nullptr,
      false}},
    {0xC1,
     0xC1,
     {"xadd", nullptr, nullptr, Pattern::MX, Operand::R, "Dword", "Word", nullptr, nullptr, false}},
    {0xC2,
     0xC2,
     {"cmpps", nullptr, nullptr, Pattern::Compare, Operand::XMM, "DQword", nullptr, nullptr,
      nullptr, false}},
    {0xC4,
     0xC4,
     {"pinsrw", nullptr, nullptr, Pattern::XMI, Operand::MM, "Word", nullptr, nullptr, nullptr,
      false}},
    {0xC5,
     0xC5,
     {"pextrw", nullptr, nullptr, Pattern::XMI, Operand::R32, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0xC6,
     0xC6,
     {"shufps", nullptr, nullptr, Pattern::XMI, Operand::XMM, "DQword", nullptr, nullptr, nullptr,
      false}},
    {0xC7,
     0xC7,
     {"cmpxchg8b", nullptr, nullptr, Pattern::M, Operand::None, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0xD0,
     0xFF,
     {nullptr, mmx_d0_names, nullptr, Pattern::XM, Operand::MM, "Qword", nullptr, nullptr, nullptr,
      false}},
    // pmovmskb and movntq have rows of their own; coming later, they win over the range.
    {0xD7,
     0xD7,
     {"pmovmskb", nullptr, nullptr, Pattern::XM, Operand::R32, "Qword", nullptr, nullptr, nullptr,
      false}},
    {0xE7,
     0xE7,
     {"movntq", nullptr, nullptr, Pattern::MX, Operand::MM, "Qword", nullptr, nullptr, nullptr,
      false}},
};

// Second byte -> 1 + position in kEntries (0: no memory form). Later entries win.
constexpr std::array<uint8_t, 256> kRowIndex = [] {
    std::array<uint8_t, 256> index{};
    for (size_t e = 0; e < std::size(kEntries); ++e)
        for (int b = kEntries[e].first; b <= kEntries[e].last; ++b)
            index[b] = static_cast<uint8_t>(e + 1);
    return index;
}();

constexpr Row kUnknownRow = {"???",   nullptr, nullptr, Pattern::M, Operand::None,
                             "Dword", nullptr, nullptr, nullptr,    false};

void put_register(TextCursor& text, Operand kind, int reg, bool opsize) {
    switch (kind) {
    case Operand::None: break;
    case Operand::R: text.put(reg_name(opsize ? 1 : 2, reg)); break;
    case Operand::R32: text.put(reg_name(2, reg)); break;
    case Operand::R8: text.put(reg_name(0, reg)); break;
    case Operand::MM: text.put(mmx_register_names[reg]); break;
    case Operand::XMM: text.put(xmm_register_names[reg]); break;
    }
}

}  // namespace

// An undefined member of the 0F 00, 0F 01, 0F 18 and 0F AE groups keeps its
// row's operand layout with "???" as the name ("??? Word ptr DS:[eax]",
// "???,Qword ptr DS:[eax]"), as the one-byte groups do (FE /2 "??? Byte ptr
// ..."), so that the address it covers stays visible. 0F 0D /2-7 alone is a
// bare "???". D7 (pmovmskb) and E7 (movntq) take their own rows, not the MMX
// row D0..FF. A repeat prefix byte is counted in opcode_size whenever it
// reaches this decoder; the prefix stage lets it through only before the
// second bytes with a scalar form.
void decode_0f_memory(DecodedInstruction& insn, const uint8_t* code, uint32_t& index,
                      uint8_t opcode2, const PrefixState& prefixes) {
    const uint8_t row_number = kRowIndex[opcode2];
    const Entry* entry = row_number ? &kEntries[row_number - 1] : nullptr;
    const Row& row = entry ? entry->row : kUnknownRow;
    const uint32_t modrm_pos = index + 1;
    const int reg = (code[modrm_pos] >> 3) & 7;
    const bool opsize = prefixes.opsize_prefix;
    // With F2 or F3 in front the whole text is replaced by the scalar form.
    const ScalarForm* rep =
        prefixes.rep_prefix && has_scalar_form(opcode2) ? &scalar_forms.form[opcode2] : nullptr;

    const char* name = row.name;
    if (row.table != nullptr) name = row.table[opcode2 - entry->first];
    if (row.group != nullptr) name = row.group[reg];
    const char* keyword = row.keyword_by_reg ? row.keyword_by_reg[reg] : row.keyword;
    if (opsize && row.keyword66 != nullptr) keyword = row.keyword66;
    Operand operand = row.reg;
    if (rep != nullptr) {
        name = rep->name;
        keyword = "Dword";
        operand = rep->reg == ScalarOperand::R32 ? Operand::R32 : Operand::XMM;
    }
    const bool undefined_member = row.group != nullptr && name[0] == '?';

    // The compare takes its name from the immediate behind the operand.
    bool show_immediate = row.pattern == Pattern::XMI || row.pattern == Pattern::MXI;
    const bool has_immediate = show_immediate || row.pattern == Pattern::Compare;
    if (row.pattern == Pattern::Compare) {
        const uint8_t predicate =
            code[modrm_pos + memory_operand_length(code, modrm_pos, prefixes.addrsize_prefix)];
        if (predicate <= 7) {
            name = rep ? scalar_compare_names[predicate] : packed_compare_names[predicate];
        } else {
            show_immediate = true;
        }
    }

    TextCursor text = rep ? TextCursor::replace(insn.text) : TextCursor::append_to(insn.text);
    TextCursor hex = TextCursor::append_to(insn.opcode_hex);
    text.put(name);

    MemoryOperandInfo m{};
    if (undefined_member && row.bare_undefined) {
        // Bare "???": the operand is rendered only for its hex and length.
        char discard[64] = "";
        TextCursor scratch = TextCursor::append_to(discard);
        m = render_memory_operand(scratch, hex, code, modrm_pos, opcode2, keyword, prefixes,
                                  MemoryLayout::TwoByte);
    } else {
        auto memory = [&] {
            return render_memory_operand(text, hex, code, modrm_pos, opcode2, keyword, prefixes,
                                         MemoryLayout::TwoByte);
        };
        switch (row.pattern) {
        case Pattern::XM:
        case Pattern::XMI:
        case Pattern::Compare:
            text.put_char(' ');
            put_register(text, operand, reg, opsize);
            text.put_char(',');
            m = memory();
            break;
        case Pattern::MX:
        case Pattern::MXI:
        case Pattern::MXCl:
            text.put_char(' ');
            m = memory();
            text.put_char(',');
            put_register(text, operand, reg, opsize);
            if (row.pattern == Pattern::MXCl) text.put(",cl");
            break;
        case Pattern::M:
            text.put_char(' ');
            m = memory();
            break;
        case Pattern::CommaM:
            text.put_char(',');
            m = memory();
            break;
        }
    }

    int imm_bytes = 0;
    if (has_immediate) {
        const uint8_t imm = code[m.immediate_pos];
        if (show_immediate) {
            text.put_char(',');
            text.put_hex2(imm);
        }
        hex.put_char(' ');
        hex.put_hex2(imm);
        imm_bytes = 1;
    }
    text.finish();
    hex.finish();

    if (undefined_member && row.undefined_remark != nullptr)
        text_out::put(insn.remark, row.undefined_remark);

    insn.opcode_size =
        static_cast<uint8_t>(1 + m.length + imm_bytes + (prefixes.rep_prefix ? 1 : 0));
    index += m.length + static_cast<uint32_t>(imm_bytes);
}

}  // namespace korvane
