#include "disasm/x86_format.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "disasm/instruction.h"
#include "disasm/isa/x86_table.h"
#include "disasm/text_out.h"
#include "disasm/x86_decode.h"
#include "platform/hex_digits.h"

namespace korvane {

namespace {

// A register's name padded to eight bytes, so that it is copied with one
// fixed-size store, and its length.
struct RegName {
    char s[8];
    uint8_t n;
};

// Every register name by class and number, built once at compile time.
struct RegNames {
    RegName name[static_cast<int>(RegClass::Rip) + 1][32] = {};
    static constexpr void set(RegName& r, const char* s) {
        uint8_t n = 0;
        while (s[n]) {
            r.s[n] = s[n];
            ++n;
        }
        r.n = n;
    }
    static constexpr void numbered(RegName& r, const char* prefix, int v, const char* suffix) {
        uint8_t n = 0;
        for (; *prefix; ++prefix) r.s[n++] = *prefix;
        if (v >= 10) r.s[n++] = static_cast<char>('0' + v / 10);
        r.s[n++] = static_cast<char>('0' + v % 10);
        for (; *suffix; ++suffix) r.s[n++] = *suffix;
        r.n = n;
    }
    constexpr RegNames() {
        constexpr const char* kGpr8[8] = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
        constexpr const char* kGpr8Rex[16] = {"al",   "cl",   "dl",   "bl",  "spl",  "bpl",
                                              "sil",  "dil",  "r8b",  "r9b", "r10b", "r11b",
                                              "r12b", "r13b", "r14b", "r15b"};
        constexpr const char* kGpr16[16] = {"ax",   "cx",   "dx",   "bx",  "sp",   "bp",
                                            "si",   "di",   "r8w",  "r9w", "r10w", "r11w",
                                            "r12w", "r13w", "r14w", "r15w"};
        constexpr const char* kGpr32[16] = {"eax",  "ecx",  "edx",  "ebx", "esp",  "ebp",
                                            "esi",  "edi",  "r8d",  "r9d", "r10d", "r11d",
                                            "r12d", "r13d", "r14d", "r15d"};
        constexpr const char* kGpr64[16] = {"rax", "rcx", "rdx", "rbx", "rsp", "rbp", "rsi", "rdi",
                                            "r8",  "r9",  "r10", "r11", "r12", "r13", "r14", "r15"};
        constexpr const char* kSegments[8] = {"ES", "CS", "SS", "DS", "FS", "GS", "SEG?", "SEG?"};
        for (auto& row : name)
            for (RegName& r : row) set(r, "?");
        for (int i = 0; i < 32; ++i) {
            set(name[int(RegClass::Gpr8)][i], kGpr8[i & 7]);
            set(name[int(RegClass::Gpr8Rex)][i], kGpr8Rex[i & 15]);
            set(name[int(RegClass::Gpr16)][i], kGpr16[i & 15]);
            set(name[int(RegClass::Gpr32)][i], kGpr32[i & 15]);
            set(name[int(RegClass::Gpr64)][i], kGpr64[i & 15]);
            set(name[int(RegClass::Segment)][i], kSegments[i & 7]);
            numbered(name[int(RegClass::Control)][i], "cr", i, "");
            numbered(name[int(RegClass::Debug)][i], "dr", i, "");
            numbered(name[int(RegClass::Mmx)][i], "mm", i & 7, "");
            numbered(name[int(RegClass::Xmm)][i], "xmm", i, "");
            numbered(name[int(RegClass::Ymm)][i], "ymm", i, "");
            numbered(name[int(RegClass::Zmm)][i], "zmm", i, "");
            numbered(name[int(RegClass::Mask)][i], "k", i & 7, "");
            numbered(name[int(RegClass::X87)][i], "st(", i & 7, ")");
            numbered(name[int(RegClass::Tmm)][i], "tmm", i & 7, "");
        }
    }
};
alignas(64) constexpr RegNames kRegNames;

// Segment prefixes of memory operands, "DS:[" and the like, by segment 0-7.
constexpr RegName kSegmentOpen[8] = {{"ES:[", 4}, {"CS:[", 4}, {"SS:[", 4},   {"DS:[", 4},
                                     {"FS:[", 4}, {"GS:[", 4}, {"SEG?:[", 6}, {"SEG?:[", 6}};

// Every mnemonic's name padded to sixteen bytes (one fixed-size copy) and
// its length; the few longer names are copied from the table's own text.
struct MnemonicNames {
    char s[isa::kMnemonicCount][16] = {};
    uint8_t n[isa::kMnemonicCount] = {};
    constexpr MnemonicNames() {
        for (int i = 0; i < isa::kMnemonicCount; ++i) {
            const char* name = isa::kMnemonicNames[i];
            uint8_t k = 0;
            while (name[k]) {
                if (k < 16) s[i][k] = name[k];
                ++k;
            }
            n[i] = k;
        }
    }
};
alignas(64) constexpr MnemonicNames kMnemonics;

constexpr const char* kBases16[8] = {"BX+SI", "BX+DI", "BP+SI", "BP+DI", "SI", "DI", "BP", "BX"};

using text_out::hex8_word;

// The text writer. The checked form stops at `end`, cutting the text; the
// unchecked form is used only on a buffer that holds any instruction's text
// with room to spare (kRoomyCapacity), so it stores fixed-size chunks
// without a test per character.
template <bool kChecked>
struct Out {
    char* p;
    char* end;  // one before the buffer's last byte (room for the NUL)
    void put(const char* s) {
        if constexpr (kChecked) {
            while (*s && p < end) *p++ = *s++;
        } else {
            while (*s) *p++ = *s++;
        }
    }
    void ch(char c) {
        if (!kChecked || p < end) *p++ = c;
    }
    // A padded name: one eight-byte store when there is room for it.
    void name(const RegName& r) {
        if (!kChecked || end - p >= 8) {
            std::memcpy(p, r.s, 8);
            p += r.n;
            return;
        }
        for (uint8_t i = 0; i < r.n && p < end; ++i) *p++ = r.s[i];
    }
    void hex(uint64_t v, int digits) {
        if (!kChecked || (end - p >= 16 && (digits & 1) == 0)) {
            if (digits == 8 || digits == 16) {
                if (digits == 16) {
                    const uint64_t high = hex8_word(static_cast<uint32_t>(v >> 32));
                    std::memcpy(p, &high, 8);
                    p += 8;
                }
                const uint64_t low = hex8_word(static_cast<uint32_t>(v));
                std::memcpy(p, &low, 8);
                p += 8;
                return;
            }
            // Two digits per copy from the pair table.
            for (int i = digits - 2; i >= 0; i -= 2) {
                std::memcpy(p, text_out::kHexPairs.pair[(v >> (4 * i)) & 0xFF], 2);
                p += 2;
            }
            return;
        }
        for (int i = digits - 1; i >= 0; --i) ch(kHexDigits[(v >> (4 * i)) & 0xF]);
    }
    // Decimal, most significant digit first (no local array: the writers
    // stay free of a stack check).
    void num(unsigned v) {
        static constexpr unsigned kPowers[10] = {1,      10,      100,      1000,      10000,
                                                 100000, 1000000, 10000000, 100000000, 1000000000};
        int top = 0;
        while (top < 9 && v >= kPowers[top + 1]) ++top;
        for (int i = top; i >= 0; --i) ch(static_cast<char>('0' + v / kPowers[i] % 10));
    }
};

int hex_digits_for(uint64_t v) {
    return v > 0xFFFFFFFFull ? 16 : 8;
}

template <typename Writer>
void put_register(Writer& o, RegClass c, int n) {
    o.name(kRegNames.name[static_cast<int>(c)][n & 31]);
}

// "Dword ptr " and the like by operand size in bytes, padded to sixteen; an
// empty entry for the sizes shown as "(n)Byte ptr ".
struct SizeKeyword {
    char s[16];
    uint8_t n;
};
struct SizeKeywords {
    SizeKeyword by_size[65] = {};
    static constexpr void set(SizeKeyword& k, const char* text) {
        uint8_t n = 0;
        for (; text[n]; ++n) k.s[n] = text[n];
        k.n = n;
    }
    constexpr SizeKeywords() {
        set(by_size[1], "Byte ptr ");
        set(by_size[2], "Word ptr ");
        set(by_size[4], "Dword ptr ");
        set(by_size[6], "Fword ptr ");
        set(by_size[8], "Qword ptr ");
        set(by_size[10], "TByte ptr ");
        set(by_size[16], "DQword ptr ");
        set(by_size[32], "QQword ptr ");
        set(by_size[64], "DQQword ptr ");
    }
};
alignas(64) constexpr SizeKeywords kSizeKeywords;

template <bool kChecked>
void put_memory(Out<kChecked>& o, const X86Instruction& in, const DecodedOperand& op) {
    const MemoryRef& m = op.mem;
    if (op.size) {
        const SizeKeyword* kw = op.size <= 64 ? &kSizeKeywords.by_size[op.size] : nullptr;
        if (kw && kw->n && (!kChecked || o.end - o.p >= 16)) {
            std::memcpy(o.p, kw->s, 16);
            o.p += kw->n;
        } else if (kw && kw->n) {
            o.put(kw->s);
        } else {
            o.ch('(');
            o.num(op.size);
            o.put(")Byte ptr ");
        }
    }
    o.name(kSegmentOpen[m.segment & 7]);
    if (m.base_class == RegClass::Rip) {
        // RIP-relative: the address it designates.
        const uint64_t t = static_cast<uint64_t>(m.disp);
        o.hex(t, hex_digits_for(t));
        o.ch(']');
        return;
    }
    bool any = false;
    if (m.bp_pair16) {
        if (m.base >= 0) {
            // The rm value is recovered from the base/index pair.
            int rm = 0;
            for (int i = 0; i < 8; ++i) {
                static constexpr int8_t kBase[8] = {3, 3, 5, 5, 6, 7, 5, 3};
                static constexpr int8_t kIndex[8] = {6, 7, 6, 7, -1, -1, -1, -1};
                if (kBase[i] == m.base && kIndex[i] == m.index) rm = i;
            }
            o.put(kBases16[rm]);
            any = true;
        }
    } else {
        if (m.index >= 0) {
            put_register(o, m.index_class, m.index);
            if (m.scale > 1) {
                o.ch('*');
                o.num(m.scale);
            }
            o.ch('+');
        }
        if (m.base >= 0) {
            put_register(o, m.base_class, m.base);
            any = true;
        }
    }
    if (m.disp_size == 0 && !any && m.index < 0) o.put("00");
    if (m.disp_size) {
        const int digits = m.disp_size == 2 ? 4 : m.disp_size == 1 ? 2 : 8;
        if (!any) {
            uint64_t v = static_cast<uint64_t>(m.disp);
            if (m.disp_size == 4) v &= 0xFFFFFFFF;
            if (m.disp_size == 2) v &= 0xFFFF;
            if (in.address_size == 64 && m.disp < 0) {
                o.hex(static_cast<uint64_t>(m.disp), 16);
            } else {
                o.hex(v, digits);
            }
        } else if (m.disp_size == 1) {
            const int64_t d = m.disp;
            o.ch(d < 0 ? '-' : '+');
            const uint64_t mag = static_cast<uint64_t>(d < 0 ? -d : d);
            o.hex(mag, mag > 0xFF ? (mag > 0xFFFF ? 8 : 4) : 2);
        } else {
            o.ch('+');
            o.hex(static_cast<uint64_t>(m.disp) & (m.disp_size == 2 ? 0xFFFF : 0xFFFFFFFF), digits);
        }
    }
    o.ch(']');
    if (in.encoding == 2 && in.evex_b) {
        // Broadcast: one element repeated across the vector.
        const unsigned element = op.size;
        if (element) {
            o.put("{1to");
            o.num((16u << in.vector_length) / element);
            o.ch('}');
        }
    }
}

bool is_string_op(const char* name) {
    static constexpr const char* kNames[] = {"movs", "cmps", "stos", "lods", "scas", "ins", "outs"};
    for (const char* n : kNames)
        if (std::strncmp(name, n, std::strlen(n)) == 0 && std::strlen(name) == std::strlen(n) + 1)
            return true;
    return false;
}

// Whether any row shows more than one memory operand (only hidden string
// operands come in pairs): the bound on the text below counts one.
constexpr bool one_memory_operand_per_row() {
    for (const isa::IsaRow& row : isa::kIsaRows) {
        int memory = 0;
        for (int i = 0; i < row.operand_count; ++i) {
            switch (row.operands[i].loc) {
            case isa::kE:
            case isa::kM:
            case isa::kR:
            case isa::kQ:
            case isa::kN:
            case isa::kW:
            case isa::kU:
            case isa::kKE:
            case isa::kKR:
            case isa::kO: ++memory; break;
            default: break;
            }
        }
        if (memory > 1) return false;
    }
    return true;
}
static_assert(one_memory_operand_per_row());

constexpr size_t longest_mnemonic() {
    size_t longest = 0;
    for (const char* name : isa::kMnemonicNames) {
        size_t n = 0;
        while (name[n]) ++n;
        if (n > longest) longest = n;
    }
    return longest;
}

// The longest text any record can give: "lock rep repne ", the mnemonic, one
// memory operand ("(65535)Byte ptr SEG?:[zmm31*8+r15d-FFFFFFFF]{1to128}",
// with its comma), three more operands of at most a comma and 21 characters
// (a far pointer), "{k7}{z}", ",{rz-sae}", the NUL, and the 16 bytes a chunk
// copy may store past the text's end.
constexpr size_t kTextBound = 15 + longest_mnemonic() + 62 + 3 * 22 + 7 + 9 + 1 + 16;
// Buffers at least this large take the unchecked writer.
constexpr size_t kRoomyCapacity = 256;
static_assert(kTextBound <= kRoomyCapacity);

template <bool kChecked>
size_t format_with(const X86Instruction& in, char* buffer, size_t capacity) {
    Out<kChecked> o{buffer, buffer + capacity - 1};
    if (!in.valid) {
        o.put("???");
        *o.p = '\0';
        return static_cast<size_t>(o.p - buffer);
    }
    if (in.lock) o.put("lock ");
    const auto string_opcode = [&] {
        return (in.opcode >= 0xA4 && in.opcode <= 0xAF && in.opcode != 0xA8 && in.opcode != 0xA9) ||
               (in.opcode >= 0x6C && in.opcode <= 0x6F);
    };
    if ((in.rep || in.repne) && in.map == 0 && in.encoding == 0 && string_opcode() &&
        is_string_op(x86_mnemonic_name(in.mnemonic))) {
        const char* name = x86_mnemonic_name(in.mnemonic);
        const bool compares = name[0] == 'c' || (name[0] == 's' && name[1] == 'c');
        if (in.rep) o.put(compares ? "repe " : "rep ");
        if (in.repne) o.put("repne ");
    }
    if (in.mnemonic < isa::kMnemonicCount && kMnemonics.n[in.mnemonic] <= 16 &&
        (!kChecked || o.end - o.p >= 16)) [[likely]] {
        std::memcpy(o.p, kMnemonics.s[in.mnemonic], 16);
        o.p += kMnemonics.n[in.mnemonic];
    } else {
        o.put(x86_mnemonic_name(in.mnemonic));
    }
    char separator = ' ';
    bool mask_pending = in.encoding == 2 && in.opmask;  // {k1}{z} after the first operand
    for (int i = 0; i < in.operand_count; ++i) {
        const DecodedOperand& op = in.operands[i];
        if (op.hidden) continue;
        o.ch(separator);
        separator = ',';
        switch (op.kind) {
        case OperandKind::Register:
            if (op.size == 0xFFFF && op.reg_class == RegClass::X87)
                o.put("st");
            else
                put_register(o, op.reg_class, op.reg);
            break;
        case OperandKind::Memory: put_memory(o, in, op); break;
        case OperandKind::Immediate:
            if (op.size == 0) {
                o.ch('1');
            } else if (op.sign_extended) {
                const int64_t v = static_cast<int64_t>(op.imm);
                if (v < 0) o.ch('-');
                o.hex(static_cast<uint64_t>(v < 0 ? -v : v), 2);
            } else {
                o.hex(op.imm, op.size * 2);
            }
            break;
        case OperandKind::Relative: o.hex(op.imm, hex_digits_for(op.imm)); break;
        case OperandKind::FarPointer:
            o.hex(op.selector, 4);
            o.ch(':');
            o.hex(op.imm, op.size * 2);
            break;
        default: break;
        }
        if (mask_pending) {
            mask_pending = false;
            o.put("{k");
            o.num(in.opmask);
            o.ch('}');
            if (in.zeroing) o.put("{z}");
        }
    }
    if (in.encoding == 2 && in.evex_b && in.has_modrm && (in.modrm >> 6) == 3) {
        const uint16_t flags = isa::kIsaRows[in.row].flags;
        // EVEX.b on a register form: suppress-all-exceptions for the rows that
        // say so, embedded rounding otherwise.
        if (flags & isa::kSae) {
            o.put(",{sae}");
            *o.p = '\0';
            return static_cast<size_t>(o.p - buffer);
        }
        static constexpr const char* kRounding[4] = {"{rn-sae}", "{rd-sae}", "{ru-sae}",
                                                     "{rz-sae}"};
        o.ch(',');
        o.put(kRounding[in.rounding & 3]);
    }
    *o.p = '\0';
    return static_cast<size_t>(o.p - buffer);
}

// The checked writer for small buffers, out of line: its writer escapes into
// calls, which would otherwise put a stack check on the common path too.
[[gnu::noinline]] size_t format_checked(const X86Instruction& in, char* buffer, size_t capacity) {
    return format_with<true>(in, buffer, capacity);
}

}  // namespace

size_t format_x86(const X86Instruction& in, char* buffer, size_t capacity) {
    if (capacity == 0) return 0;
    if (capacity >= kRoomyCapacity) return format_with<false>(in, buffer, capacity);
    return format_checked(in, buffer, capacity);
}

}  // namespace korvane

