// The decoder frame: the prefix stage, the repeated-prefix entries, the
// dispatch of the opcode byte to its family, and the guarantee that every
// family may read kDecodeWindow bytes without looking at the buffer's length.
//
// Two rules of this frame go beyond "decode what is there":
//
// * Every entry's opcode_size + prefix_size equals the bytes it consumed.
//   A repeated or misplaced prefix that follows other prefixes (F0 66 66,
//   66 F3 90, 66 2E 3E) ends an entry that covers all the prefixes before it;
//   those extra bytes are counted in prefix_size, so a listing's address never
//   lags behind its bytes. The entry's text, remark and hex are otherwise the
//   usual repeated-prefix ones. A second segment prefix always ends the entry
//   on the first one, however many other prefixes stand between the two;
//   those start the next entry.
//
// * Cut-off instructions. When an instruction would need bytes at or past the
//   end of the data, the entry becomes text "???", an empty remark, the
//   remaining bytes as run-together hex ("0F10"), opcode_size = the remaining
//   bytes and prefix_size 0, and index ends on the data's last byte. A listing
//   therefore always ends exactly at the end of its range, and no byte is
//   shown as part of an instruction it cannot belong to. The instruction is
//   first decoded from a zero-padded copy of the remaining bytes, so nothing
//   past the data is ever read; that decode is kept only when it fits.
#include <cstring>
#include <initializer_list>

#include "disasm/families.h"
#include "disasm/group_names.h"
#include "disasm/isa/x86_table.h"
#include "disasm/text_out.h"
#include "disasm/twobyte_names.h"
#include "disasm/x86_decode.h"
#include "disasm/x86_format.h"

