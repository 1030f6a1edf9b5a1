// Placeholder frame: one "???" byte per call, until the prefix stage is written.
#include "disasm/families.h"
#include "disasm/text_out.h"

void reset_instruction(DecodedInstruction& insn) {
    insn.text[0] = insn.remark[0] = insn.opcode_hex[0] = '\0';
    insn.opcode_size = 1;
    insn.prefix_size = 0;
}

void decode_instruction(DecodedInstruction& insn, const uint8_t* code, uint32_t length, uint32_t& index) {
    if (index >= length) return;
    text_out::put(insn.text, "???");
    text_out::put_hex2(insn.opcode_hex, code[index]);
}

const char* alu_mnemonic(uint8_t) { return ""; }

OperandValue read_dword_operand(const uint8_t* code, uint32_t p) {
    uint32_t v = code[p] | code[p + 1] << 8 | code[p + 2] << 16 | static_cast<uint32_t>(code[p + 3]) << 24;
    return {v, __builtin_bswap32(v)};
}

OperandValue read_word_operand(const uint8_t* code, uint32_t p) {
    uint32_t v = code[p] | code[p + 1] << 8;
    return {v, ((v & 0xFF) << 8) | (v >> 8)};
}
