#pragma once
// The formatter: an X86Instruction's text in the listing's conventions
// (lower-case mnemonics and registers, "Dword ptr DS:[...]" memory operands
// with the index before the base, upper-case hex without suffix, operands
// separated by a comma), with xmm/ymm/zmm, {k1}{z}, {1toN} and rounding.

#include <cstddef>

#include "disasm/x86_record.h"

namespace korvane {

// Writes the text into out[0, capacity) (always NUL-terminated, cut when it
// does not fit); gives the length written.
size_t format_x86(const X86Instruction& insn, char* out, size_t capacity);

struct DecodedInstruction;

// The 32-bit listing's style of the same record, with the row's own listing
// texts (isa::kListingRows): the mnemonic and its operands (", " between
// them) appended to insn.text, the row's remark to insn.remark, and the bytes
// from the opcode on to insn.opcode_hex, run together up to the immediates,
// which stand apart from a word up. `body` holds the bytes after the
// prefixes, `next` is the address after the instruction and `rep_f3` says
// that F3 stands right before the opcode. Gives the bytes from body on.
uint8_t format_listing(const X86Instruction& insn, const uint8_t* body, uint32_t next, bool rep_f3,
                       DecodedInstruction& out);

}  // namespace korvane