namespace korvane {

namespace {

enum PrefixKind : uint8_t { kNoPrefix, kSegment, kOpsize, kAddrsize, kLock, kRepeat };

// Segment number by prefix byte for the six segment overrides.
constexpr int segment_of_prefix(uint8_t b) {
    switch (b) {
    case 0x26: return 0;
    case 0x2E: return 1;
    case 0x36: return 2;
    case 0x3E: return 3;
    case 0x64: return 4;
    default: return 5;  // 0x65
    }
}

struct PrefixTable {
    PrefixKind kind[256] = {};
    constexpr PrefixTable() {
        for (uint8_t b : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65}) kind[b] = kSegment;
        kind[0x66] = kOpsize;
        kind[0x67] = kAddrsize;
        kind[0xF0] = kLock;
        kind[0xF2] = kRepeat;
        kind[0xF3] = kRepeat;
    }
};
constexpr PrefixTable kPrefixes;

// What may follow a repeat prefix: a string opcode, or 0F and a second byte
// with a scalar form (has_scalar_form).
struct StringOpcodes {
    bool is_string[256] = {};
    constexpr StringOpcodes() {
        for (int b = 0xA4; b <= 0xA7; ++b) is_string[b] = true;
        for (int b = 0xAA; b <= 0xAF; ++b) is_string[b] = true;
    }
};
constexpr StringOpcodes kStringOpcodes;

// The 0F opcodes without ModRM that the table decodes for the listing: the
// system and MMX-state instructions, the segment pushes and pops, and the
// near jumps and bswap except under 66 (whose rel32 and 16-bit register
// names stay their family's).
// The ModRM forms of cmovcc, setcc, bt*, imul, cmpxchg, xadd, movzx and
// movsx are the table's too.
enum TwoByteTableForm : uint8_t { kFamily, kTableAlways, kTableWithout66, kTableModrm };
struct TwoByteTable {
    TwoByteTableForm form[256] = {};
    constexpr TwoByteTable() {
        for (uint8_t b : {0x05, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x0E, 0x30, 0x31, 0x32,
                          0x33, 0x34, 0x35, 0x77, 0xA0, 0xA1, 0xA2, 0xA8, 0xA9, 0xAA})
            form[b] = kTableAlways;
        for (int b = 0x80; b <= 0x8F; ++b) form[b] = kTableWithout66;
        for (int b = 0xC8; b <= 0xCF; ++b) form[b] = kTableWithout66;
        for (int b = 0x40; b <= 0x4F; ++b) form[b] = kTableModrm;
        for (int b = 0x90; b <= 0x9F; ++b) form[b] = kTableModrm;
        for (uint8_t b :
             {0xA3, 0xAB, 0xAF, 0xB0, 0xB1, 0xB3, 0xB6, 0xB7, 0xBB, 0xBE, 0xBF, 0xC0, 0xC1})
            form[b] = kTableModrm;
    }
};
constexpr TwoByteTable kTwoByteTable;

// Whether the 0F opcode at code[index] is the table's (kTwoByteTable).
inline bool two_byte_is_table(const uint8_t* code, uint32_t index, bool opsize_prefix) {
    const uint8_t form = kTwoByteTable.form[code[index + 1]];
    return form == kTableAlways || form == kTableModrm ||
           (form == kTableWithout66 && !opsize_prefix);
}

inline void put_prefix_hex(DecodedInstruction& insn, uint8_t b) {
    TextCursor::append_to(insn.opcode_hex).put_hex2(b).put_char(':').finish();
}

// Finishes a repeated-prefix entry that ends on code[last]: the entry's own
// prefix byte is `own_size` bytes (1, or 0 for the segment entry, which counts
// its byte as a prefix) and everything before it counts as prefix bytes.
inline void end_prefix_entry(DecodedInstruction& insn, uint32_t start, uint32_t last,
                             uint8_t own_size, uint32_t& index) {
    uint32_t consumed = last - start + 1;
    insn.opcode_size = own_size;
    insn.prefix_size = static_cast<uint8_t>(consumed - own_size);
    index = last;
}

// An opcode the instruction table renders in the listing's style: the table
// decodes it behind the prefixes the frame accepted (each kind once, the
// lock left to the frame's "lock " and the repeat prefix only before a
// string instruction), and format_listing appends its texts to those the
// frame began. `start` is the entry's first byte, `index` the opcode's.
// False, with nothing written, when the table has no row for the bytes.
bool decode_from_table(DecodedInstruction& insn, const uint8_t* code, uint32_t start,
                       uint32_t& index, const PrefixState& p, uint32_t readable = 0) {
    uint8_t bytes[4 + 64];
    uint8_t n = 0;
    static constexpr uint8_t kSegmentPrefix[6] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};
    if (p.segment_prefix) bytes[n++] = kSegmentPrefix[p.segment];
    if (p.opsize_prefix) bytes[n++] = 0x66;
    if (p.addrsize_prefix) bytes[n++] = 0x67;
    const bool rep_f3 = p.rep_prefix && code[index - 1] == 0xF3;
    if (p.rep_prefix) bytes[n++] = code[index - 1];
    // The table reads an instruction's at most 15 bytes from a block of 64
    // without copying it again: the frame's window holds at least 24 bytes
    // from the opcode, and zeros stand for the rest (the 15-byte limit never
    // lets a decode take them).
    // Without prefixes and with 64 bytes readable (`readable`: the bytes from
    // the opcode on, 0 if unknown) the bytes are read where they stand.
    const bool direct = n == 0 && readable >= 64;
    if (!direct) {
        std::memcpy(bytes + n, code + index, 24);
        std::memset(bytes + n + 24, 0, sizeof bytes - n - 24);
    }
    X86Instruction x;
    const uint32_t before = index - start;  // the prefixes, lock included
    // The frame reaches C4, C5, 62 and 8F only where they do not start a valid
    // VEX, EVEX or XOP encoding (decode_instruction asked the table first).
    const uint8_t op = code[index];
    const bool legacy = op == 0xC4 || op == 0xC5 || op == 0x62 || op == 0x8F;
    const uint8_t* const from = direct ? code + index : bytes;
    const size_t available = direct ? readable : sizeof bytes;
    const uint64_t address = insn.address + before - n;
    // Without a prefix byte in front the table skips its prefix stage.
    if (!(n == 0 && !legacy ? decode_x86_listing_plain(from, available, address, x)
                            : decode_x86_listing(from, available, address, x, legacy)))
        return false;
    x.lock = p.lock_prefix;
    const uint32_t next = static_cast<uint32_t>(insn.address) + before + x.length - n;
    const uint8_t size = format_listing(x, code + index, next, rep_f3, insn);
    insn.opcode_size = size;
    // A string instruction counts its repeat prefix; nothing else here can follow one.
    insn.prefix_size = static_cast<uint8_t>(p.rep_prefix ? p.total_prefix_count : p.prefix_count);
    index += size - 1u;
    return true;
}

