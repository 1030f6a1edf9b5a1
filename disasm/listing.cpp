// Listing lines, written by hand rather than through a printf per line: a
// listing of a large code section is millions of lines.
#include "disasm/listing.h"

#include <cstring>

#include "disasm/text_out.h"

namespace korvane {

std::string g_listing_text;

void upper_case_ascii(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - ('a' - 'A'));
}

void upper_case_text(DecodedInstruction& insn) {
    // Per byte b of a word: the high bit of (b & 7F) + (80 - 'a') is set from
    // 'a' on, that of (b & 7F) + (80 - 'z' - 1) from past 'z' on; their
    // difference, restricted to bytes below 80, marks exactly a-z, and 20 is
    // taken off those bytes. Bytes after the NUL may change too: they are not
    // part of the text.
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    static_assert(sizeof insn.text % 8 == 0);
    for (size_t at = 0; at < sizeof insn.text; at += 8) {
        uint64_t w;
        std::memcpy(&w, insn.text + at, 8);
        const uint64_t low7 = w & ~kHigh;
        const uint64_t from_a = low7 + kOnes * (0x80 - 'a');
        const uint64_t past_z = low7 + kOnes * (0x80 - 'z' - 1);
        const uint64_t letters = (from_a ^ past_z) & ~w & kHigh;
        const uint64_t upper = w ^ (letters >> 2);
        std::memcpy(insn.text + at, &upper, 8);
        if ((w - kOnes) & ~w & kHigh) return;  // the NUL was in this word
    }
}

namespace {

// Copies n bytes of a field in 16-byte chunks: the field's array is a
// multiple of 16 long and the line buffer has 16 bytes of slack, so the
// chunks stay inside both; what a chunk writes past n is overwritten next.
inline char* copy_field(char* dst, const char* field, size_t n) {
    for (size_t i = 0; i < n; i += 16) std::memcpy(dst + i, field + i, 16);
    return dst + n;
}

}  // namespace

void append_line(std::string& out, const DecodedInstruction& insn, ListingStyle style,
                 LineEnding ending) {
    const size_t column = style == ListingStyle::Pe ? 16 : 12;
    const size_t hex_len = std::strlen(insn.opcode_hex);
    const size_t text_len = std::strlen(insn.text);
    const size_t remark_len = std::strlen(insn.remark);
    const size_t pad = hex_len < column ? column - hex_len : 0;

    // The fields are bounded (63 + 255 + 255 characters), so one stack buffer
    // holds any line and the string is appended to once.
    static_assert(sizeof insn.opcode_hex % 16 == 0 && sizeof insn.text % 16 == 0 &&
                  sizeof insn.remark % 16 == 0);
    char line[8 + 3 + 16 + sizeof insn.opcode_hex + 4 + sizeof insn.text + sizeof insn.remark + 2 +
              16];
    char* p = line;
    for (int shift = 24; shift >= 0; shift -= 8, p += 2)
        std::memcpy(p, text_out::kHexPairs.pair[(insn.address >> shift) & 0xFF], 2);
    *p++ = ':';
    *p++ = ' ';
    *p++ = ' ';
    std::memset(p, ' ', 16);  // at most 16 columns of padding
    p += pad;
    p = copy_field(p, insn.opcode_hex, hex_len);
    std::memcpy(p, "   \t", 4);
    p += 4;
    p = copy_field(p, insn.text, text_len);
    p = copy_field(p, insn.remark, remark_len);
    if (ending == LineEnding::CrLf) *p++ = '\r';
    *p++ = '\n';
    out.append(line, static_cast<size_t>(p - line));
}

size_t listing_capacity_hint(uint32_t count) {
    // Real code averages three to four bytes and 45 to 60 characters per
    // line; 20 characters per byte covers dense one-byte code too, and the
    // string still grows by itself if the estimate falls short.
    return static_cast<size_t>(count) * 20 + 64;
}

uint32_t list_to_text(std::string& out, const uint8_t* code, uint32_t length, uint32_t start,
                      uint32_t count, ListingStyle style, LineEnding ending, CpuMode mode) {
    const ListingRange range = clip_range(length, start, count);
    out.reserve(out.size() + listing_capacity_hint(range.end - range.begin));
    return for_each_instruction(
        code, length, start, count, true, mode,
        [&](const DecodedInstruction& insn) { append_line(out, insn, style, ending); });
}

void list_code(const uint8_t* code, uint32_t length, uint32_t start, uint32_t count, CpuMode mode) {
    g_listing_text.clear();
    list_to_text(g_listing_text, code, length, start, count, ListingStyle::Pe, LineEnding::CrLf,
                 mode);
}

void list_code(const uint8_t* code, uint32_t start, uint32_t count, CpuMode mode) {
    // The range is the caller's promise; its end is the buffer's end for us.
    const uint64_t end = static_cast<uint64_t>(start) + count;
    list_code(code, end > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(end), start, count, mode);
}

void append_listing_line(const DecodedInstruction& insn) {
    append_line(g_listing_text, insn, ListingStyle::Pe, LineEnding::CrLf);
}

void append_shellcode_line(std::string& out, const DecodedInstruction& insn) {
    append_line(out, insn, ListingStyle::Shellcode, LineEnding::CrLf);
}

std::string get_listing_text() {
    return g_listing_text;
}

}  // namespace korvane
