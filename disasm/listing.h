#pragma once
// Listings: a run of code bytes turned into one line per instruction
// (address, opcode bytes, upper-cased text, remark). One loop serves the PE
// listing, the shellcode tool and the command line.

#include <cstdint>
#include <string>

#include "disasm/instruction.h"

namespace korvane {

// Listings number their lines from here, whatever the code's real address.
inline constexpr uint32_t kListingBaseAddress = 0x00401000;

enum class ListingStyle {
    Shellcode,  // opcode bytes right-aligned in 12 columns
    Pe,         // ... in 16 columns
};

enum class LineEnding { CrLf, Lf };

// Converts a-z to A-Z in place and leaves every other byte alone (the texts
// are 8-bit; only ASCII letters change case).
void upper_case_ascii(char* text);

// The same for the record's text, eight bytes at a time (the loop's hot
// path): it may read the whole array, never past it.
void upper_case_text(DecodedInstruction& insn);

// The part of [start, start + count) that lies in a buffer of `length` bytes.
struct ListingRange {
    uint32_t begin, end;
};
inline ListingRange clip_range(uint32_t length, uint32_t start, uint32_t count) {
    const uint64_t end = static_cast<uint64_t>(start) + count;
    if (start >= length) return {length, length};
    return {start, end < length ? static_cast<uint32_t>(end) : length};
}

// The listing loop. Lists code[start, start + count) of a buffer of `length`
// bytes and calls on_instruction(const DecodedInstruction&) once per
// instruction, with the record's address on the instruction and its text
// upper-cased when `upper_case` is set. Instructions are decoded against the
// end of the range, so one cut off by it becomes a single "???" entry and the
// loop ends exactly at the range's end. A range reaching past the buffer (a
// hostile header's entry point and code size) is clipped to it: nothing at or
// past code[length] is read. Returns the number of instructions.
// `mode` selects 16-, 32- or 64-bit code (the listing of an AMD64 image or
// of x64 shellcode passes CpuMode::Bits64); the form without it lists 32-bit
// code.
template <typename OnInstruction>
uint32_t for_each_instruction(const uint8_t* code, uint32_t length, uint32_t start, uint32_t count,
                              bool upper_case, CpuMode mode, OnInstruction&& on_instruction) {
    DecodedInstruction insn;
    insn.address = kListingBaseAddress;
    reset_instruction(insn);
    const ListingRange range = clip_range(length, start, count);
    const uint32_t end = range.end;
    uint32_t index = range.begin;
    uint32_t instructions = 0;
    while (index < end) {
        index = decode_instruction_at(insn, code, end, index, mode);
        if (upper_case) upper_case_text(insn);
        on_instruction(static_cast<const DecodedInstruction&>(insn));
        insn.address += static_cast<uint32_t>(insn.opcode_size) + insn.prefix_size;
        reset_instruction(insn);
        ++index;
        ++instructions;
    }
    return instructions;
}

template <typename OnInstruction>
uint32_t for_each_instruction(const uint8_t* code, uint32_t length, uint32_t start, uint32_t count,
                              bool upper_case, OnInstruction&& on_instruction) {
    return for_each_instruction(code, length, start, count, upper_case, CpuMode::Bits32,
                                static_cast<OnInstruction&&>(on_instruction));
}

// Appends one line: "%08X:  %12s   \t%s%s" and the ending (16 columns for the
// PE style). An opcode_hex wider than its column is not cut; the line is
// never cut either (it is appended straight to `out`).
void append_line(std::string& out, const DecodedInstruction& insn, ListingStyle style,
                 LineEnding ending);

// A generous estimate of the text a listing of `count` bytes needs, so the
// loop can reserve once instead of growing while it runs.
size_t listing_capacity_hint(uint32_t count);

// Lists code[start, start + count) of a buffer of `length` bytes (clipped
// to it) as lines appended to `out`; returns the number of instructions.
uint32_t list_to_text(std::string& out, const uint8_t* code, uint32_t length, uint32_t start,
                      uint32_t count, ListingStyle style, LineEnding ending,
                      CpuMode mode = CpuMode::Bits32);

// The last PE listing, shown by the PE disassembly window.
extern std::string g_listing_text;

// Replaces g_listing_text by the PE listing of code[start, start + count).
// The caller guarantees that the range lies in the buffer; callers that know
// the buffer's length use the second form, which clips the range to it.
void list_code(const uint8_t* code, uint32_t start, uint32_t count, CpuMode mode = CpuMode::Bits32);
void list_code(const uint8_t* code, uint32_t length, uint32_t start, uint32_t count,
               CpuMode mode = CpuMode::Bits32);

// Appends the PE line of `insn` to g_listing_text.
void append_listing_line(const DecodedInstruction& insn);

// Appends the shellcode line of `insn` (ended by "\r\n") to `out`, the
// shellcode tool's output text.
void append_shellcode_line(std::string& out, const DecodedInstruction& insn);

// A copy of g_listing_text.
std::string get_listing_text();

}  // namespace korvane