namespace korvane {

namespace {

constexpr const char* kSegmentNames[8] = {"ES", "CS", "SS", "DS", "FS", "GS", "SEG?", "SEG?"};

[[gnu::always_inline]] inline void put_listing_register(TextCursor& t, const X86Instruction& x,
                                                        const DecodedOperand& op,
                                                        const isa::OperandForm& form,
                                                        const isa::ListingRow& l) {
    if (form.loc == isa::kSt0) {
        t.put("st");
        return;
    }
    RegClass c = op.reg_class;
    if (c == RegClass::Gpr16 || c == RegClass::Gpr32) {
        if (l.flags & isa::kRegsWord) c = RegClass::Gpr16;
        if (l.flags & isa::kRegsOpsize)
            c = x.operand_size == 16 ? RegClass::Gpr16 : RegClass::Gpr32;
    }
    const RegName& r = kRegNames.name[static_cast<int>(c)][op.reg & 31];
    t.put_padded(r.s, r.n, sizeof r.s);
}

void put_size_keyword(TextCursor& t, unsigned size) {
    const SizeKeyword& k = kSizeKeywords.by_size[size <= 64 ? size : 0];
    t.put(k.s);
}

// A memory operand without ModRM: the direct offset of mov (A0-A3) or a
// string operand ("Dword ptr ES:[edi]").
void put_listing_memory(TextCursor& t, const X86Instruction& x, const DecodedOperand& op,
                        int segment) {
    put_size_keyword(t, op.size);
    t.put(kSegmentNames[segment & 7]).put(":[");
    if (op.mem.base >= 0) {
        const RegName& r = kRegNames.name[static_cast<int>(op.mem.base_class)][op.mem.base & 31];
        for (uint8_t i = 0; i < r.n; ++i) t.put_char(r.s[i]);
    } else if (op.mem.disp_size == 2) {
        t.put_hex4(static_cast<uint32_t>(op.mem.disp));
    } else {
        t.put_hex8(static_cast<uint32_t>(op.mem.disp));
    }
    t.put_char(']');
    (void)x;
}

// Inline at both uses: out of line it was a call per operand of every entry
// without a memory operand.
[[gnu::always_inline]] inline void put_listing_operand(TextCursor& t, const X86Instruction& x,
                                                       const DecodedOperand& op,
                                                       const isa::OperandForm& form,
                                                       const isa::ListingRow& l, uint32_t next,
                                                       const uint8_t* imm) {
    switch (op.kind) {
    case OperandKind::Register: put_listing_register(t, x, op, form, l); break;
    case OperandKind::Memory: put_listing_memory(t, x, op, op.mem.segment); break;
    case OperandKind::Immediate:
        if (op.size == 0)
            t.put_char('1');
        else if (op.sign_extended || (op.size == 1 && (l.flags & isa::kSigned)))
            t.put_signed8(static_cast<uint8_t>(op.imm), "");
        else if (op.size == 1)
            t.put_hex2(static_cast<uint32_t>(op.imm));
        else if (op.size == 2)
            t.put_hex(static_cast<uint32_t>(op.imm),
                      (l.flags & isa::kLeadZero) && op.imm >= 0xA000 ? 5 : 4);
        else
            t.put_hex8(static_cast<uint32_t>(op.imm));
        break;
    case OperandKind::Relative:
        // A short jump's target keeps 32 bits under 66, as the listing always showed it.
        if (op.size == 1)
            t.put_hex8(next +
                       static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*imm))));
        else
            t.put_hex8(static_cast<uint32_t>(op.imm));
        break;
    case OperandKind::FarPointer:
        t.put_hex4(op.selector).put_char(':').put_hex8(static_cast<uint32_t>(op.imm));
        break;
    default: break;
    }
}

