// Listing lines, written by hand rather than through a printf per line: a
// listing of a large code section is millions of lines.
#include "disasm/listing.h"

#include <cstring>

#include "disasm/text_out.h"

std::string g_listing_text;

void upper_case_ascii(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - ('a' - 'A'));
}

void append_line(std::string& out, const DecodedInstruction& insn, ListingStyle style, LineEnding ending) {
    const size_t column = style == ListingStyle::Pe ? 16 : 12;
    const size_t hex_len = std::strlen(insn.opcode_hex);
    const size_t text_len = std::strlen(insn.text);
    const size_t remark_len = std::strlen(insn.remark);
    const size_t pad = hex_len < column ? column - hex_len : 0;

    // The fields are bounded (63 + 255 + 255 characters), so one stack buffer
    // holds any line and the string is appended to once.
    char line[8 + 3 + 16 + sizeof insn.opcode_hex + 4 + sizeof insn.text + sizeof insn.remark + 2];
    char* p = line;
    for (int shift = 28; shift >= 0; shift -= 4) *p++ = text_out::kHexDigits[(insn.address >> shift) & 0xF];
    *p++ = ':';
    *p++ = ' ';
    *p++ = ' ';
    std::memset(p, ' ', pad);
    p += pad;
    std::memcpy(p, insn.opcode_hex, hex_len);
    p += hex_len;
    std::memcpy(p, "   \t", 4);
    p += 4;
    std::memcpy(p, insn.text, text_len);
    p += text_len;
    std::memcpy(p, insn.remark, remark_len);
    p += remark_len;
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

uint32_t list_to_text(std::string& out, const uint8_t* code, uint32_t start, uint32_t count, ListingStyle style,
                      LineEnding ending) {
    out.reserve(out.size() + listing_capacity_hint(count));
    return for_each_instruction(code, start, count, true, [&](const DecodedInstruction& insn) {
        append_line(out, insn, style, ending);
    });
}

void list_code(const uint8_t* code, uint32_t start, uint32_t count) {
    g_listing_text.clear();
    list_to_text(g_listing_text, code, start, count, ListingStyle::Pe, LineEnding::CrLf);
}

void append_listing_line(const DecodedInstruction& insn) {
    append_line(g_listing_text, insn, ListingStyle::Pe, LineEnding::CrLf);
}

void append_shellcode_line(std::string& out, const DecodedInstruction& insn) {
    append_line(out, insn, ListingStyle::Shellcode, LineEnding::CrLf);
}

std::string get_listing_text() { return g_listing_text; }
