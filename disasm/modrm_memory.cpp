// Placeholder until this family is written: renders "???" of one byte.
#include "disasm/families.h"
#include "disasm/text_out.h"

void decode_modrm_memory(DecodedInstruction& insn, const uint8_t*, uint32_t&, uint8_t opcode, int, int,
                         const char*, const PrefixState&) {
    text_out::put(insn.text, "???");
    text_out::put_hex2(insn.opcode_hex, opcode);
    insn.opcode_size = 1;
}
