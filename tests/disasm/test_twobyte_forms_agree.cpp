// The memory form (ModRM 00-BF) and the register form (mod 3) of every
// two-byte opcode are written by two separate listing families from two tables. For
// every second byte and every ModRM reg field they must agree on the mnemonic
// and on the width of each operand, except where a row of kDiffering below
// says how and why they differ. A row that no longer differs fails as well,
// so the table cannot go stale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "disasm/families.h"
#include "disasm/twobyte_names.h"
#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

using decode_test::hex_bytes;

// The mnemonic: the text up to the first blank or comma ("prefetchnta,Qword").
std::string mnemonic_of(const std::string& text) {
    return text.substr(0, text.find_first_of(" ,"));
}

// The width in bits of one operand as the text shows it: the keyword of a
// memory operand, the size of a register, "imm" for an immediate.
std::string width_of(std::string operand) {
    while (!operand.empty() && operand.front() == ' ') operand.erase(0, 1);
    // Only memory operands contain " ptr ", so this test has to settle them before the register
    // comparison. In "Dword ptr DS:[eax]" the match is at 5 and the five characters before it are
    // the keyword.
    if (const auto ptr = operand.find(" ptr "); ptr != std::string::npos) {
        struct Keyword {
            const char* word;
            const char* bits;
        };
        const Keyword keywords[] = {{"Byte", "8"},        {"Word", "16"},  {"Dword", "32"},
                                    {"Fword", "48"},      {"Qword", "64"}, {"DQword", "128"},
                                    {"(512)Byte", "4096"}};
        // The compare covers the full text before " ptr ", not a prefix of it, so "DQword" cannot
        // be taken for "Qword" whatever the order of the table.
        for (const Keyword& k : keywords)
            if (operand.compare(0, ptr, k.word) == 0) return k.bits;
        // A keyword missing from the table stays in the result, so it shows up in the failure
        // message and cannot equal a register's width.
        return "keyword " + operand.substr(0, ptr);
    }
    // The decoder's own name tables: this test compares widths, not names.
    for (int reg = 0; reg < 8; ++reg) {
        if (operand == reg_name(0, reg)) return "8";
        if (operand == reg_name(1, reg)) return "16";
        if (operand == reg_name(2, reg)) return "32";
        if (operand == mmx_register_names[reg]) return "64";
        if (operand == xmm_register_names[reg]) return "128";
        // Control and debug registers count as 32 bits, which makes "mov eax,cr0" read "32,32".
        if (operand == "cr" + std::to_string(reg) || operand == "dr" + std::to_string(reg))
            return "32";
    }
    // Immediates are printed as two bare hex digits. No byte register name fits that pattern,
    // since "ah" or "cl" has a letter outside A-F, so the order of this test and the register loop
    // does not matter.
    if (operand.size() == 2 && std::isxdigit(static_cast<unsigned char>(operand[0])) &&
        std::isxdigit(static_cast<unsigned char>(operand[1])))
        return "imm";
    // The unrecognised operand is carried along in full, so two unknown operands match only when
    // their texts are identical.
    return "? " + operand;
}

// "8,imm" for "setb cl,09": the widths of the operands after the mnemonic.
std::string widths_of(const std::string& text) {
    const auto start = text.find_first_of(" ,");
    if (start == std::string::npos) return "";
    std::string widths;
    std::string rest = text.substr(start + 1);
    // For "cl,09" the first pass takes "cl" and moves to 3, the second finds no further comma,
    // takes "09" and moves to 6, past the size of 5. The <= also lets an empty operand after a
    // trailing comma through, as "? ".
    for (size_t at = 0; at <= rest.size();) {
        // find returns npos, the largest size_t, after the last comma, so min turns it into the
        // end of the string.
        const size_t comma = std::min(rest.find(',', at), rest.size());
        // An empty list marks the first operand. This works because width_of returns a non-empty
        // string on each of its paths.
        if (!widths.empty()) widths += ',';
        widths += width_of(rest.substr(at, comma - at));
        at = comma + 1;
    }
    return widths;
}

