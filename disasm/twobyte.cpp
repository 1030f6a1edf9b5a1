// Two-byte (0F xx) dispatch: classifies the second opcode byte, decodes the
// forms without a ModRM byte itself (system instructions, near conditional
// jumps, bswap, undefined bytes) and hands the ModRM forms to the memory or
// the register decoder.

#include "disasm/families.h"
#include "disasm/memory_operand.h"
#include "disasm/text_out.h"

namespace korvane {

namespace {

using K = TwoByteKind;

struct KindRange {
    uint8_t first, last;
    TwoByteKind kind;
};

// Every second byte not listed is Complete: a named instruction below, or "???".
constexpr KindRange kKindRanges[] = {
    {0x00, 0x03, K::ModrmForm},    {0x0D, 0x0D, K::ModrmForm},    {0x10, 0x18, K::ModrmForm},
    {0x28, 0x2A, K::ModrmForm},    {0x2C, 0x2F, K::ModrmForm},    {0x40, 0x4F, K::ModrmForm},
    {0x51, 0x59, K::ModrmForm},    {0x5C, 0x6B, K::ModrmForm},    {0x6E, 0x70, K::ModrmForm},
    {0x74, 0x76, K::ModrmForm},    {0x7E, 0x7F, K::ModrmForm},    {0x90, 0x9F, K::ModrmForm},
    {0xA3, 0xA5, K::ModrmForm},    {0xAB, 0xB7, K::ModrmForm},    {0xBB, 0xC2, K::ModrmForm},
    {0xC4, 0xC6, K::ModrmForm},    {0xD1, 0xD3, K::ModrmForm},    {0xD5, 0xD5, K::ModrmForm},
    {0xD7, 0xE5, K::ModrmForm},    {0xE7, 0xEF, K::ModrmForm},    {0xF1, 0xF3, K::ModrmForm},
    {0xF5, 0xFA, K::ModrmForm},    {0xFC, 0xFE, K::ModrmForm},    {0x80, 0x8F, K::NearJump},
    {0x20, 0x23, K::RegisterOnly}, {0x50, 0x50, K::RegisterOnly}, {0x71, 0x72, K::RegisterOnly},
    {0xBA, 0xBA, K::RegisterOnly}, {0xC7, 0xC7, K::Cmpxchg8b},
};

struct NamedComplete {
    uint8_t b2;
    const char* name;
};

// "SysCall" keeps its two capitals; C8..CF (bswap) are built from the register.
constexpr NamedComplete kNamedComplete[] = {
    {0x05, "SysCall"}, {0x06, "clts"},     {0x07, "sysret"},  {0x08, "invd"},   {0x09, "wbinvd"},
    {0x0B, "ud2"},     {0x0E, "femms"},    {0x30, "wrmsr"},   {0x31, "rdtsc"},  {0x32, "rdmsr"},
    {0x33, "rdpmc"},   {0x34, "sysenter"}, {0x35, "sysexit"}, {0x77, "emms"},   {0xA0, "push fs"},
    {0xA1, "pop fs"},  {0xA2, "cpuid"},    {0xA8, "push gs"}, {0xA9, "pop gs"}, {0xAA, "rsm"},
};

struct Classes {
    TwoByteKind kind[256];
    const char* complete_name[256];  // Complete: the text; "???" for undefined bytes
};

constexpr Classes make_classes() {
    Classes c{};
    for (int b = 0; b < 256; ++b) {
        c.kind[b] = K::Complete;
        c.complete_name[b] = "???";
    }
    for (const auto& r : kKindRanges)
        for (int b = r.first; b <= r.last; ++b) c.kind[b] = r.kind;
    for (const auto& n : kNamedComplete) c.complete_name[n.b2] = n.name;
    return c;
}

constexpr Classes kClasses = make_classes();

// Condition names of the near jumps ("jpe"/"jpo" where the short jumps say "jp"/"jnp").
constexpr const char* kNearJumpNames[16] = {
    "jo ", "jno ", "jb ",  "jnb ", "jz ", "jnz ", "jbe ", "ja ",
    "js ", "jns ", "jpe ", "jpo ", "jl ", "jge ", "jle ", "jg ",
};

void finish_short(DecodedInstruction& insn, uint8_t b2, const char* text, uint32_t& index,
                  const PrefixState& prefixes) {
    text_out::put(insn.text, text);
    text_out::put_hex2(insn.opcode_hex, b2);
    insn.opcode_size = 2;
    insn.prefix_size = static_cast<uint8_t>(prefixes.prefix_count);
    index += 1;
}

void decode_modrm(DecodedInstruction& insn, const uint8_t* code, uint32_t& index, uint8_t b2,
                  bool memory, const PrefixState& prefixes) {
    index += 1;  // onto b2
    if (memory)
        decode_0f_memory(insn, code, index, b2, prefixes);
    else
        decode_0f_register(insn, code, index, b2, prefixes);
    insn.prefix_size = static_cast<uint8_t>(prefixes.prefix_count);
    insn.opcode_size = static_cast<uint8_t>(insn.opcode_size + 1);  // the 0F byte
}

}  // namespace

TwoByteKind decode_0f_simple(uint8_t b2, bool opsize_prefix, char (&text)[50]) {
    const TwoByteKind kind = kClasses.kind[b2];
    text[0] = '\0';
    switch (kind) {
    case K::Complete:
        if (b2 >= 0xC8 && b2 <= 0xCF) {
            text_out::put(text, "bswap ");
            text_out::put(text, reg_name(opsize_prefix ? 1 : 2, b2 - 0xC8));
        } else {
            text_out::put(text, kClasses.complete_name[b2]);
        }
        break;
    case K::NearJump: text_out::put(text, kNearJumpNames[b2 - 0x80]); break;
    case K::RegisterOnly: text_out::put(text, "???"); break;
    case K::Cmpxchg8b: text_out::put(text, "cmpxchg8b"); break;
    case K::ModrmForm: break;
    }
    return kind;
}

void decode_0f(DecodedInstruction& insn, const uint8_t* code, uint32_t& index,
               const PrefixState& prefixes) {
    const uint8_t b2 = code[index + 1];
    const uint8_t m = code[index + 2];
    text_out::put(insn.opcode_hex, "0F");

    char text[50];
    switch (decode_0f_simple(b2, prefixes.opsize_prefix, text)) {
    case K::Complete: finish_short(insn, b2, text, index, prefixes); break;
    case K::NearJump: {
        // rel32 whatever the operand size: a 66 prefix only moves the target by one.
        const OperandValue rel = read_dword_operand(code, index + 2);
        const uint32_t target =
            insn.address + static_cast<uint32_t>(prefixes.prefix_count) + rel.value + 6;
        TextCursor t = TextCursor::append_to(insn.text);
        t.put(text);
        t.put_hex(target, 8);
        t.finish();
        TextCursor h = TextCursor::append_to(insn.opcode_hex);
        h.put_hex2(b2);
        h.put_char(' ');
        h.put_hex(rel.stream_order, 8);
        h.finish();
        insn.opcode_size = 6;
        insn.prefix_size = static_cast<uint8_t>(prefixes.prefix_count);
        index += 5;
        break;
    }
    case K::ModrmForm: decode_modrm(insn, code, index, b2, m <= 0xBF, prefixes); break;
    case K::RegisterOnly:
        if (m >= 0xC0)
            decode_modrm(insn, code, index, b2, false, prefixes);
        else
            finish_short(insn, b2, "???", index, prefixes);
        break;
    case K::Cmpxchg8b:
        // Only mod 0 with reg 1 is decoded; the register and displacement
        // forms stay a two-byte "???" so the next byte decodes on its own.
        if (m >= 0x08 && m <= 0x0F)
            decode_modrm(insn, code, index, b2, true, prefixes);
        else
            finish_short(insn, b2, "???", index, prefixes);
        break;
    }
}

}  // namespace korvane