// decode_from_table for an opcode whose every form has a row (the listing's
// own rows included); should a form ever lack one, "???" over the opcode
// byte, so the listing moves on.
void decode_table_or_undefined(DecodedInstruction& insn, const uint8_t* code, uint32_t start,
                               uint32_t& index, const PrefixState& p, uint32_t readable = 0) {
    if (decode_from_table(insn, code, start, index, p, readable)) return;
    TextCursor::append_to(insn.text).put("???").finish();
    TextCursor::append_to(insn.opcode_hex).put_hex2(code[index]).finish();
    insn.opcode_size = 1;
    insn.prefix_size = static_cast<uint8_t>(p.prefix_count);
}

// Decodes the instruction at code[index]; code holds at least kDecodeWindow
// readable bytes from there. `looked_at` receives the furthest position the
// prefix stage inspected to decide where the entry ends (the repeat prefix
// looks ahead at its follower), so a caller decoding from a padded copy can
// tell a decision taken on padding.
void decode_in_window(DecodedInstruction& insn, const uint8_t* code, uint32_t& index,
                      uint32_t& looked_at) {
    PrefixState p;
    const uint32_t start = index;
    uint32_t first_segment_pos = 0;
    uint8_t first_segment_byte = 0;

    // At most one prefix of each kind can be accepted before an opcode or a
    // repeated prefix ends the loop, so it never leaves the window.
    for (;;) {
        const uint8_t b = code[index];
        switch (kPrefixes.kind[b]) {
        case kNoPrefix: goto dispatch;
        case kOpsize:
            if (p.opsize_prefix) {
                text_out::set(insn.opcode_hex, "66:");
                text_out::set(insn.remark, "Prefix DataSize:");
                end_prefix_entry(insn, start, index - 1, 1, index);
                return;
            }
            p.opsize_prefix = true;
            p.operand_size = 1;
            p.size_keyword = "Word";
            break;
        case kAddrsize:
            if (p.addrsize_prefix) {
                text_out::set(insn.opcode_hex, "67:");
                text_out::set(insn.remark, "Prefix AddrSize:");
                end_prefix_entry(insn, start, index - 1, 1, index);
                return;
            }
            p.addrsize_prefix = true;
            p.address_size = 1;
            break;
        case kLock:
            if (p.lock_prefix) {
                insn.text[0] = '\0';
                text_out::set(insn.opcode_hex, "F0:");
                text_out::set(insn.remark, "Prefix LOCK:");
                end_prefix_entry(insn, start, index - 1, 1, index);
                return;
            }
            p.lock_prefix = true;
            text_out::set(insn.text, "lock ");
            break;
        case kRepeat: {
            put_prefix_hex(insn, b);
            const uint8_t next = code[index + 1];
            looked_at = next == 0x0F ? index + 2 : index + 1;
            if (kStringOpcodes.is_string[next] ||
                (next == 0x0F && has_scalar_form(code[index + 2]))) {
                p.rep_prefix = true;
                text_out::put(insn.text, b == 0xF2 ? "repne " : "repe ");
                ++index;
                goto dispatch;  // the repeated instruction follows directly
            }
            insn.text[0] = '\0';
            text_out::set(insn.remark, "Prefix REP:");
            end_prefix_entry(insn, start, index, 1, index);
            return;
        }
        case kSegment:
            if (p.segment_prefix) {
                // The entry ends on the first segment prefix; the prefixes
                // between the two (one 66, 67 or F0, or a longer run) start
                // the next entry, so no prefix is lost from the listing.
                insn.text[0] = '\0';
                insn.opcode_hex[0] = '\0';
                put_prefix_hex(insn, first_segment_byte);
                text_out::set(insn.remark, "Prefix ");
                text_out::put(insn.remark, segment_names[p.segment]);
                text_out::put(insn.remark, ":");
                end_prefix_entry(insn, start, first_segment_pos, 0, index);
                return;
            }
            p.segment_prefix = true;
            p.segment = segment_of_prefix(b);
            first_segment_pos = index;
            first_segment_byte = b;
            break;
        }
        put_prefix_hex(insn, b);
        ++index;
    }

dispatch:
    p.prefix_count = p.opsize_prefix + p.addrsize_prefix + p.segment_prefix + p.lock_prefix;
    p.total_prefix_count = p.prefix_count + p.rep_prefix;

    // Every one-byte opcode is the table's, and the 0F opcodes it states
    // (two_byte_is_table); the other 0F opcodes are their families'.
    if (code[index] != 0x0F) {
        decode_table_or_undefined(insn, code, start, index, p);
        return;
    }
    if (two_byte_is_table(code, index, p.opsize_prefix) &&
        decode_from_table(insn, code, start, index, p))
        return;
    decode_0f(insn, code, index, p);
}

}  // namespace

