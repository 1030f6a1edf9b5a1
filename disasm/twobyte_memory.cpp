// Placeholder until this family is written: renders "???" of one byte.
#include "disasm/families.h"
#include "disasm/text_out.h"

void decode_0f_memory(DecodedInstruction& insn, const uint8_t*, uint32_t&, uint8_t opcode2, const PrefixState&) {
    text_out::put(insn.text, "???");
    text_out::put_hex2(insn.opcode_hex, opcode2);
    insn.opcode_size = 1;
}