// The two forms for reg field `reg`: memory ModRM 00 + reg ([eax]),
// register ModRM C0 + reg (rm 0: eax, al, mm0, xmm0); an immediate byte 09
// follows for the rows that take one.
struct Forms {
    std::string memory, reg;
};
Forms forms_of(const char* prefix, int b2, int reg) {
    Forms f;
    for (bool memory : {true, false}) {
        std::vector<uint8_t> bytes = hex_bytes(prefix);
        const uint8_t modrm = static_cast<uint8_t>((memory ? 0x00 : 0xC0) | reg << 3);
        bytes.insert(bytes.end(),
                     {0x0F, static_cast<uint8_t>(b2), modrm, 0x09, 0x90, 0x90, 0x90, 0x90});
        // The families' own texts: the table decoder that decode_instruction
        // asks first for the forms they do not describe is left out here.
        DecodedInstruction insn;
        insn.address = 0x00401000;
        reset_instruction(insn);
        uint32_t index = 0;
        decode_listing_families(insn, bytes.data(), static_cast<uint32_t>(bytes.size()), index);
        (memory ? f.memory : f.reg) = insn.text;
    }
    return f;
}

// The prefixes walked: none, the operand size, a repeat prefix (which
// selects the scalar forms; before any other second byte it is an entry of
// its own in both forms).
constexpr const char* kPrefixes[] = {"", "66", "F3"};
// Each bit is 1 shifted by the index of its entry in kPrefixes, and both tests depend on that
// match. A new prefix needs its entry and its bit in the same position.
constexpr unsigned kPlain = 1, k66 = 2, kF3 = 4;

// Flags that can be combined: 3 means that both the mnemonic and the widths differ.
constexpr unsigned kName = 1, kWidths = 2;

constexpr uint8_t kAllRegs = 0xFF;

// One row covers a set of prefixes, an inclusive range of second bytes and a set of reg fields.
// Both prefixes and regs need at least one bit set, because the second test searches each for its
// lowest bit and stops only there.
struct Differing {
    unsigned prefixes;    // kPlain, k66, kF3
    uint8_t first, last;  // second bytes
    // Bit n stands for reg field n: 0x54 is /2, /4 and /6, and 0xC0 is /6 and /7.
    uint8_t regs;         // ModRM reg fields, one bit each
    // The exact set of differences, not a minimum: a row with kWidths fails if the mnemonics
    // differ as well.
    unsigned differs;     // kName, kWidths
    // Both texts at the first of `prefixes`, `first` and the lowest reg.
    const char* memory;
    const char* reg;
    const char* reason;
};

constexpr const char* kUndefinedMember =
    "an undefined group member keeps its memory operand after \"???\" so that the bytes it covers "
    "stay "
    "visible; its register form is a bare \"???\"";
constexpr const char* kRegisterOnly =
    "the instruction exists only between registers; with a memory ModRM the two bytes are a "
    "\"???\" entry";
// The memory side is 64 bits for the 0F 13 and 0F 17 stores and 32 bits for the F3 rows, against
// 128 for the register form.
constexpr const char* kWholeXmm =
    "memory holds the part of the register the instruction reads or writes; the register form "
    "names whole "
    "XMM registers";
// Used in k66 rows only, because without the prefix both forms name a 32-bit destination. Under
// 66, movzx gives "32,8" from memory and "16,8" from a register.
constexpr const char* kFullDestination =
    "the memory form always names a 32-bit destination, the register form one of the operand size";

// The widths are "128,32" without a prefix and "128,16" under 66, against "128,128" for registers.
constexpr const char* kScalarCompare =
    "the scalar compares read 32 bits of memory (the keyword follows the operand-size prefix); the "
    "register "
    "form names whole XMM registers";
// Without a prefix this is "32,48" against "32,32"; under 66 the register form becomes "16,32"
// while the memory form stays as it was.
constexpr const char* kFarPointer =
    "lss, lfs and lgs load a 6-byte far pointer into a 32-bit register; the register form, which "
    "the "
    "processor rejects, names a 32-bit rm register and its reg register at the operand size";

