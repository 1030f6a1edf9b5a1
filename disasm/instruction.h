#pragma once
// One decoded 32-bit x86 instruction and the prefix facts gathered before its opcode.

#include <cstdint>

#include "disasm/x86_record.h"

namespace korvane {

struct DecodedInstruction {
    char text[256];    // "lock "/"rep "/"repe "/"repne ", mnemonic, operands
    char remark[256];  // explanation, string operands or a warning
    // Upper-case hex of the instruction's bytes ("66:0108", "E8 10000000").
    // 64 bytes rather than 32: lock, segment, 66 and a repeat prefix in front
    // of an SSE form with SIB, disp32 and imm8 need more than 31 characters,
    // and every byte is shown rather than the field cut.
    char opcode_hex[64];
    // Owned by the listing loop; read for jump targets. 64 bits for 64-bit code (an image based
    // above 4 GiB); 32-bit decoding uses its low half.
    uint64_t address;
    uint8_t opcode_size;  // bytes not counted in prefix_size; 1 after reset
    uint8_t prefix_size;  // prefix bytes counted for the instruction; 0 after reset
};

struct PrefixState {
    bool opsize_prefix = false;          // 66 seen
    bool addrsize_prefix = false;        // 67 seen
    bool segment_prefix = false;         // a segment override seen
    int segment = 3;                     // index into segment_names; DS by default
    bool lock_prefix = false;            // F0 seen
    bool rep_prefix = false;             // F2 or F3 seen
    int operand_size = 2;                // register_names row for operands (1 after 66)
    int address_size = 2;                // register_names row for address registers (1 after 67)
    const char* size_keyword = "Dword";  // "Word" after 66
    int prefix_count = 0;                // 66 + 67 + segment + lock, each 0 or 1
    int total_prefix_count = 0;          // prefix_count + rep
};

// Shared name tables.
extern const char* const register_names[27];  // row * 9 + register; slot 8 of each row is ""
extern const char* const size_keywords[10];   // "Qword", "Dword", "Word", "Byte", "Fword", ...
extern const char* const segment_names[8];    // "ES" ... "GS", "SEG?", "SEG?"

// Indexes into size_keywords.
enum SizeKeyword : int {
    kQword = 0,
    kDword = 1,
    kWord = 2,
    kByte = 3,
    kFword = 4,
    kTByte = 5,
    k28Byte = 6,
    k108Byte = 7,
    kDQword = 8,
    k512Byte = 9,
};

inline const char* reg_name(int row, int reg) {
    return register_names[row * 9 + (reg & 7)];
}

// Empties the three texts, opcode_size = 1, prefix_size = 0; address is left alone.
// Inline: the listing loop calls it for every instruction.
inline void reset_instruction(DecodedInstruction& insn) {
    insn.text[0] = insn.remark[0] = insn.opcode_hex[0] = '\0';
    insn.opcode_size = 1;
    insn.prefix_size = 0;
}

// Decodes the instruction at code[index] (index < length). On return index is
// the offset of the instruction's last byte (the caller adds 1). Never reads
// at or past code[length]; never fails.
// `mode` picks 16-, 32- or 64-bit code; the listings' texts are those of
// 32-bit code, which is the default.
void decode_instruction(DecodedInstruction& insn, const uint8_t* code, uint32_t length,
                        uint32_t& index, CpuMode mode = CpuMode::Bits32);

// decode_instruction with the index by value: gives the offset of the
// instruction's last byte (`index` itself when index >= length). A loop that
// keeps its position in a register does not wait for it to go through memory
// between one instruction and the next.
uint32_t decode_instruction_at(DecodedInstruction& insn, const uint8_t* code, uint32_t length,
                               uint32_t index, CpuMode mode = CpuMode::Bits32);

struct OperandValue {
    uint32_t value;         // little-endian value, shown in text
    uint32_t stream_order;  // the bytes as they stand, shown in opcode_hex
};
OperandValue read_dword_operand(const uint8_t* code, uint32_t position);
OperandValue read_word_operand(const uint8_t* code, uint32_t position);

}  // namespace korvane
