// Placeholder until this family is written: renders "???" of one byte.
#include "disasm/families.h"
#include "disasm/text_out.h"

void decode_0f(DecodedInstruction& insn, const uint8_t* code, uint32_t& index, const PrefixState& prefixes) {
    text_out::put(insn.text, "???");
    text_out::put(insn.opcode_hex, "0F");
    text_out::put_hex2(insn.opcode_hex, code[index + 1]);
    insn.opcode_size = 2;
    insn.prefix_size = static_cast<uint8_t>(prefixes.prefix_count);
    index += 1;
}

TwoByteKind decode_0f_simple(uint8_t, bool, char (&text)[50]) {
    text_out::set(text, "???");
    return TwoByteKind::Complete;
}