// Rows may stand in any order but must not overlap. The four AE rows split the reg fields as 03,
// 0C, 10 and E0, and 0C is limited to 66 because ldmxcsr and stmxcsr show 32 bits in both forms
// without it. Gaps are deliberate claims of agreement: F3 0F 2A has no row because its source is
// 32 bits either way, and B3 is left out between lss and lfs.
constexpr Differing kDiffering[] = {
    {kPlain | k66, 0x00, 0x00, 0xC0, kWidths, "??? Word ptr DS:[eax]", "???", kUndefinedMember},
    {kPlain | k66, 0x01, 0x01, 0x20, kWidths, "??? Word ptr DS:[eax]", "???", kUndefinedMember},
    {kPlain | k66, 0xAE, 0xAE, 0x10, kWidths, "??? Dword ptr DS:[eax]", "???", kUndefinedMember},
    {kPlain | k66, 0xAE, 0xAE, 0xE0, kName | kWidths, "??? Dword ptr DS:[eax]", "lfence",
     "the fences are the register forms E8, F0 and F8 of the group's undefined members; with "
     "memory the "
     "member keeps its operand after \"???\""},
    {kPlain | k66, 0x01, 0x01, 0x0F, kWidths, "sgdt Fword ptr DS:[eax]", "sgdt eax",
     "sgdt, sidt, lgdt and lidt address a 6-byte table pointer; the register form, which the "
     "processor "
     "rejects, names a 32-bit register"},
    {kPlain | k66, 0x0D, 0x0D, 0x03, kName | kWidths, "prefetcht Qword ptr DS:[eax]",
     "prefetch eax",
     "each form has its own names for the two prefetches (\"prefetcht\"/\"prefetchtW\" against "
     "\"prefetch\"/\"prefetchw\"); memory is the line fetched, the register one of the operand "
     "size"},
    {kPlain | k66, 0x12, 0x12, kAllRegs, kName | kWidths, "movlps xmm0,Qword ptr DS:[eax]",
     "movhlps xmm0, xmm0",
     "two instructions share the byte: movlps loads 64 bits from memory, movhlps copies the high "
     "half of a "
     "register into the low half of another"},
    {kPlain | k66, 0x16, 0x16, kAllRegs, kName | kWidths, "movhps xmm0,Qword ptr DS:[eax]",
     "movhlhps xmm0, xmm0",
     "two instructions share the byte: movhps loads 64 bits from memory, the register form "
     "(\"movhlhps\") "
     "copies the low half of a register into the high half of another"},
    {kPlain | k66, 0x13, 0x13, kAllRegs, kWidths, "movlps Qword ptr DS:[eax],xmm0",
     "movlps xmm0, xmm0", kWholeXmm},
    {kPlain | k66, 0x17, 0x17, kAllRegs, kWidths, "movhps Qword ptr DS:[eax],xmm0",
     "movhps xmm0, xmm0", kWholeXmm},
    {kPlain | k66, 0x18, 0x18, kAllRegs, kWidths, "prefetchnta,Qword ptr DS:[eax]",
     "prefetchnta, eax",
     "a prefetch hint names the memory line it fetches; the register form names its rm register at "
     "the "
     "operand size"},
    {kPlain | k66, 0x20, 0x20, kAllRegs, kName | kWidths, "???", "mov eax,cr0", kRegisterOnly},
    {kPlain | k66, 0x21, 0x21, kAllRegs, kName | kWidths, "???", "mov eax,dr0", kRegisterOnly},
    {kPlain | k66, 0x22, 0x22, kAllRegs, kName | kWidths, "???", "mov cr0,eax", kRegisterOnly},
    {kPlain | k66, 0x23, 0x23, kAllRegs, kName | kWidths, "???", "mov dr0,eax", kRegisterOnly},
    {kPlain | k66, 0x2E, 0x2E, kAllRegs, kWidths, "ucomiss xmm0,Dword ptr DS:[eax]",
     "ucomiss xmm0, xmm0", kScalarCompare},
    {kPlain | k66, 0x2F, 0x2F, kAllRegs, kWidths, "comiss xmm0,Dword ptr DS:[eax]",
     "comiss xmm0, xmm0", kScalarCompare},
    {kPlain | k66, 0x50, 0x50, kAllRegs, kName | kWidths, "???", "movmskps eax,xmm0",
     kRegisterOnly},
    {kPlain | k66, 0x71, 0x71, 0x54, kName | kWidths, "???", "psrlw mm0,09", kRegisterOnly},
    {kPlain | k66, 0x72, 0x72, 0x54, kName | kWidths, "???", "psrld mm0,09", kRegisterOnly},
    {kPlain | k66, 0xBA, 0xBA, 0xF0, kName | kWidths, "???", "bt eax,09",
     "the bit tests with an immediate are decoded in their register form only; with a memory ModRM "
     "the two "
     "bytes are a \"???\" entry"},
    {kPlain | k66, 0xAE, 0xAE, 0x03, kWidths, "fxsave (512)Byte ptr DS:[eax]", "fxsave eax",
     "fxsave and fxrstor address a 512-byte area; the register form names its rm register"},
    {k66, 0xAE, 0xAE, 0x0C, kWidths, "ldmxcsr Dword ptr DS:[eax]", "ldmxcsr ax",
     "ldmxcsr and stmxcsr move 32 bits whatever the prefix; the register form names its rm "
     "register at the "
     "operand size"},
    {kPlain | k66, 0xB2, 0xB2, kAllRegs, kWidths, "lss eax,Fword ptr DS:[eax]", "lss eax,eax",
     kFarPointer},
    {kPlain | k66, 0xB4, 0xB5, kAllRegs, kWidths, "lfs eax,Fword ptr DS:[eax]", "lfs eax,eax",
     kFarPointer},
    {k66, 0xB6, 0xB7, kAllRegs, kWidths, "movzx eax,Byte ptr DS:[eax]", "movzx ax,al",
     kFullDestination},
    {k66, 0xBE, 0xBF, kAllRegs, kWidths, "movsx eax,Byte ptr DS:[eax]", "movsx ax,al",
     kFullDestination},
    {k66, 0xC5, 0xC5, kAllRegs, kWidths, "pextrw eax,Qword ptr DS:[eax],09", "pextrw ax,mm0,09",
     kFullDestination},
    {k66, 0xD7, 0xD7, kAllRegs, kWidths, "pmovmskb eax,Qword ptr DS:[eax]", "pmovmskb ax,mm0",
     kFullDestination},
    {k66, 0xBC, 0xBD, kAllRegs, kWidths, "bsf ax,Word ptr DS:[eax]", "bsf ax,eax",
     "the register form of bsf and bsr names a 32-bit source whatever the operand size; the memory "
     "keyword "
     "follows it"},
    {kPlain | k66, 0xC7, 0xC7, 0x02, kName | kWidths, "cmpxchg8b Qword ptr DS:[eax]", "???",
     "cmpxchg8b exists only with memory; its register form is a two-byte \"???\" entry"},
    {kPlain | k66, 0xE7, 0xE7, kAllRegs, kWidths, "movntq Qword ptr DS:[eax],mm0", "movntq eax,mm0",
     "movntq stores 64 bits to memory; its register form names a general register as the "
     "destination"},
    {kF3, 0x10, 0x11, kAllRegs, kWidths, "movss xmm0,Dword ptr DS:[eax]", "movss xmm0, xmm0",
     kWholeXmm},
    {kF3, 0x2C, 0x2D, kAllRegs, kWidths, "cvttss2si eax,Dword ptr DS:[eax]", "cvttss2si eax, xmm0",
     kWholeXmm},
    {kF3, 0x51, 0x53, kAllRegs, kWidths, "sqrtss xmm0,Dword ptr DS:[eax]", "sqrtss xmm0,xmm0",
     kWholeXmm},
    {kF3, 0x58, 0x59, kAllRegs, kWidths, "addss xmm0,Dword ptr DS:[eax]", "addss xmm0,xmm0",
     kWholeXmm},
    {kF3, 0x5C, 0x5F, kAllRegs, kWidths, "subss xmm0,Dword ptr DS:[eax]", "subss xmm0,xmm0",
     kWholeXmm},
    {kF3, 0xC2, 0xC2, kAllRegs, kWidths, "cmpss xmm0,Dword ptr DS:[eax],09", "cmpss xmm0,xmm0,09",
     kWholeXmm},
};