// The bytes an operand takes after the ModRM and displacement (immediates,
// targets, pointers, direct offsets), 0 for the others.
inline int trailing_bytes(const DecodedOperand& op, const isa::OperandForm& form) {
    switch (op.kind) {
    case OperandKind::Immediate:
    case OperandKind::Relative: return op.size;
    case OperandKind::FarPointer: return op.size + 2;
    case OperandKind::Memory: return form.loc == isa::kO ? op.mem.disp_size : 0;
    default: return 0;
    }
}

// The one-byte map's memory forms (ModRM mod 0-2). Their text and hex follow
// the addressing form: "h" after an 8-bit displacement and after the 32-bit
// one of a SIB form with a base (32-bit addressing); in the hex a blank after the opcode of the
// SIB forms with a 32-bit displacement (the absolute one included) and before
// every 32-bit displacement that follows a ModRM or SIB byte.
struct ListingAddress {
    bool sib;        // a SIB byte follows the ModRM byte
    bool absolute;   // no base register
    uint8_t disp;    // displacement bytes
    uint8_t length;  // ModRM, SIB and displacement bytes
};

ListingAddress listing_address(uint8_t modrm, uint8_t sib, bool address16) {
    const int mod = modrm >> 6, rm = modrm & 7;
    ListingAddress a{};
    if (address16) {
        a.absolute = mod == 0 && rm == 6;
        a.disp = a.absolute ? 2 : mod == 1 ? 1 : mod == 2 ? 2 : 0;
    } else {
        a.sib = rm == 4;
        a.absolute = mod == 0 && (a.sib ? (sib & 7) == 5 : rm == 5);
        a.disp = a.absolute ? 4 : mod == 1 ? 1 : mod == 2 ? 4 : 0;
    }
    a.length = static_cast<uint8_t>(1 + a.sib + a.disp);
    return a;
}

