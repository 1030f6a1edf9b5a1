// The decoder: legacy prefixes and REX, the VEX and EVEX prefixes, the
// opcode maps, the first table row whose constraints the bytes meet, then
// ModRM/SIB/displacement and the immediates that the row's operands ask for.
#include "disasm/x86_decode.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "disasm/isa/x86_table.h"

namespace korvane {

namespace {

using isa::IsaRow;
using isa::OperandForm;
namespace W = isa::W;

// Rows of one (encoding, map, opcode): the generated table is sorted so.
// One four-byte entry holds all the decoder needs before it reads ModRM.
// An opcode whose rows are told apart by ModRM.reg (the groups: 80-83, F7,
// FF, 0F 01, 0F AE, the x87 escapes ...) instead points at eight lists, one
// per reg value, of the rows that can match with it, in table order: the
// search then tries only those.
struct RowSpan {
    uint16_t first;  // the first row, or with by_reg the first of eight RegSpans
    uint8_t count;
    bool has_modrm : 1;  // that of the first row
    bool by_reg : 1;
};
struct RegSpan {
    uint16_t start;  // into RowIndex::reg_rows
    uint16_t count;
};
constexpr bool fits_reg(const IsaRow& r, int reg) {
    if (!r.has_modrm) return true;
    if (r.reg >= 0 && r.reg != reg) return false;
    return r.modrm < 0 || ((r.modrm >> 3) & 7) == reg;
}
struct RowIndex {
    static constexpr int kMaxGroups = 512;
    RowSpan span[3][11][256] = {};  // map 4: the 3DNow! names by suffix
    RegSpan reg_span[kMaxGroups * 8] = {};
    uint16_t reg_rows[isa::kRowCount * 8] = {};
    int groups = 0;
    constexpr RowIndex() {
        for (int i = isa::kRowCount - 1; i >= 0; --i) {
            const IsaRow& r = isa::kIsaRows[i];
            RowSpan& e = span[r.encoding][r.map][r.opcode];
            e.first = static_cast<uint16_t>(i);
            e.has_modrm = r.has_modrm;
            ++e.count;
        }
        int listed = 0;
        for (auto& by_map : span)
            for (int map = 0; map < 11; ++map)
                for (RowSpan& e : by_map[map]) {
                    if (map == 4 || !e.has_modrm || e.count < 2) continue;
                    bool split = false;
                    for (int i = e.first; i < e.first + e.count; ++i)
                        split |= isa::kIsaRows[i].reg >= 0 || isa::kIsaRows[i].modrm >= 0;
                    if (!split || groups == kMaxGroups) continue;
                    for (int reg = 0; reg < 8; ++reg) {
                        RegSpan& rs = reg_span[groups * 8 + reg];
                        rs.start = static_cast<uint16_t>(listed);
                        for (int i = e.first; i < e.first + e.count; ++i)
                            if (fits_reg(isa::kIsaRows[i], reg))
                                reg_rows[listed++] = static_cast<uint16_t>(i);
                        rs.count = static_cast<uint16_t>(listed - rs.start);
                    }
                    e.first = static_cast<uint16_t>(groups * 8);
                    e.by_reg = true;
                    ++groups;
                }
    }
};
// The decoder's tables start on cache lines. Where they fall otherwise
// depends on the size of everything before them: sixteen rows added to the
// table once made the same code half again slower (same instruction count,
// a placement effect); aligned, the speed no longer moves with the table.
alignas(64) constexpr RowIndex kIndex;

enum PrefixByte : uint8_t { kNot, kSeg, kOpsize, kAddr, kLock, kRepne, kRep, kRex };
// By mode: 40-4F are REX in 64-bit mode only (inc and dec elsewhere).
struct PrefixKinds {
    PrefixByte kind[2][256] = {};  // [64-bit mode][byte]
    constexpr PrefixKinds() {
        for (auto& k : kind) {
            for (uint8_t b : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65}) k[b] = kSeg;
            k[0x66] = kOpsize;
            k[0x67] = kAddr;
            k[0xF0] = kLock;
            k[0xF2] = kRepne;
            k[0xF3] = kRep;
        }
        for (int b = 0x40; b <= 0x4F; ++b) kind[1][b] = kRex;
    }
};
alignas(64) constexpr PrefixKinds kPrefixKinds;

constexpr uint8_t segment_of(uint8_t b) {
    switch (b) {
    case 0x26: return 0;
    case 0x2E: return 1;
    case 0x36: return 2;
    case 0x3E: return 3;
    case 0x64: return 4;
    default: return 5;
    }
}

// The instruction's bytes, read without a bounds check per byte: straight
// from the data when at least kDirect bytes remain (no decode reads that far:
// a decode stops at the 15th byte), else from a local copy of at most 15
// bytes padded with zeros. Whether the decode ran past the data (or past the
// 15-byte limit) is told afterwards by pos; a decode that did is discarded, so
// what it read past the 15th byte never shows.
struct Reader {
    static constexpr size_t kDirect = 64;
    const uint8_t* p;
    size_t limit;  // min(length, 15)
    size_t pos = 0;
    uint8_t buf[kDirect];
    Reader(const uint8_t* code, size_t length) : p(code), limit(length < 15 ? length : 15) {
        if (length >= kDirect) return;
        std::memset(buf, 0, sizeof buf);
        for (size_t i = 0; i < limit; ++i) buf[i] = code[i];
        p = buf;
    }
    uint8_t byte() { return p[pos++]; }
    bool cut() const { return pos > limit; }
    // Little-endian value of 1, 2, 4 or 8 bytes.
    uint64_t le(int bytes) {
        uint64_t v;
        std::memcpy(&v, p + pos, 8);
        pos += static_cast<size_t>(bytes);
        return bytes >= 8 ? v : v & ((uint64_t{1} << (8 * bytes)) - 1);
    }
};

void clear_operand(DecodedOperand& op) {
    std::memset(static_cast<void*>(&op), 0, sizeof op);
    op.mem.base = -1;
    op.mem.index = -1;
    op.mem.scale = 1;
    op.mem.segment = 3;
}

int64_t sign_extend(uint64_t v, int bytes) {
    if (bytes <= 0) return 0;
    if (bytes >= 8) return static_cast<int64_t>(v);
    const int shift = 64 - 8 * bytes;
    return static_cast<int64_t>(v << shift) >> shift;
}

constexpr RegClass gpr_class(int bits, bool rex) {
    switch (bits) {
    case 8: return rex ? RegClass::Gpr8Rex : RegClass::Gpr8;
    case 16: return RegClass::Gpr16;
    case 64: return RegClass::Gpr64;
    default: return RegClass::Gpr32;
    }
}

// Width of a general-register operand in bits.
constexpr int gpr_bits(W::Width w, int operand_size) {
    switch (w) {
    case W::b: return 8;
    case W::w: return 16;
    case W::d: return 32;
    case W::q: return 64;
    case W::z: return operand_size == 16 ? 16 : 32;
    case W::y: return operand_size == 64 ? 64 : 32;
    default: return operand_size;
    }
}

// Bytes of a memory operand of width w.
constexpr uint16_t memory_bytes(W::Width w, int operand_size, int vector_length, bool m64) {
    const int vec = 16 << vector_length;
    switch (w) {
    case W::b: return 1;
    case W::w: return 2;
    case W::d: return 4;
    case W::q:
    case W::pi: return 8;
    case W::dq: return 16;
    case W::qq: return 32;
    case W::x: return static_cast<uint16_t>(vec);
    case W::h: return static_cast<uint16_t>(vec / 2);
    case W::qu: return static_cast<uint16_t>(vec / 4);
    case W::e: return static_cast<uint16_t>(vec / 8);
    case W::v: return static_cast<uint16_t>(operand_size / 8);
    case W::z: return operand_size == 16 ? 2 : 4;
    case W::y: return operand_size == 64 ? 8 : 4;
    case W::p: return static_cast<uint16_t>(operand_size == 16 ? 4 : operand_size == 64 ? 10 : 6);
    case W::s: return m64 ? 10 : 6;
    case W::a: return static_cast<uint16_t>(operand_size == 16 ? 4 : 8);
    case W::t: return 10;
    case W::env: return operand_size == 16 ? 14 : 28;
    case W::st: return operand_size == 16 ? 94 : 108;
    case W::m512: return 512;
    default: return 0;
    }
}

// Vector register class of width w.
constexpr RegClass vector_class(W::Width w, int vector_length) {
    int bytes = 16;
    switch (w) {
    case W::x: bytes = 16 << vector_length; break;
    case W::qq: bytes = 32; break;
    case W::h: bytes = (16 << vector_length) / 2; break;
    default: bytes = 16; break;
    }
    return bytes >= 64 ? RegClass::Zmm : bytes == 32 ? RegClass::Ymm : RegClass::Xmm;
}

// The widths' classes and sizes for every operand size (16, 32, 64: index
// 0-2), vector length and mode, looked up rather than worked out per operand.
constexpr int kWidthCount = W::dq2 + 1;
// One row per decode context (64-bit mode, REX present, operand size, L):
// the decoder picks its row once and reads every operand's class and size
// from it.
struct WidthRow {
    RegClass gpr[kWidthCount];        // with the REX byte registers if REX is present
    RegClass gpr_plain[kWidthCount];  // without (vvvv and fixed registers)
    uint8_t gpr_bytes[kWidthCount];
    RegClass vector[kWidthCount];
    uint16_t memory[kWidthCount];
};
struct WidthTables {
    WidthRow row[2][2][3][4] = {};  // [64-bit mode][REX present][operand size 16/32/64][L]
    constexpr WidthTables() {
        for (int m = 0; m < 2; ++m)
            for (int rex = 0; rex < 2; ++rex)
                for (int o = 0; o < 3; ++o)
                    for (int l = 0; l < 4; ++l) {
                        WidthRow& r = row[m][rex][o][l];
                        const int size = 16 << o;
                        for (int w = 0; w < kWidthCount; ++w) {
                            const auto width = static_cast<W::Width>(w);
                            r.gpr[w] = gpr_class(gpr_bits(width, size), rex != 0);
                            r.gpr_plain[w] = gpr_class(gpr_bits(width, size), false);
                            r.gpr_bytes[w] = static_cast<uint8_t>(gpr_bits(width, size) / 8);
                            r.vector[w] = vector_class(width, l);
                            r.memory[w] = memory_bytes(width, size, l, m != 0);
                        }
                    }
    }
};
alignas(64) constexpr WidthTables kWidths;

// What a memory operand's decode needs, passed by value: neither the reader
// nor the decode's state leaves the decoder's registers for it.
struct MemoryContext {
    uint8_t modrm;
    bool rex_b, rex_x, evex_v2;
    bool m64;
    uint8_t address_size;
    int8_t segment;
};

// ModRM r/m as memory: SIB, displacement, RIP-relative, read from p[pos]
// (pos just past ModRM); gives the position after them.
[[gnu::always_inline]] inline size_t decode_memory(const MemoryContext c, const uint8_t* p,
                                                   size_t pos, DecodedOperand& op, bool vsib,
                                                   RegClass vsib_class) {
    const int mod = c.modrm >> 6, rm = c.modrm & 7;
    MemoryRef& m = op.mem;
    op.kind = OperandKind::Memory;
    if (c.address_size == 16) {
        static constexpr int8_t kBase[8] = {3, 3, 5, 5, 6, 7, 5, 3};  // bx bx bp bp si di bp bx
        static constexpr int8_t kIndex[8] = {6, 7, 6, 7, -1, -1, -1, -1};
        m.base_class = RegClass::Gpr16;
        m.bp_pair16 = true;
        if (mod == 0 && rm == 6) {
            m.base = -1;
            m.disp_size = 2;
        } else {
            m.base = kBase[rm];
            m.index = kIndex[rm];
            m.index_class = RegClass::Gpr16;
            m.disp_size = mod == 1 ? 1 : mod == 2 ? 2 : 0;
        }
        m.segment = (m.base == 5) ? 2 : 3;
    } else {
        const RegClass cls = c.address_size == 64 ? RegClass::Gpr64 : RegClass::Gpr32;
        m.base_class = cls;
        if (rm == 4) {
            const uint8_t sib = p[pos++];
            const int base = (sib & 7) | (c.rex_b ? 8 : 0);
            const int index = ((sib >> 3) & 7) | (c.rex_x ? 8 : 0);
            m.scale = static_cast<uint8_t>(1 << (sib >> 6));
            if (vsib) {
                m.index = static_cast<int8_t>(index | (c.evex_v2 ? 16 : 0));
                m.index_class = vsib_class;
            } else if (index != 4) {
                m.index = static_cast<int8_t>(index);
                m.index_class = cls;
            }
            if ((sib & 7) == 5 && mod == 0) {
                m.base = -1;
                m.disp_size = 4;
            } else {
                m.base = static_cast<int8_t>(base);
            }
        } else if (rm == 5 && mod == 0) {
            m.disp_size = 4;
            if (c.m64) {
                m.base_class = RegClass::Rip;
                m.base = 0;
            }
        } else {
            m.base = static_cast<int8_t>(rm | (c.rex_b ? 8 : 0));
        }
        if (mod == 1) m.disp_size = 1;
        if (mod == 2) m.disp_size = 4;
        m.segment = (m.base_class != RegClass::Rip && (m.base == 4 || m.base == 5)) ? 2 : 3;
    }
    uint64_t disp;
    std::memcpy(&disp, p + pos, 8);
    pos += m.disp_size;
    m.disp =
        sign_extend(m.disp_size ? disp & (~uint64_t{0} >> (64 - 8 * m.disp_size)) : 0, m.disp_size);
    if (c.segment >= 0) {
        m.segment = static_cast<uint8_t>(c.segment);
        m.segment_override = true;
    }
    return pos;
}

// The SIB and displacement bytes after a ModRM byte with a memory operand,
// in 16- or 32-bit addressing (the one-byte map of the 32-bit listing).
inline size_t listing_memory_tail(uint8_t modrm, uint8_t sib, bool address16) {
    const int mod = modrm >> 6, rm = modrm & 7;
    if (address16) return mod == 1 ? 1 : (mod == 2 || (mod == 0 && rm == 6)) ? 2 : 0;
    const size_t has_sib = rm == 4;
    const bool disp32 = mod == 2 || (mod == 0 && (has_sib ? (sib & 7) == 5 : rm == 5));
    return has_sib + (mod == 1 ? 1 : disp32 ? 4 : 0);
}

// The #UD conditions of an EVEX encoding that the row's attributes decide
// (the exception classes of the Intel SDM, Vol. 2, 2.8): EVEX.b only where
// the row broadcasts (memory) or rounds or suppresses exceptions (register);
// no opmask or zeroing where the row forbids them; zeroing never with k0,
// nor into memory or an opmask; gathers and scatters need a mask, merge, and
// a gather's destination may not be its index; V' (a register above 15,
// or a vector index above 15) is #UD outside 64-bit mode, and R' names no
// general register.
bool evex_valid(const IsaRow& row, const X86Instruction& in, bool evex_v2_set, bool evex_r2,
                bool m64, bool mem_form) {
    const uint16_t f = row.flags;
    const uint16_t b_allowed = mem_form ? isa::kBroadcast : isa::kRounding | isa::kSae;
    if (in.evex_b && !(f & b_allowed)) return false;
    if ((f & isa::kNoMask) && in.opmask != 0) return false;
    if (in.zeroing) {
        if (in.opmask == 0 || (f & (isa::kNoMask | isa::kNoZero))) return false;
        const isa::OpLoc first = row.operands[0].loc;
        if (first == isa::kKG ||
            (mem_form && (first == isa::kW || first == isa::kM || first == isa::kE)))
            return false;
    }
    if (evex_v2_set && !m64) return false;
    if (evex_r2)  // R' extends vector registers only: a general register in ModRM.reg is #UD
        for (int i = 0; i < row.operand_count; ++i)
            if (row.operands[i].loc == isa::kG) return false;
    return !(f & isa::kVsib) || (in.opmask != 0 && !in.zeroing);
}

// A gather's destination, vector index and (VEX) mask must be three
// different registers, or the gather is #UD.
bool vsib_registers_distinct(const IsaRow& row, const X86Instruction& in, int reg_ext, int vvvv) {
    if (row.operands[0].loc != isa::kV) return true;  // scatters
    // The index register's number (a VSIB index is always present: 0-31).
    const int index = static_cast<uint8_t>(in.operands[1].mem.index);
    if (index == reg_ext) return false;
    return in.encoding != 1 || (vvvv != reg_ext && vvvv != index);
}

// A row's constraints as one mask and value over the bits of a match key
// (ModRM, register form, the active mandatory prefix one-hot, W, L, 64-bit
// mode), so that finding the row is one AND and compare per candidate.
constexpr uint32_t kKeyRegForm = 1u << 8;    // mod == 3
constexpr uint32_t kKeyRegOrCr = 1u << 9;    // mod == 3, or mov to/from control/debug (mod ignored)
constexpr uint32_t kKeyNoPrefix = 1u << 10;  // exactly one of the four prefix bits is set
constexpr uint32_t kKeyPrefix66 = 1u << 11;
constexpr uint32_t kKeyPrefixF3 = 1u << 12;
constexpr uint32_t kKeyPrefixF2 = 1u << 13;
constexpr uint32_t kKeyW = 1u << 14;
constexpr int kKeyLShift = 15;  // two bits of vector length
constexpr uint32_t kKeyMode64 = 1u << 17;
constexpr uint32_t kKeyLNonZero = 1u << 18;  // vector length 256 or 512 (the L12 rows)
constexpr uint32_t kKeyListing = 1u << 19;   // the 32-bit listing's own rows take part

struct RowMatch {
    uint32_t mask, value;
};

// Facts about each row derived once from the table, read by the decoder in
// place of re-deriving them per instruction.
enum RowTrait : uint8_t {
    kUsesVvvv = 1,      // an operand lives in VEX/EVEX.vvvv
    kHasImmediate = 2,  // an operand is read after ModRM/SIB/displacement
    kMpx = 4,           // a bound-register instruction (0F 1A/1B of MPX)
    kRelative = 8,      // a branch target relative to the next instruction
    k3DNow = 16,        // 0F 0F: the immediate names the operation
};

constexpr bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// Instructions that accept a lock prefix.
constexpr bool lockable_name(const char* name) {
    constexpr const char* kNames[] = {
        "add", "adc", "and", "btc", "btr", "bts", "cmpxchg", "cmpxchg8b", "cmpxchg16b", "dec",
        "inc", "neg", "not", "or",  "sbb", "sub", "xadd",    "xchg",      "xor"};
    for (const char* n : kNames)
        if (same_text(n, name)) return true;
    return false;
}

struct RowFacts {
    RowMatch match[isa::kRowCount] = {};
    uint8_t traits[isa::kRowCount] = {};
    bool lockable[isa::kMnemonicCount] = {};
    constexpr RowFacts() {
        for (int i = 0; i < isa::kMnemonicCount; ++i)
            lockable[i] = lockable_name(isa::kMnemonicNames[i]);
        for (int i = 0; i < isa::kRowCount; ++i) {
            const IsaRow& row = isa::kIsaRows[i];
            uint32_t mask = 0, value = 0;
            constexpr uint32_t kPrefixes =
                kKeyNoPrefix | kKeyPrefix66 | kKeyPrefixF3 | kKeyPrefixF2;
            switch (row.prefix) {
            case 1: mask |= kPrefixes, value |= kKeyNoPrefix; break;
            case 2: mask |= kKeyPrefix66, value |= kKeyPrefix66; break;
            case 3: mask |= kKeyPrefixF3, value |= kKeyPrefixF3; break;
            case 4: mask |= kKeyPrefixF2, value |= kKeyPrefixF2; break;
            case 5: mask |= kKeyPrefixF3 | kKeyPrefixF2; break;
            default: break;
            }
            if (row.has_modrm) {
                if (row.mod == 1) mask |= kKeyRegForm;
                if (row.mod == 2) mask |= kKeyRegOrCr, value |= kKeyRegOrCr;
                if (row.reg >= 0) mask |= 0x38, value |= static_cast<uint32_t>(row.reg) << 3;
                if (row.rm >= 0) mask |= 0x07, value |= static_cast<uint32_t>(row.rm);
                if (row.modrm >= 0)
                    mask |= 0xFF, value = (value & ~0xFFu) | static_cast<uint32_t>(row.modrm);
            }
            if (row.w == 1) mask |= kKeyW;
            if (row.w == 2) mask |= kKeyW, value |= kKeyW;
            if (row.l == 4)
                mask |= kKeyLNonZero, value |= kKeyLNonZero;
            else if (row.l != 0)
                mask |= 3u << kKeyLShift, value |= static_cast<uint32_t>(row.l - 1) << kKeyLShift;
            if (row.flags & isa::kInvalid64) mask |= kKeyMode64;
            if (row.flags & isa::kOnly64) mask |= kKeyMode64, value |= kKeyMode64;
            if (row.flags & isa::kListingOnly) mask |= kKeyListing, value |= kKeyListing;
            match[i] = {mask, value};
            uint8_t t = 0;
            for (int k = 0; k < row.operand_count; ++k) {
                const isa::OpLoc loc = row.operands[k].loc;
                if (loc == isa::kH || loc == isa::kB || loc == isa::kKH || loc == isa::kTH)
                    t |= kUsesVvvv;
                if (loc == isa::kI || loc == isa::kIs || loc == isa::kL || loc == isa::kJ ||
                    loc == isa::kO || loc == isa::kA)
                    t |= kHasImmediate;
                if (loc == isa::kJ) t |= kRelative;
            }
            if (row.encoding == 0 && row.map == 1 && (row.opcode == 0x1A || row.opcode == 0x1B) &&
                same_text(isa::kExtensionNames[row.extension], "MPX"))
                t |= kMpx;
            if (row.encoding == 0 && row.map == 1 && row.opcode == 0x0F) t |= k3DNow;
            traits[i] = t;
        }
    }
};
alignas(64) constexpr RowFacts kRowFacts;

}  // namespace