void decode_listing_families(DecodedInstruction& insn, const uint8_t* code, uint32_t length,
                             uint32_t& index) {
    const uint32_t remaining = length - index;
    uint32_t looked_at = 0;
    if (remaining >= kDecodeWindow) {
        decode_in_window(insn, code, index, looked_at);
        return;
    }
    uint8_t window[kDecodeWindow] = {};
    std::memcpy(window, code + index, remaining);
    uint32_t local = 0;
    decode_in_window(insn, window, local, looked_at);
    // Kept only when neither the instruction nor the repeat prefix's look at
    // its follower reached into the padding: "F3 0F" at the very end is cut
    // off, not a misplaced repeat prefix judged on a byte that is not there.
    if (local < remaining && looked_at < remaining) {
        index += local;
        return;
    }
    // Cut off by the end of the data: one entry holds what is left.
    reset_instruction(insn);
    text_out::set(insn.text, "???");
    // remaining < kDecodeWindow: the bytes fit the field.
    TextCursor::replace(insn.opcode_hex).put_bytes(window, static_cast<int>(remaining)).finish();
    insn.opcode_size = static_cast<uint8_t>(remaining);
    insn.prefix_size = 0;
    index = length - 1;
}

namespace {

// Fills the record from the table decoder's result: its text, the prefix
// bytes as "66:" and the rest run together, the selected mandatory prefix
// counted in opcode_size (as the scalar forms count their F3).
void fill_from_record(DecodedInstruction& insn, const X86Instruction& x, const uint8_t* code,
                      uint32_t length, uint32_t& index) {
    const uint32_t remaining = length - index;
    if (x.truncated || !x.valid) {
        // Undefined: "???" over the bytes read up to the opcode; cut off by
        // the end of the data: "???" over what is left.
        // Only the first byte: the next entry starts on the byte after it, so
        // data and misaligned code resynchronise as soon as they can. (The
        // 32-bit listing never gets here: its families keep their own
        // lengths for what they call "???".)
        const uint32_t n = x.truncated ? remaining : 1;
        text_out::set(insn.text, "???");
        TextCursor hex = TextCursor::replace(insn.opcode_hex);
        for (uint32_t i = 0; i < n && i < 24; ++i) hex.put_hex2(code[index + i]);
        hex.finish();
        insn.opcode_size = static_cast<uint8_t>(n);
        insn.prefix_size = 0;
        index += n - 1;
        return;
    }
    format_x86(x, insn.text, sizeof insn.text);
    // The immediate stands apart, as in the listing's two-byte forms ("0FC2C1 03").
    const uint32_t body_end = x.immediate_at ? x.immediate_at : x.length;
    const uint8_t* bytes = code + index;
    // At most 15 bytes: three characters each and the NUL always fit the
    // field, so the pairs are stored without a bound check per byte.
    static_assert(sizeof insn.opcode_hex >= 15 * 3 + 1);
    char* h = insn.opcode_hex;
    uint32_t i = 0;
    for (; i < x.prefix_bytes; ++i) {
        std::memcpy(h, text_out::kHexPairs.pair[bytes[i]], 2);
        h[2] = ':';
        h += 3;
    }
    for (; i < body_end; ++i, h += 2) std::memcpy(h, text_out::kHexPairs.pair[bytes[i]], 2);
    if (x.immediate_at) {
        *h++ = ' ';
        for (; i < x.length; ++i, h += 2) std::memcpy(h, text_out::kHexPairs.pair[bytes[i]], 2);
    }
    *h = '\0';
    const uint8_t counted =
        static_cast<uint8_t>(x.prefix_bytes - (x.mandatory && x.encoding == 0 ? 1 : 0));
    insn.prefix_size = counted;
    insn.opcode_size = static_cast<uint8_t>(x.length - counted);
    index += x.length - 1u;
}

// Whether the table decoder may know better than the families' entry just
// made from code[start]: the families said "???" or split off a repeat
// prefix, or the bytes are ones they do not describe (VEX, EVEX and XOP, the
// 0F 38 / 0F 3A maps, the exact-ModRM rows of 0F 01, C6 F8 and C7 F8, a 66
// or F2 prefix before 0F). Everything else keeps the families' text without
// asking the table at all.
// First bytes that may start an instruction the table decodes first.
struct PrefixOrEscape {
    bool first[256] = {};
    constexpr PrefixOrEscape() {
        for (uint8_t b : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3, 0x0F,
                          0xC4, 0xC5, 0x62, 0x8F, 0xC6, 0xC7, 0xDA})
            first[b] = true;
    }
};
constexpr PrefixOrEscape kPrefixOrEscape;