inline uint32_t little_endian(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Padded for one fixed-size copy each, like the register names.
constexpr RegName kScales[4] = {{"+", 1}, {"*2+", 3}, {"*4+", 3}, {"*8+", 3}};

// Each memory listing entry's keywords with " ptr " ("Dword ptr "), padded to
// sixteen bytes for one fixed-size copy: [entry][0] without 66, [1] with it.
struct MemoryKeywords {
    SizeKeyword kw[std::size(isa::kMemoryListingRows)][2] = {};
    static constexpr void set(SizeKeyword& k, const char* keyword) {
        uint8_t n = 0;
        for (; keyword[n]; ++n) k.s[n] = keyword[n];
        for (const char* p = " ptr "; *p; ++p) k.s[n++] = *p;
        k.n = n;
    }
    constexpr MemoryKeywords() {
        for (size_t i = 0; i < std::size(isa::kMemoryListingRows); ++i) {
            set(kw[i][0], isa::kMemoryListingRows[i].keyword32);
            set(kw[i][1], isa::kMemoryListingRows[i].keyword16);
        }
    }
};
alignas(64) constexpr MemoryKeywords kMemoryKeywords;

inline void put_name(TextCursor& t, const RegName& r) {
    t.put_padded(r.s, r.n, sizeof r.s);
}

// "<keyword> ptr <segment>:[<index*scale+><base><displacement>]".
// `body` holds the ModRM byte at body[1]; `h` puts the one-byte map's "h"s.
void put_listing_modrm_memory(TextCursor& t, const X86Instruction& x, const uint8_t* body,
                              const ListingAddress& a, const SizeKeyword& keyword, bool h) {
    const uint8_t modrm = body[1], sib = body[2];
    const bool address16 = x.address_size == 16;
    const uint8_t* disp = body + 2 + a.sib;
    const RegName* base = nullptr;
    const char* base16 = nullptr;
    bool stack = false;  // a BP, EBP or ESP base: SS by default
    if (!a.absolute) {
        if (address16) {
            base16 = kBases16[modrm & 7];
            stack = (modrm & 7) == 2 || (modrm & 7) == 3 || (modrm & 7) == 6;
        } else {
            const int b = a.sib ? (sib & 7) : (modrm & 7);
            base = &kRegNames.name[static_cast<int>(RegClass::Gpr32)][b];
            stack = b == 4 || b == 5;
        }
    }
    const int segment = x.segment >= 0 ? x.segment : stack ? 2 : 3;
    t.put_padded(keyword.s, keyword.n, sizeof keyword.s);
    put_name(t, kSegmentOpen[segment]);
    if (a.sib && ((sib >> 3) & 7) != 4) {
        put_name(t, kRegNames.name[static_cast<int>(RegClass::Gpr32)][(sib >> 3) & 7]);
        put_name(t, kScales[sib >> 6]);
    }
    if (base) put_name(t, *base);
    if (base16) t.put(base16);
    if (a.disp == 1) {
        // The sign written as one character: put_signed8's "+" is a string copy.
        if (disp[0] & 0x80)
            t.put_char('-').put_hex2(0x100u - disp[0]);
        else
            t.put_char('+').put_hex2(disp[0]);
    } else if (a.disp) {
        if (!a.absolute) t.put_char('+');
        if (a.disp == 4)
            t.put_hex8(little_endian(disp, 4));
        else
            t.put_hex4(little_endian(disp, 2));
    }
    if (h && !address16 && (a.disp == 1 || (a.sib && a.disp == 4 && !a.absolute))) t.put_char('h');
    t.put_char(']');
}

[[gnu::noinline]] uint8_t format_listing_memory(const X86Instruction& x, const uint8_t* body,
                                                uint8_t entry, const isa::ListingRow& l,
                                                DecodedInstruction& insn) {
    const isa::MemoryListingRow& m = isa::kMemoryListingRows[entry];
    const isa::IsaRow& row = isa::kIsaRows[x.row];
    const uint8_t size = static_cast<uint8_t>(x.length - x.prefix_bytes);
    // A 0F row: the opcode is two bytes, and body moves on to keep ModRM at body[1].
    const bool one_byte = !(m.flags & isa::kTwoByteLayout);
    const uint8_t* const opcode = body;
    if (!one_byte) ++body;
    const bool address16 = x.address_size == 16;
    const bool opsize = x.operand_size == 16;
    const ListingAddress a = listing_address(body[1], body[2], address16);
    const bool mod0_no_sib = (body[1] >> 6) == 0 && !a.sib;
    const SizeKeyword& keyword = kMemoryKeywords.kw[entry][opsize];
    const uint8_t* imm = body + 1 + a.length;
    int imm_bytes = 0;

    TextCursor text = TextCursor::append_to(insn.text);
    // Inline at both uses: out of line, every operand paid a call and the
    // captured state's reloads.
    auto put_operand = [&](int i) __attribute__((always_inline)) {
        const DecodedOperand& op = x.operands[i];
        switch (op.kind) {
        case OperandKind::Memory:
            put_listing_modrm_memory(text, x, body, a, keyword, one_byte);
            break;
        case OperandKind::Register:
            if ((m.flags & isa::kRegs32) && op.reg_class == RegClass::Gpr16)
                put_name(text, kRegNames.name[static_cast<int>(RegClass::Gpr32)][op.reg & 31]);
            else
                put_listing_register(text, x, op, row.operands[i], l);
            break;
        case OperandKind::Immediate:
            if (op.size == 0) {
                text.put_char('1');
                break;
            }
            imm_bytes = op.size;
            if (op.size == 1) {
                if (op.sign_extended || (m.flags & isa::kMemSigned))
                    text.put_signed8(imm[0], "");
                else
                    text.put_hex2(imm[0]);
                if (!address16 &&
                    ((m.flags & isa::kImmH) || ((m.flags & isa::kImmHNoSib) && !a.sib)))
                    text.put_char('h');
            } else if (op.size == 2) {
                text.put_hex4(little_endian(imm, 2));
            } else {
                text.put_hex8(little_endian(imm, 4));
            }
            break;
        default: break;
        }
    };
    if (m.text) {
        for (const char* c = m.text; *c; ++c) {
            if (c[0] == '{' && c[1] >= '0' && c[1] <= '3' && c[2] == '}') {
                if (c[1] - '0' < x.operand_count) put_operand(c[1] - '0');
                c += 2;
            } else {
                text.put_char(*c);
            }
        }
    } else {
        if (m.name)
            text.put(m.name);
        else if (x.mnemonic < isa::kMnemonicCount && kMnemonics.n[x.mnemonic] <= 16)
            text.put_padded(kMnemonics.s[x.mnemonic], kMnemonics.n[x.mnemonic], 16);
        else
            text.put(x86_mnemonic_name(x.mnemonic));
        for (int i = 0; i < x.operand_count; ++i) {
            if (i == 0) {
                text.put_char(' ');
            } else if ((i == 1 && (m.flags & isa::kFirstBlank)) ||
                       (x.operands[i].kind == OperandKind::Immediate && x.operands[i].size > 1 &&
                        (m.flags & isa::kCommaBlankMod0) && !opsize && mod0_no_sib &&
                        !a.absolute)) {
                text.put_char(',').put_char(' ');
            } else {
                text.put_char(',');
            }
            put_operand(i);
        }
    }
    text.finish();

    if (m.remark) [[unlikely]] {
        TextCursor remark = TextCursor::append_to(insn.remark);
        remark.put(m.remark);
        if ((m.flags & isa::kBang) && (a.sib || address16)) remark.put_char('!');
        remark.finish();
    }

    // At most four prefixes ("66:" each), two opcode bytes, ModRM, SIB, a
    // 4-byte displacement and immediate and three blanks: the pairs are stored
    // without a bound check each.
    static_assert(sizeof insn.opcode_hex >= 4 * 3 + 12 * 2 + 3 + 1);
    char* h = insn.opcode_hex + (insn.opcode_hex[0] ? std::strlen(insn.opcode_hex) : 0);
    const auto pairs = [&h](const uint8_t* bytes, int n) {
        for (int i = 0; i < n; ++i, h += 2) std::memcpy(h, text_out::kHexPairs.pair[bytes[i]], 2);
    };
    pairs(opcode, one_byte ? 1 : 2);
    if (one_byte && a.sib && a.disp == 4) *h++ = ' ';
    pairs(body + 1, 1 + a.sib);
    if (a.disp == 4 && !(a.absolute && !a.sib)) *h++ = ' ';
    pairs(body + 2 + a.sib, a.disp);
    if (imm_bytes) {
        if ((m.flags & isa::kImmBlank) || ((m.flags & isa::kImmBlankMod0) && mod0_no_sib))
            *h++ = ' ';
        pairs(imm, imm_bytes);
    }
    *h = '\0';
    return size;
}

}  // namespace

