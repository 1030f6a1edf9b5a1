#pragma once
// The memory operand of a ModRM instruction (mod 0, 1 or 2), shared by the
// one-byte and the two-byte memory decoders. One call decodes ModRM, SIB and
// displacement, appends "<keyword> ptr <segment>:[<expression>]" to the
// instruction text and the opcode, ModRM, SIB and displacement bytes to the
// hex text, and tells the caller how many bytes it consumed, so that the
// caller can place its immediate right behind.
//
// The two layouts differ only in the "h" after displacements and in the
// blanks of the hex text; both are described by the form table in
// memory_operand.cpp.

#include <cstdint>

#include "disasm/instruction.h"
#include "disasm/text_out.h"

namespace korvane {

// Which decoder renders: the one-byte forms put "h" behind 8-bit and SIB
// 32-bit displacements and a blank after the opcode of SIB forms with a
// 32-bit displacement; the two-byte forms do neither.
enum class MemoryLayout : uint8_t { OneByte, TwoByte };

// What the caller needs to know about the addressing form it just rendered
// (for the immediate rules and the remarks that depend on the form).
struct MemoryOperandInfo {
    uint8_t length;          // ModRM + SIB + displacement bytes
    uint32_t immediate_pos;  // offset in the code of the byte after the displacement
    uint8_t mod;             // ModRM bits 7-6 (0, 1 or 2)
    uint8_t reg;             // ModRM bits 5-3
    bool address16;          // 16-bit addressing (67 prefix)
    bool has_sib;            // a SIB byte follows the ModRM byte
    bool absolute;           // no base register: [disp32], [index+disp32], [disp16]
};

// Reads the ModRM byte at code[modrm_pos] and what follows it (at most 6
// bytes). Appends the memory operand with `keyword` to `text`, and `opcode`,
// ModRM, SIB and displacement to `hex` in the given layout. Segment: the
// override when `prefixes.segment_prefix`, else SS for EBP/ESP/BP based
// forms and DS for the others. The immediate, if any, starts at
// code[result.immediate_pos] (= modrm_pos + result.length).
MemoryOperandInfo render_memory_operand(TextCursor& text, TextCursor& hex, const uint8_t* code,
                                        uint32_t modrm_pos, uint8_t opcode, const char* keyword,
                                        const PrefixState& prefixes, MemoryLayout layout);

// Only the lengths (ModRM + SIB + displacement) of the addressing form at
// code[modrm_pos], for callers that skip an operand without showing it.
uint8_t memory_operand_length(const uint8_t* code, uint32_t modrm_pos, bool address16);

}  // namespace korvane