// The prefixes and the opcode bytes after them, seen without decoding.
struct FirstBytes {
    uint8_t opcode = 0, next = 0;  // the first byte after the prefixes and the one after it
    bool opsize_or_f2 = false;     // a 66 or F2 prefix
    bool repeated = false;         // a prefix kind seen twice: the families' prefix entry
    bool complete = false;         // the opcode and the byte after it lie in the data
};

FirstBytes first_bytes(const uint8_t* code, uint32_t start, uint32_t length) {
    FirstBytes f;
    unsigned seen = 0;
    uint32_t i = start;
    for (; i < length && i < start + 15; ++i) {
        const uint8_t p = code[i];
        unsigned kind;
        switch (p) {
        case 0x26:
        case 0x2E:
        case 0x36:
        case 0x3E:
        case 0x64:
        case 0x65: kind = 1; break;
        case 0x66:
            kind = 2;
            f.opsize_or_f2 = true;
            break;
        case 0x67: kind = 4; break;
        case 0xF0: kind = 8; break;
        case 0xF2:
            kind = 16;
            f.opsize_or_f2 = true;
            break;
        case 0xF3: kind = 16; break;
        default: kind = 0; break;
        }
        if (!kind) break;
        if (seen & kind) f.repeated = true;
        seen |= kind;
    }
    if (i + 1 < length) {
        f.complete = true;
        f.opcode = code[i];
        f.next = code[i + 1];
    }
    return f;
}

// Bytes whose instruction the families do not describe, when the table knows
// it (table_wins): VEX, EVEX and XOP, the 0F 38 / 0F 3A maps, a 66 or F2
// prefix before 0F, the hint nops 0F 19-1F, 0F 01, C6 F8, C7 F8 and DA E9.
bool table_first(const FirstBytes& f) {
    if (!f.complete || f.repeated) return false;
    switch (f.opcode) {
    case 0x0F:
        return f.opsize_or_f2 || f.next == 0x38 || f.next == 0x3A || f.next == 0x01 ||
               (f.next >= 0x19 && f.next <= 0x1F);
    case 0xC4:
    case 0xC5:
    case 0x62: return (f.next & 0xC0) == 0xC0;
    case 0x8F: return (f.next & 0x1F) >= 8;
    case 0xC6:
    case 0xC7: return f.next == 0xF8;
    case 0xDA: return f.next == 0xE9;  // fucompp, not "fisubr st(1)"
    default: return false;
    }
}