// Scans the whole table instead of stopping at the first hit, so that overlapping rows are
// reported. Null means that the two forms must agree completely.
const Differing* differing_row(unsigned prefix_bit, int b2, int reg) {
    const Differing* found = nullptr;
    for (const Differing& d : kDiffering)
        if ((d.prefixes & prefix_bit) && b2 >= d.first && b2 <= d.last && ((d.regs >> reg) & 1)) {
            // A non-fatal check is required here, since the fatal ASSERT macros cannot be used in
            // a function that returns a value. After an overlap the later row is the one returned.
            EXPECT_EQ(found, nullptr) << "two rows for " << std::hex << b2 << " /" << reg;
            found = &d;
        }
    return found;
}

// Second bytes without a ModRM byte (complete instructions, near jumps) have
// one form only.
bool has_modrm_forms(int b2) {
    // Scratch space for the decoder's output; only the returned kind is used.
    char text[50];
    const TwoByteKind kind = decode_0f_simple(static_cast<uint8_t>(b2), false, text);
    return kind != TwoByteKind::Complete && kind != TwoByteKind::NearJump;
}

TEST(TwoByteForms, MemoryAndRegisterFormsAgreeExceptWhereARowSaysWhy) {
    int compared = 0;
    for (unsigned p = 0; p < std::size(kPrefixes); ++p) {
        for (int b2 = 0; b2 < 256; ++b2) {
            if (!has_modrm_forms(b2)) continue;
            for (int reg = 0; reg < 8; ++reg) {
                const Forms f = forms_of(kPrefixes[p], b2, reg);
                // Both comparisons are always made, so one failure shows the full set of
                // differences. Under F3 a second byte without a scalar form yields an empty text
                // on both sides and counts as agreement.
                const unsigned differs = (mnemonic_of(f.memory) != mnemonic_of(f.reg) ? kName : 0) |
                                         (widths_of(f.memory) != widths_of(f.reg) ? kWidths : 0);
                const Differing* row = differing_row(1u << p, b2, reg);
                SCOPED_TRACE(testing::Message()
                             << kPrefixes[p] << " 0F " << std::hex << b2 << " /" << reg << ": \""
                             << f.memory << "\" against \"" << f.reg << "\"");
                // Equality works in both directions: a difference without a row fails against 0,
                // and a row whose forms have come to agree fails against its own flags.
                EXPECT_EQ(differs, row ? row->differs : 0u)
                    << (row ? row->reason : "no row says why the forms differ") << " (widths "
                    << widths_of(f.memory) << " against " << widths_of(f.reg) << ")";
                ++compared;
            }
        }
    }
    // Guards against a filter that skips nearly everything and passes for lack of work. Each
    // second byte adds 24 comparisons, so more than 3600 means at least 151 second bytes were
    // walked.
    EXPECT_GT(compared, 3 * 8 * 150);
}

