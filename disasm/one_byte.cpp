// Placeholder until this family is written: renders "???" of one byte.
#include "disasm/families.h"
#include "disasm/text_out.h"

void decode_one_byte(DecodedInstruction& insn, const uint8_t* code, uint32_t& index, const PrefixState& prefixes) {
    text_out::put(insn.text, "???");
    text_out::put_hex2(insn.opcode_hex, code[index]);
    insn.opcode_size = 1;
    insn.prefix_size = static_cast<uint8_t>(prefixes.prefix_count);
}

const char* short_jump_mnemonic(uint8_t, bool) { return "???"; }