bool table_first(const uint8_t* code, uint32_t start, uint32_t length) {
    if (start + 1 >= length) return false;
    const uint8_t b = code[start], next = code[start + 1];
    switch (b) {
    case 0x0F:
        return next == 0x38 || next == 0x3A || next == 0x01 || (next >= 0x19 && next <= 0x1F);
    case 0xC4:
    case 0xC5:
    case 0x62: return (next & 0xC0) == 0xC0;
    case 0x8F: return (next & 0x1F) >= 8;
    case 0xC6:
    case 0xC7: return next == 0xF8;
    case 0xDA: return next == 0xE9;                                 // fucompp, not "fisubr st(1)"
    default: return table_first(first_bytes(code, start, length));  // prefixes
    }
}

// The table's decode replaces the families' entry whatever that says.
bool table_wins(const X86Instruction& x) {
    if (!x.valid) return false;
    if (x.encoding != 0 || x.map >= 2 || x.mandatory == 2 || x.mandatory == 4) return true;
    if (isa::kIsaRows[x.row].modrm >= 0) return true;  // 0F 01 C1 vmcall, C7 F8 xbegin ...
    return x.map == 1 && x.opcode >= 0x19 && x.opcode <= 0x1F;
}

bool starts_with(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Whether the listing's own families describe this encoding: if not (VEX,
// EVEX, the 0F 38 and 0F 3A maps, the 66- and F2-selected forms, the exact
// ModRM rows of 0F 01, and whatever they show as "???" or split into a
// prefix entry while the table knows it), the table decoder's text is used.
bool families_describe(const X86Instruction& x, const DecodedInstruction& legacy,
                       uint32_t legacy_bytes) {
    if (!x.valid) return true;
    // The listing keeps its own entries for the x87 register forms it calls
    // undefined (DD C8, DF C8, DB E4 ...). (The moves to and from control
    // and debug registers ignore mod: the table's three-byte move replaces a
    // two-byte "???" that lost the listing's step.)
    if (x.encoding == 0 && x.map == 0 && x.opcode >= 0xD8 && x.opcode <= 0xDF && x.modrm >= 0xC0)
        return true;
    if (legacy_bytes != x.length && starts_with(legacy.remark, "Prefix ")) {
        // The listing's repeated-prefix entries stay, except a repeat prefix
        // that selects a two-byte form (F3 0F 1E FB endbr32, F3 0F 6F movdqu).
        return !(x.map >= 1 && x.mandatory != 0 && std::strcmp(legacy.remark, "Prefix REP:") == 0);
    }
    if (x.encoding != 0 || x.map >= 2) return false;
    if (x.mandatory == 2 || x.mandatory == 4) return false;
    // The exact-ModRM rows: 0F 01 C1 vmcall, 0F 01 D0 xgetbv, C7 F8 xbegin ...
    if (isa::kIsaRows[x.row].modrm >= 0) return false;
    if (starts_with(legacy.text, "???") || starts_with(legacy.text, "lock ???")) return false;
    return true;
}

// Whether a families' entry may be one the table knows better: "???",
// "lock ???" or a "Prefix REP:" split off its follower.
inline bool questionable(const DecodedInstruction& insn) {
    return insn.text[0] == '?' || (insn.text[0] == 'l' && insn.text[5] == '?') ||
           (insn.remark[0] == 'P' && insn.remark[1] == 'r' && insn.remark[7] == 'R');
}

// A questionable entry made from code[start]: replaced by the table's when
// the listing's own rows and families do not describe the bytes
// (families_describe). `decoded`: the table's record of code[start], when it
// was already asked.
[[gnu::noinline]] void recheck_with_table(DecodedInstruction& insn, const uint8_t* code,
                                          uint32_t length, uint32_t& index, uint32_t start,
                                          const X86Instruction* decoded) {
    const uint64_t address = insn.address;
    X86Instruction own;
    if (!decoded) decode_x86(code + start, length - start, CpuMode::Bits32, address, own);
    const X86Instruction& x = decoded ? *decoded : own;
    if (families_describe(x, insn, index + 1 - start)) return;
    index = start;
    reset_instruction(insn);
    insn.address = address;
    fill_from_record(insn, x, code, length, index);
}

// An unprefixed one-byte opcode (every one is the table's) with 64 bytes
// readable from it: the table reads the bytes where they stand and
// format_listing writes the whole entry, with nothing for the frame to add.
// The listing's "???" (FE /2, DB /1 with memory) is checked as the frame's is.
// Gives the offset of the entry's last byte.
uint32_t decode_unprefixed(DecodedInstruction& insn, const uint8_t* code, uint32_t length,
                           uint32_t start) {
    const uint8_t* const at = code + start;
    X86Instruction x;
    uint32_t last = start;
    if (decode_x86_listing_plain(at, length - start, insn.address, x)) [[likely]] {
        const uint32_t next = static_cast<uint32_t>(insn.address) + x.length;
        const uint8_t size = format_listing(x, at, next, false, insn);
        insn.opcode_size = size;
        insn.prefix_size = 0;
        last = start + size - 1u;
        if (insn.text[0] != '?') [[likely]]
            return last;
    } else {
        // As decode_table_or_undefined: "???" over the opcode byte.
        TextCursor::append_to(insn.text).put("???").finish();
        TextCursor::append_to(insn.opcode_hex).put_hex2(at[0]).finish();
        insn.opcode_size = 1;
        insn.prefix_size = 0;
    }
    recheck_with_table(insn, code, length, last, start, nullptr);
    return last;
}

// 0F and a second byte the table does not take first, unprefixed, with a
// whole window: the table or the two-byte family, without the prefix stage.
void decode_unprefixed_0f(DecodedInstruction& insn, const uint8_t* code, uint32_t length,
                          uint32_t& index) {
    static constexpr PrefixState kNone;
    const uint32_t start = index;
    // The 0F opcodes the table states are its, as in the frame.
    if (!two_byte_is_table(code, index, false) ||
        !decode_from_table(insn, code, start, index, kNone, length - start))
        decode_0f(insn, code, index, kNone);
    if (questionable(insn)) recheck_with_table(insn, code, length, index, start, nullptr);
}

// The prefixes the frame passes on to the table unchanged when one stands
// alone before a one-byte opcode: 66 and the segment overrides, by their hex.
struct SinglePrefix {
    char hex[256][4] = {};
    constexpr SinglePrefix() {
        for (uint8_t b : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66}) {
            hex[b][0] = text_out::kHexPairs.pair[b][0];
            hex[b][1] = text_out::kHexPairs.pair[b][1];
            hex[b][2] = ':';
        }
    }
};
constexpr SinglePrefix kSinglePrefix;