// Checks the sample texts character for character, blanks included, which the comparison of widths
// ignores. Only the first combination of a row is rendered; the other test covers the rest by its
// flags.
TEST(TwoByteForms, EachDifferingRowShowsBothTexts) {
    for (const Differing& d : kDiffering) {
        // Finds the lowest prefix bit: kPlain | k66 gives index 0, k66 alone 1 and kF3 2.
        unsigned p = 0;
        while (!((d.prefixes >> p) & 1)) ++p;
        // The lowest reg field of the row, so 0x54 gives 2 and the register form of 0F 71 is
        // decoded from ModRM D0.
        int reg = 0;
        while (!((d.regs >> reg) & 1)) ++reg;
        const Forms f = forms_of(kPrefixes[p], d.first, reg);
        // The cast to int is needed because a uint8_t would be streamed as a character, not as a
        // hex number.
        EXPECT_EQ(f.memory, d.memory)
            << kPrefixes[p] << " 0F " << std::hex << int(d.first) << " /" << reg;
        EXPECT_EQ(f.reg, d.reg) << kPrefixes[p] << " 0F " << std::hex << int(d.first) << " /"
                                << reg;
        EXPECT_NE(std::strlen(d.reason), 0u);
    }
}

}  // namespace
}  // namespace korvane