const char* x86_mnemonic_name(uint16_t mnemonic) {
    return mnemonic < isa::kMnemonicCount ? isa::kMnemonicNames[mnemonic] : "???";
}

namespace {

// The decoder; with `Listing` the rows only the 32-bit listing shows
// (isa::kListingOnly) take part too, and without `Vex` C4, C5, 62 and 8F are
// the legacy opcodes whatever follows them.
// With `Plain` the first byte is an opcode of the one-byte map: no prefix,
// and none of the escapes 0F, C4, C5, 62 and 8F (the listing's common case);
// with `Plain0F` it is the 0F escape, with no prefix before it.
template <bool Listing, bool Vex = true, bool Plain = false, bool Plain0F = false>
bool decode_rows(const uint8_t* code, size_t length, CpuMode mode, uint64_t address,
                 X86Instruction& out) {
    // Only the header is cleared; operands are cleared as the row asks for them.
    std::memset(static_cast<void*>(&out), 0, offsetof(X86Instruction, operands));
    out.segment = -1;
    out.mode = mode;
    out.operand_size = 32;
    out.address_size = 32;
    if (length == 0) return false;
    Reader r(code, length);
    // Plain locals rather than a struct of bytes: GCC merges the stores of
    // such a struct and reads it back whole, a store-forwarding stall on
    // every instruction.
    bool rex_r = false, rex_x = false, rex_b = false;
    bool evex_r2 = false, evex_v2 = false;  // EVEX R' and V' (registers 16-31)
    uint8_t vex_vvvv = 0;
    uint8_t vvvv_encoded = 0;  // vvvv before 16/32-bit mode drops its bit 3
    bool evex_v2_set = false;  // V' as encoded, also outside 64-bit mode
    uint8_t modrm = 0;
    const bool m64 = mode == CpuMode::Bits64;
    uint8_t last_rep = 0;

    const PrefixByte* const prefix_kinds = kPrefixKinds.kind[m64];
    // Legacy prefixes; in 64-bit mode a REX byte counts only right before the opcode.
    uint8_t b = 0;
    if constexpr (Plain || Plain0F) b = r.byte();
    for (; !Plain && !Plain0F;) {
        b = r.byte();
        if (r.cut()) break;
        const PrefixByte k = prefix_kinds[b];
        if (k == kNot) break;
        if (k == kRex) {
            out.rex = b;
            continue;
        }
        out.rex = 0;
        switch (k) {
        case kSeg: {
            const uint8_t seg = segment_of(b);
            // In 64-bit mode only FS and GS override anything.
            if (!m64 || seg >= 4) out.segment = static_cast<int8_t>(seg);
            break;
        }
        case kOpsize: out.opsize = true; break;
        case kAddr: out.addrsize = true; break;
        case kLock: out.lock = true; break;
        case kRepne:
            out.repne = true;
            last_rep = 0xF2;
            break;
        case kRep:
            out.rep = true;
            last_rep = 0xF3;
            break;
        default: break;
        }
    }
    auto fail = [&](size_t len) {
        out.valid = false;
        out.truncated = r.pos > length;
        out.length = static_cast<uint8_t>(len < length ? (len ? len : 1) : length);
        if (out.length > 15) out.length = 15;
        return false;
    };
    if (r.cut()) return fail(r.pos);
    out.prefix_bytes = static_cast<uint8_t>(r.pos - 1);
    rex_r = out.rex & 4;
    rex_x = out.rex & 2;
    rex_b = out.rex & 1;
    out.w = out.rex & 8;

    uint8_t active_prefix = last_rep == 0xF3 ? 3 : last_rep == 0xF2 ? 4 : out.opsize ? 2 : 0;
    uint8_t encoding = 0, map = 0;

    // VEX (C4, C5) and EVEX (62): outside 64-bit mode only when the next byte
    // could not be a ModRM with a memory operand (les, lds, bound).
    // XOP (AMD): 8F with a map select of 8 or more, which pop's /0 cannot have.
    const bool xop = b == 0x8F && r.pos < length && (code[r.pos] & 0x1F) >= 8;
    if (Vex && !Plain && !Plain0F && (b == 0xC4 || b == 0xC5 || b == 0x62 || xop)) {
        const bool is_prefix = xop || m64 || (r.pos < length && (code[r.pos] & 0xC0) == 0xC0);
        if (is_prefix) {
            if (out.rex || out.opsize || out.lock || last_rep) return fail(r.pos);
            uint8_t pp = 0;
            if (b == 0xC5) {
                const uint8_t p1 = r.byte();
                rex_r = !(p1 & 0x80);
                vex_vvvv = (~p1 >> 3) & 15;
                out.vector_length = (p1 >> 2) & 1;
                pp = p1 & 3;
                map = 1;
                encoding = 1;
            } else if (b == 0xC4 || b == 0x8F) {
                const uint8_t p1 = r.byte(), p2 = r.byte();
                rex_r = !(p1 & 0x80);
                rex_x = !(p1 & 0x40);
                rex_b = !(p1 & 0x20);
                map = p1 & 0x1F;
                out.w = p2 & 0x80;
                vex_vvvv = (~p2 >> 3) & 15;
                out.vector_length = (p2 >> 2) & 1;
                pp = p2 & 3;
                encoding = 1;
                if (b == 0xC4 ? (map < 1 || map > 3) : (map < 8 || map > 10)) return fail(r.pos);
            } else {
                const uint8_t p0 = r.byte(), p1 = r.byte(), p2 = r.byte();
                rex_r = !(p0 & 0x80);
                rex_x = !(p0 & 0x40);
                rex_b = !(p0 & 0x20);
                evex_r2 = !(p0 & 0x10);
                map = p0 & 7;
                out.w = p1 & 0x80;
                vex_vvvv = (~p1 >> 3) & 15;
                pp = p1 & 3;
                out.zeroing = p2 & 0x80;
                out.vector_length = (p2 >> 5) & 3;
                out.evex_b = p2 & 0x10;
                evex_v2 = !(p2 & 0x08);
                evex_v2_set = evex_v2;
                out.opmask = p2 & 7;
                encoding = 2;
                if (r.cut()) return fail(r.pos);
                if (!(p1 & 0x04) || (p0 & 0x08) || map == 0 || map == 4 || map == 7)
                    return fail(r.pos);
            }
            if (r.cut()) return fail(r.pos);
            vvvv_encoded = vex_vvvv;
            if (!m64) {
                rex_r = rex_x = rex_b = evex_r2 = false;
                vex_vvvv &= 7;
                evex_v2 = false;
            }
            active_prefix = pp == 1 ? 2 : pp == 2 ? 3 : pp == 3 ? 4 : 0;
            b = r.byte();
        }
    }
    // The rows of the opcode's map, by opcode byte.
    const RowSpan* spans = kIndex.span[0][0];
    if (encoding != 0) {
        spans = kIndex.span[encoding][map];
    } else if (Plain0F || (!Plain && b == 0x0F)) {
        map = 1;
        b = r.byte();
        if (b == 0x38 || b == 0x3A) {
            map = b == 0x38 ? 2 : 3;
            b = r.byte();
        }
        spans = kIndex.span[0][map];
    }
    if (r.cut()) return fail(r.pos);
    out.encoding = encoding;
    out.map = map;
    if (encoding == 2 && out.evex_b && r.pos < length && (code[r.pos] >> 6) == 3) {
        // A register form with EVEX.b: L'L is the rounding mode, the vector 512 bits.
        out.rounding = out.vector_length;
        out.vector_length = 2;
    }
    if (encoding == 2 && out.vector_length == 3) return fail(r.pos);
    out.opcode = b;
    const size_t opcode_end = r.pos;

    // 90 with REX.B exchanges r8 with rAX rather than being a nop.
    const uint8_t lookup = (b == 0x90 && rex_b && spans == kIndex.span[0][0]) ? 0x91 : b;
    const RowSpan span = spans[lookup];
    const uint32_t first = span.first, count = span.count;
    if (count == 0) return fail(opcode_end);
    const bool has_modrm = span.has_modrm;
    if (has_modrm) {
        modrm = r.byte();
        if (r.cut()) return fail(opcode_end);
        out.modrm = modrm;
        out.has_modrm = true;
    }
    static constexpr uint32_t kPrefixBit[5] = {kKeyNoPrefix, 0, kKeyPrefix66, kKeyPrefixF3,
                                               kKeyPrefixF2};
    const bool reg_form = (modrm >> 6) == 3;
    const bool cr_form = map == 1 && (b & 0xFC) == 0x20 && encoding == 0;
    const uint32_t key =
        modrm | (reg_form ? kKeyRegForm : 0) | (reg_form || cr_form ? kKeyRegOrCr : 0) |
        kPrefixBit[active_prefix] | (out.w ? kKeyW : 0) |
        static_cast<uint32_t>(out.vector_length) << kKeyLShift | (m64 ? kKeyMode64 : 0) |
        (out.vector_length ? kKeyLNonZero : 0) | (Listing ? kKeyListing : 0);
    uint32_t at = first;
    if (span.by_reg) {
        const RegSpan rs = kIndex.reg_span[first + ((modrm >> 3) & 7)];
        const uint16_t* candidate = kIndex.reg_rows + rs.start;
        const uint16_t* const end = candidate + rs.count;
        for (;; ++candidate) {
            if (candidate == end) return fail(opcode_end);
            at = *candidate;
            if ((key & kRowFacts.match[at].mask) == kRowFacts.match[at].value) break;
        }
    } else {
        const uint32_t stop = first + count;
        while ((key & kRowFacts.match[at].mask) != kRowFacts.match[at].value)
            if (++at == stop) return fail(opcode_end);
    }
    const IsaRow* row = &isa::kIsaRows[at];
    const uint8_t traits = kRowFacts.traits[at];
    // Read once: the record's byte stores could alias the row for all the
    // compiler knows, so each use would load it again.
    const int operand_count = row->operand_count;
    const uint16_t row_flags = row->flags;
    out.row = static_cast<uint16_t>(row - isa::kIsaRows);
    out.mandatory = row->prefix >= 2 && row->prefix <= 4 ? row->prefix : 0;
    out.extension = row->extension;

    // Operand and address size.
    const bool opsize_prefix = out.opsize && row->prefix != 2;
    switch (mode) {
    case CpuMode::Bits16: out.operand_size = opsize_prefix ? 32 : 16; break;
    case CpuMode::Bits32: out.operand_size = opsize_prefix ? 16 : 32; break;
    case CpuMode::Bits64:
        // Forced to 64 bits by the row, or by REX.W in a legacy encoding.
        if ((row_flags & isa::kForce64) || (out.w && encoding == 0))
            out.operand_size = 64;
        else if (opsize_prefix)
            out.operand_size = 16;
        else
            out.operand_size = (row_flags & isa::kDefault64) ? 64 : 32;
        break;
    }
    if (encoding != 0) out.operand_size = (m64 && out.w) ? 64 : 32;
    switch (mode) {
    case CpuMode::Bits16: out.address_size = out.addrsize ? 32 : 16; break;
    case CpuMode::Bits32: out.address_size = out.addrsize ? 16 : 32; break;
    case CpuMode::Bits64: out.address_size = out.addrsize ? 32 : 64; break;
    }
    // 16, 32, 64 bits -> 0, 1, 2.
    const int size_index =
        ((row_flags & isa::kAddressSize) ? out.address_size : out.operand_size) >> 5;
    out.mnemonic = row->mnemonic[size_index];
    const int osi = out.operand_size >> 5;  // 16, 32, 64 -> 0, 1, 2
    const int vl = out.vector_length & 3;
    const WidthRow& widths = kWidths.row[m64][out.rex != 0][osi][vl];
    const RegClass* const gpr_rex = widths.gpr;
    const RegClass* const gpr_plain = widths.gpr_plain;
    const uint8_t* const gpr_bytes = widths.gpr_bytes;
    const uint16_t* const mem_bytes = widths.memory;
    const RegClass* const vec = widths.vector;

    // Operands: the ModRM-borne ones first (the displacement precedes every
    // immediate), immediates in the row's order.
    // mov to and from control and debug registers ignores mod (a register
    // form whatever it says); the 32-bit listing keeps its "???" for them.
    const bool mod_ignored = map == 1 && (b & 0xFC) == 0x20 && encoding == 0;
    const bool mem_form = has_modrm && (modrm >> 6) != 3 && !mod_ignored;
    const int reg_field = (modrm >> 3) & 7, rm_field = modrm & 7;
    const int reg_ext = reg_field | (rex_r ? 8 : 0) | (evex_r2 ? 16 : 0);
    const int rm_reg = rm_field | (rex_b ? 8 : 0) | (rex_x && encoding == 2 ? 16 : 0);
    const int vvvv = vex_vvvv | (evex_v2 ? 16 : 0);
    bool memory_done = false;
    bool no_sib = false;
    auto memory_context = [&] {
        return MemoryContext{modrm, rex_b, rex_x, evex_v2, m64, out.address_size, out.segment};
    };
    out.operand_count = operand_count;
    for (int i = 0; i < operand_count; ++i) {
        const OperandForm& form = row->operands[i];
        DecodedOperand& op = out.operands[i];
        clear_operand(op);
        auto set_reg = [&](RegClass c, int n) {
            op.kind = OperandKind::Register;
            op.reg_class = c;
            op.reg = static_cast<uint8_t>(n);
        };
        auto rm_operand = [&](auto reg_form) {
            if (mem_form) {
                if constexpr (Listing) {
                    // The listing shows a one-byte row's memory operand from
                    // its bytes (format_listing): only its length counts here.
                    if (!memory_done && map == 0) {
                        op.kind = OperandKind::Memory;
                        r.pos += listing_memory_tail(modrm, r.p[r.pos], out.address_size == 16);
                        memory_done = true;
                    }
                }
                if (!memory_done) {
                    const bool vsib = row_flags & isa::kVsib;
                    // A vector index, or a tile's base and stride, needs a SIB byte.
                    no_sib |= (row_flags & (isa::kVsib | isa::kSibMemory)) &&
                              (rm_field != 4 || out.address_size == 16);
                    r.pos = decode_memory(memory_context(), r.p, r.pos, op, vsib,
                                          vsib ? vec[W::x] : RegClass::None);
                    memory_done = true;
                }
                op.size = mem_bytes[form.mem_width];
            } else {
                reg_form();
            }
        };
        switch (form.loc) {
        case isa::kE: rm_operand([&] { set_reg(gpr_rex[form.width], rm_reg & 15); }); break;
        case isa::kM:
        case isa::kR: rm_operand([&] { set_reg(gpr_rex[form.width], rm_reg & 15); }); break;
        case isa::kG: set_reg(gpr_rex[form.width], reg_ext & 15); break;
        case isa::kB: set_reg(gpr_plain[form.width], vex_vvvv); break;
        case isa::kZ: set_reg(gpr_rex[form.width], (b & 7) | (rex_b ? 8 : 0)); break;
        case isa::kP: set_reg(RegClass::Mmx, reg_field); break;
        case isa::kQ:
        case isa::kN: rm_operand([&] { set_reg(RegClass::Mmx, rm_field); }); break;
        case isa::kV: set_reg(vec[form.width], reg_ext); break;
        case isa::kW:
        case isa::kU: rm_operand([&] { set_reg(vec[form.width], rm_reg); }); break;
        case isa::kH: set_reg(vec[form.width], vvvv); break;
        case isa::kS:
            set_reg(RegClass::Segment, reg_field);
            if (reg_field > 5 || (i == 0 && reg_field == 1)) return fail(opcode_end);
            break;
        case isa::kC: {
            // cr0, cr2-cr4 and cr8 exist; the others are #UD.
            const int cr = reg_ext & 15;
            if (!(cr == 0 || (cr >= 2 && cr <= 4) || cr == 8)) return fail(opcode_end);
            set_reg(RegClass::Control, cr);
            break;
        }
        case isa::kD:
            if (reg_ext > 7) return fail(opcode_end);  // dr0-dr7 only
            set_reg(RegClass::Debug, reg_ext);
            break;
        // Eight opmask registers: an extension bit that names k8-k31 is #UD.
        case isa::kKG:
            if (reg_ext > 7) return fail(opcode_end);
            set_reg(RegClass::Mask, reg_field);
            break;
        case isa::kKH:
            if (vvvv > 7) return fail(opcode_end);
            set_reg(RegClass::Mask, vex_vvvv & 7);
            break;
        case isa::kKE:
        case isa::kKR: rm_operand([&] { set_reg(RegClass::Mask, rm_field); }); break;
        case isa::kSti: set_reg(RegClass::X87, rm_field); break;
        // Eight tile registers, as for the opmasks.
        case isa::kTG:
            if (reg_ext > 7) return fail(opcode_end);
            set_reg(RegClass::Tmm, reg_field);
            break;
        case isa::kTR:
            if (rm_reg > 7) return fail(opcode_end);
            set_reg(RegClass::Tmm, rm_field);
            break;
        case isa::kTH:
            if (vvvv > 7) return fail(opcode_end);
            set_reg(RegClass::Tmm, vvvv);
            break;
        case isa::kSt0:
            set_reg(RegClass::X87, 0);
            op.size = 0xFFFF;
            break;
        case isa::kFixed: set_reg(gpr_plain[form.width], form.fixed); break;
        case isa::kFixedDx: set_reg(RegClass::Gpr16, 2); break;
        case isa::kFixedSeg: set_reg(RegClass::Segment, form.fixed); break;
        case isa::kXmm0: set_reg(RegClass::Xmm, 0); break;
        case isa::kOne:
            op.kind = OperandKind::Immediate;
            op.imm = 1;
            op.size = 0;
            break;
        case isa::kX:
        case isa::kY: {
            op.kind = OperandKind::Memory;
            op.hidden = true;
            op.mem.base_class = gpr_class(out.address_size, false);
            op.mem.base = form.loc == isa::kX ? 6 : 7;
            op.mem.segment = form.loc == isa::kX && out.segment >= 0 ? out.segment
                             : form.loc == isa::kX                   ? 3
                                                                     : 0;
            op.size = gpr_bytes[form.width];
            break;
        }
        default: break;  // immediates below
        }
    }
    if (mem_form && !memory_done) {
        // A row without a memory operand of its own (nop Ev reads none either): skip it.
        DecodedOperand scratch;
        clear_operand(scratch);
        r.pos = decode_memory(memory_context(), r.p, r.pos, scratch, false, RegClass::None);
    }
    const size_t before_immediates = r.pos;
    for (int i = 0; (traits & kHasImmediate) && i < operand_count; ++i) {
        const OperandForm& form = row->operands[i];
        DecodedOperand& op = out.operands[i];
        switch (form.loc) {
        case isa::kI: {
            int bytes = 1;
            switch (form.width) {
            case W::w: bytes = 2; break;
            case W::d: bytes = 4; break;
            case W::z: bytes = out.operand_size == 16 ? 2 : 4; break;
            case W::v: bytes = out.operand_size / 8; break;
            default: bytes = 1; break;
            }
            op.kind = OperandKind::Immediate;
            op.imm = r.le(bytes);
            op.size = static_cast<uint16_t>(bytes);
            break;
        }
        case isa::kIs:
            op.kind = OperandKind::Immediate;
            op.imm = static_cast<uint64_t>(sign_extend(r.le(1), 1));
            op.size = 1;
            op.sign_extended = true;
            break;
        case isa::kL: {
            const uint8_t imm = r.byte();
            op.kind = OperandKind::Register;
            op.reg_class = vec[form.width];
            op.reg = static_cast<uint8_t>(m64 ? imm >> 4 : (imm >> 4) & 7);
            break;
        }
        case isa::kJ: {
            // 66 shortens the displacement except where 64-bit mode forces the size (jmp, call,
            // jcc).
            int bytes = form.width == W::b ? 1 : out.operand_size == 16 ? 2 : 4;
            const int64_t rel = sign_extend(r.le(bytes), bytes);
            op.kind = OperandKind::Relative;
            op.size = static_cast<uint16_t>(bytes);
            op.imm = static_cast<uint64_t>(rel);  // made absolute below, once the length is known
            break;
        }
        case isa::kO: {
            const int bytes = out.address_size / 8;
            op.kind = OperandKind::Memory;
            op.mem.base_class = RegClass::None;
            op.mem.disp_size = static_cast<uint8_t>(bytes);
            op.mem.disp = static_cast<int64_t>(r.le(bytes));
            op.mem.segment = out.segment >= 0 ? out.segment : 3;
            op.mem.segment_override = out.segment >= 0;
            op.size = gpr_bytes[form.width];
            break;
        }
        case isa::kA: {
            const int bytes = out.operand_size == 16 ? 2 : 4;
            op.kind = OperandKind::FarPointer;
            op.imm = r.le(bytes);
            op.selector = static_cast<uint16_t>(r.le(2));
            op.size = static_cast<uint16_t>(bytes);
            break;
        }
        default: break;
        }
    }
    if (r.cut() || r.pos > 15 || no_sib) return fail(opcode_end);
    if ((row_flags & isa::kVsib) && !vsib_registers_distinct(*row, out, reg_ext, vvvv))
        return fail(opcode_end);
    if (encoding != 0) {
        // vvvv names no operand: it must be 1111 (stored inverted), or the encoding is #UD.
        // Outside 64-bit mode too an unused vvvv is 1111 (a used one loses its bit 3).
        if (!(traits & kUsesVvvv) && (vvvv_encoded != 0 || (evex_v2 && !(row_flags & isa::kVsib))))
            return fail(opcode_end);
        if (encoding == 2 && !evex_valid(*row, out, evex_v2_set, evex_r2, m64, mem_form))
            return fail(opcode_end);
        if ((row_flags & isa::kDistinct3) &&
            (reg_ext == vvvv || reg_ext == rm_reg || rm_reg == vvvv))
            return fail(opcode_end);
        if ((row_flags & isa::kDistinct) && (reg_ext == vvvv || (!mem_form && reg_ext == rm_reg)))
            return fail(opcode_end);
    }
    out.length = static_cast<uint8_t>(r.pos);
    if (r.pos > before_immediates) out.immediate_at = static_cast<uint8_t>(before_immediates);

    // Targets and RIP-relative addresses, now that the length is known; the
    // compressed 8-bit displacement of EVEX scales by the memory operand.
    const uint64_t next = address + out.length;
    const bool rip_relative = memory_done && m64 && (modrm & 0xC7) == 5;
    const bool fix_targets =
        (traits & kRelative) || (memory_done && (rip_relative || encoding == 2));
    for (int i = 0; fix_targets && i < out.operand_count; ++i) {
        DecodedOperand& op = out.operands[i];
        if (op.kind == OperandKind::Memory && !op.hidden) {
            if (op.mem.base_class == RegClass::Rip) {
                uint64_t t = next + static_cast<uint64_t>(op.mem.disp);
                if (out.address_size == 32) t &= 0xFFFFFFFF;
                op.mem.disp = static_cast<int64_t>(t);
            }
            if (encoding == 2 && out.evex_b)
                op.size = (row_flags & isa::kElement16) ? 2 : out.w ? 8 : 4;
            if (encoding == 2 && op.mem.disp_size == 1) op.mem.disp *= op.size ? op.size : 1;
        }
        if (op.kind == OperandKind::Relative) {
            uint64_t t = next + op.imm;
            if (!m64) t &= out.operand_size == 16 ? 0xFFFF : 0xFFFFFFFF;
            op.imm = t;
        }
    }
    if (traits & kMpx) {
        // MPX: bnd0-bnd3 only, no 16-bit addressing, no RIP-relative bndldx/bndstx.
        const bool rip = mem_form && out.operands[0].mem.base_class == RegClass::Rip;
        const bool bnd_rm = row->prefix == 2 && !mem_form;  // bndmov bnd, bnd
        if (reg_ext > 3 || (mem_form && out.address_size == 16) ||
            (rip && (row->prefix == 1 || (b == 0x1B && row->prefix == 3))) ||
            (bnd_rm && rm_reg > 3))
            return fail(opcode_end);
    }
    if (traits & k3DNow) {
        // 3DNow!: the immediate names the operation.
        const uint8_t suffix = static_cast<uint8_t>(out.operands[2].imm);
        if (kIndex.span[0][4][suffix].count == 0) return fail(opcode_end);
        out.mnemonic = isa::kIsaRows[kIndex.span[0][4][suffix].first].mnemonic[0];
        out.operand_count = 2;
    }
    if (out.lock) {
        const bool ok = kRowFacts.lockable[out.mnemonic] && out.operand_count > 0 &&
                        out.operands[0].kind == OperandKind::Memory;
        if (!ok) return fail(opcode_end);
    }
    out.valid = true;
    return true;
}

}  // namespace

bool decode_x86(const uint8_t* code, size_t length, CpuMode mode, uint64_t address,
                X86Instruction& out) {
    return decode_rows<false>(code, length, mode, address, out);
}

bool decode_x86_listing(const uint8_t* code, size_t length, uint64_t address, X86Instruction& out,
                        bool legacy_only) {
    if (legacy_only) return decode_rows<true, false>(code, length, CpuMode::Bits32, address, out);
    return decode_rows<true>(code, length, CpuMode::Bits32, address, out);
}

bool decode_x86_listing_plain(const uint8_t* code, size_t length, uint64_t address,
                              X86Instruction& out) {
    if (length != 0 && code[0] == 0x0F)
        return decode_rows<true, true, false, true>(code, length, CpuMode::Bits32, address, out);
    return decode_rows<true, true, true>(code, length, CpuMode::Bits32, address, out);
}

}  // namespace korvane