// One 66 or segment prefix before a one-byte opcode (not a prefix or an
// escape), 64 bytes readable after it: what the frame's prefix stage and
// decode_from_table would make of it, with the table reading the bytes
// where they stand (the prefix is the one the frame would pass on).
void decode_one_prefix(DecodedInstruction& insn, const uint8_t* code, uint32_t length,
                       uint32_t& index) {
    const uint32_t start = index;
    X86Instruction x;
    std::memcpy(insn.opcode_hex, kSinglePrefix.hex[code[start]], 4);  // "66:" and the NUL
    if (!decode_x86_listing(code + start, length - start, insn.address, x)) {
        // As decode_table_or_undefined: "???" over the opcode byte.
        TextCursor::append_to(insn.text).put("???").finish();
        TextCursor::append_to(insn.opcode_hex).put_hex2(code[start + 1]).finish();
        insn.opcode_size = 1;
        insn.prefix_size = 1;
        ++index;
    } else {
        const uint32_t next = static_cast<uint32_t>(insn.address) + x.length;
        const uint8_t size = format_listing(x, code + start + 1, next, false, insn);
        insn.opcode_size = size;
        insn.prefix_size = 1;
        index += size;
    }
    if (questionable(insn)) recheck_with_table(insn, code, length, index, start, nullptr);
}

