#pragma once
// The opcode families that decode_instruction dispatches to after the prefix
// stage. Internal to the disassembler.
//
// What a family may read: decode_instruction guarantees that at least
// kDecodeWindow bytes are readable from the instruction's first byte
// (prefixes included). Near the end of the data it decodes from a zero-padded
// copy, so no family needs to know the buffer's length; a family may read up
// to the longest instruction it decodes (at most 17 bytes from its opcode byte)
// without any check.
//
// Every family: `index` designates its opcode byte on entry (for the 0F
// decoders the second opcode byte); it appends to text, remark and
// opcode_hex, sets opcode_size and leaves `index` on the instruction's last
// byte. prefix_size is set by the frame afterwards unless stated otherwise.

#include <cstdint>

#include "disasm/instruction.h"

namespace korvane {

inline constexpr uint32_t kDecodeWindow = 32;

// The 32-bit listing texts of the families alone: the prefix stage and the
// dispatch below, without the table decoder that decode_instruction asks
// first for the encodings these families do not describe.
void decode_listing_families(DecodedInstruction& insn, const uint8_t* code, uint32_t length,
                             uint32_t& index);

// Two-byte dispatch: `index` on the 0F byte. Sets opcode_size (including the
// 0F byte) and prefix_size.
void decode_0f(DecodedInstruction& insn, const uint8_t* code, uint32_t& index,
               const PrefixState& prefixes);

enum class TwoByteKind {
    ModrmForm = 0,
    Complete = 1,
    NearJump = 2,
    RegisterOnly = 3,
    Cmpxchg8b = 4
};

// Classifies the second opcode byte; `text` receives the name of a Complete
// instruction, "???", a near-jump condition followed by a blank, or "".
TwoByteKind decode_0f_simple(uint8_t b2, bool opsize_prefix, char (&text)[50]);

// Two-byte ModRM opcodes, `index` on the second opcode byte; opcode_size
// counts from that byte on (plus the repeat prefix byte where it selects a
// scalar form); decode_0f adds one for the 0F byte.
void decode_0f_memory(DecodedInstruction& insn, const uint8_t* code, uint32_t& index,
                      uint8_t opcode2, const PrefixState& prefixes);
void decode_0f_register(DecodedInstruction& insn, const uint8_t* code, uint32_t& index,
                        uint8_t opcode2, const PrefixState& prefixes);

}  // namespace korvane
