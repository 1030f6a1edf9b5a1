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

}  // namespace korvane