// The 32-bit listing of everything else (a prefix, an escape the table may
// take first, the last 64 bytes of the data): the table first where it knows
// bytes the frame does not describe, else the frame, whose "???" and
// split-off repeat prefixes are checked against the table afterwards.
[[gnu::noinline]] void decode_listing32(DecodedInstruction& insn, const uint8_t* code,
                                        uint32_t length, uint32_t& index) {
    const CpuMode mode = CpuMode::Bits32;
    const uint32_t start = index;
    const uint64_t address = insn.address;
    if (!kPrefixOrEscape.first[code[start]] && length - start >= kDecodeWindow) {
        // A one-byte opcode (0F is in kPrefixOrEscape) with no prefix and a
        // whole window: the frame would only pass the bytes on to the table.
        const PrefixState none;
        decode_table_or_undefined(insn, code, start, index, none, length - start);
        if (insn.text[0] == '?') recheck_with_table(insn, code, length, index, start, nullptr);
        return;
    }
    if (length - start >= 65 && kSinglePrefix.hex[code[start]][0] &&
        !kPrefixOrEscape.first[code[start + 1]])
        return decode_one_prefix(insn, code, length, index);
    X86Instruction x;
    bool decoded = false;
    if (kPrefixOrEscape.first[code[start]] && table_first(code, start, length)) {
        decode_x86(code + start, length - start, mode, address, x);
        decoded = true;
        if (table_wins(x)) {
            fill_from_record(insn, x, code, length, index);
            return;
        }
    }
    decode_listing_families(insn, code, length, index);
    if (questionable(insn))
        recheck_with_table(insn, code, length, index, start, decoded ? &x : nullptr);
}

// 16- and 64-bit code: the table's record and its text.
[[gnu::noinline]] void decode_table_mode(DecodedInstruction& insn, const uint8_t* code,
                                         uint32_t length, uint32_t& index, CpuMode mode) {
    X86Instruction x;
    decode_x86(code + index, length - index, mode, insn.address, x);
    fill_from_record(insn, x, code, length, index);
}

}  // namespace

uint32_t decode_instruction_at(DecodedInstruction& insn, const uint8_t* code, uint32_t length,
                               uint32_t index, CpuMode mode) {
    if (index >= length) return index;  // nothing to decode; the record stays as reset
    if (mode == CpuMode::Bits32 && length - index >= 64) {
        // Most of real code: no prefix before an opcode, far from the end.
        const uint8_t b0 = code[index];
        if (!kPrefixOrEscape.first[b0]) return decode_unprefixed(insn, code, length, index);
        if (b0 == 0x0F && !table_first(code, index, length)) {
            decode_unprefixed_0f(insn, code, length, index);
            return index;
        }
    }
    if (mode != CpuMode::Bits32)
        decode_table_mode(insn, code, length, index, mode);
    else
        decode_listing32(insn, code, length, index);
    return index;
}

void decode_instruction(DecodedInstruction& insn, const uint8_t* code, uint32_t length,
                        uint32_t& index, CpuMode mode) {
    index = decode_instruction_at(insn, code, length, index, mode);
}

OperandValue read_dword_operand(const uint8_t* code, uint32_t p) {
    const uint32_t b0 = code[p], b1 = code[p + 1], b2 = code[p + 2], b3 = code[p + 3];
    return {b0 | b1 << 8 | b2 << 16 | b3 << 24, b0 << 24 | b1 << 16 | b2 << 8 | b3};
}

OperandValue read_word_operand(const uint8_t* code, uint32_t p) {
    const uint32_t b0 = code[p], b1 = code[p + 1];
    return {b0 | b1 << 8, b0 << 8 | b1};
}

}  // namespace korvane