uint8_t format_listing(const X86Instruction& x, const uint8_t* body, uint32_t next, bool rep_f3,
                       DecodedInstruction& insn) {
    const isa::IsaRow& row = isa::kIsaRows[x.row];
    const isa::ListingRow& l = isa::kListingRows[isa::kListingIndex[x.row]];
    if (x.modrm < 0xC0 && x.has_modrm && x.map <= 1) {
        const uint8_t memory = isa::kMemoryListingIndex[x.row];
        if (memory) return format_listing_memory(x, body, memory, l, insn);
    }
    const uint8_t size = static_cast<uint8_t>(x.length - x.prefix_bytes);
    const uint8_t imm_start =
        x.immediate_at ? static_cast<uint8_t>(x.immediate_at - x.prefix_bytes) : size;

    // Text.
    if ((l.flags & isa::kRepText) && rep_f3) insn.text[0] = '\0';
    TextCursor text = TextCursor::append_to(insn.text);
    if (!l.text) {
        if ((l.flags & isa::kRepText) && rep_f3) text.put("rep ");
        const char* own = x.operand_size == 16 ? l.name16 : l.name32;
        if (own)
            text.put(own);
        else if (x.mnemonic < isa::kMnemonicCount && kMnemonics.n[x.mnemonic] <= 16)
            text.put_padded(kMnemonics.s[x.mnemonic], kMnemonics.n[x.mnemonic], 16);
        else
            text.put(x86_mnemonic_name(x.mnemonic));
    }
    // Where each operand's immediate bytes start, for the short jumps.
    // (Without immediates no operand has trailing bytes: every one starts at the end.)
    const uint8_t* imm_of[5];
    bool x87 = false;
    const uint8_t* imm = body + imm_start;
    for (int i = 0; i < x.operand_count; ++i) {
        imm_of[i] = imm;
        if (x.immediate_at) imm += trailing_bytes(x.operands[i], row.operands[i]);
        x87 |=
            x.operands[i].reg_class == RegClass::X87 && x.operands[i].kind == OperandKind::Register;
    }
    if (l.text) {
        // The row's own text, its operands where it names them.
        if ((l.flags & isa::kRepText) && rep_f3) text.put("rep ");
        for (const char* c = l.text; *c; ++c) {
            if (c[0] == '{' && c[1] >= '0' && c[1] <= '4' && c[2] == '}') {
                const int i = c[1] - '0';
                if (i < x.operand_count)
                    put_listing_operand(text, x, x.operands[i], row.operands[i], l, next,
                                        imm_of[i]);
                c += 2;
            } else {
                text.put_char(*c);
            }
        }
    } else if (!(l.flags & isa::kRemarkOperands)) {
        // x87 registers are joined by a bare comma, like the rows that ask for it.
        const char* sep = (l.flags & isa::kTight) || x87 ? "," : ", ";
        const bool swap = l.flags & isa::kSwap;
        for (int k = 0; k < x.operand_count; ++k) {
            const int i = swap ? x.operand_count - 1 - k : k;
            text.put(k == 0 ? " " : sep);
            put_listing_operand(text, x, x.operands[i], row.operands[i], l, next, imm_of[i]);
        }
    }
    text.finish();

    // Remark.
    if (l.flags & isa::kRemarkOperands) {
        TextCursor remark = TextCursor::append_to(insn.remark);
        bool first = true;
        for (int i = 0; i < x.operand_count; ++i) {
            const DecodedOperand& op = x.operands[i];
            const isa::OpLoc loc = row.operands[i].loc;
            if (loc == isa::kFixed) continue;  // the accumulator the mnemonic implies
            if (!first) remark.put(", ");
            first = false;
            if (loc == isa::kFixedDx) {
                remark.put("DX");
                continue;
            }
            const int segment = loc == isa::kX && (l.flags & isa::kSourceDs) ? 3 : op.mem.segment;
            put_listing_memory(remark, x, op, segment);
        }
        remark.finish();
    } else if (l.remark) {
        TextCursor remark = TextCursor::append_to(insn.remark);
        for (const char* r = l.remark; *r; ++r) {
            if (r[0] == '{' && std::strncmp(r, "{seg}", 5) == 0) {
                remark.put(kSegmentNames[x.segment >= 0 ? x.segment : 3]);
                r += 4;
            } else if (r[0] == '{' && std::strncmp(r, "{bx}", 4) == 0) {
                remark.put(x.address_size == 16 ? "bx" : "ebx");
                r += 3;
            } else {
                remark.put_char(*r);
            }
        }
        remark.finish();
    }
    if ((l.flags & isa::kLockWarning) && x.lock)
        TextCursor::append_to(insn.remark).put("<Illegal Lock Prefix>").finish();

    // Hex: the opcode bytes run together, then each immediate piece.
    TextCursor hex = TextCursor::append_to(insn.opcode_hex);
    if ((l.flags & isa::kOpcodeApart) && imm_start > 1)
        hex.put_hex2(body[0]).put_char(' ').put_bytes(body + 1, imm_start - 1);
    else
        hex.put_bytes(body, imm_start);
    const uint8_t* p = body + imm_start;
    for (int i = 0; x.immediate_at && i < x.operand_count; ++i) {
        const DecodedOperand& op = x.operands[i];
        int n = trailing_bytes(op, row.operands[i]);
        if (n == 0) continue;
        if (op.kind == OperandKind::FarPointer) {
            hex.put_char(' ').put_bytes(p, op.size).put_char(' ').put_bytes(p + op.size, 2);
        } else {
            if ((n > 1 && !(n == 2 && (l.flags & isa::kJoin16))) || (l.flags & isa::kApart))
                hex.put_char(' ');
            hex.put_bytes(p, n);
        }
        p += n;
    }
    hex.finish();
    return size;
}

}  // namespace korvane
