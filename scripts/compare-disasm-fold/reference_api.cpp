// Compiled with -Dkorvane=korvane_ref against the reference commit's decoder
// frame and families (and today's table decoder headers): the reference
// listing entry for one position, in a form the comparing program can read
// without seeing the renamed types.
#include <cstdint>

#include "disasm/instruction.h"
#include "disasm/x86_decode.h"
#include "disasm/x86_format.h"
#include "reference_entry.h"

extern "C" bool oracle_decode_x86(const uint8_t* code, size_t length, int mode, uint64_t address,
                                  void* out);
extern "C" size_t oracle_format_x86(const void* insn, char* out, size_t capacity);
extern "C" const char* oracle_mnemonic_name(uint16_t mnemonic);

namespace korvane {

// The reference frame asks today's table decoder (one copy of it, in the
// build's library): the record layouts are the same header's.
bool decode_x86(const uint8_t* code, size_t length, CpuMode mode, uint64_t address,
                X86Instruction& out) {
    return oracle_decode_x86(code, length, static_cast<int>(mode), address, &out);
}
size_t format_x86(const X86Instruction& insn, char* out, size_t capacity) {
    return oracle_format_x86(&insn, out, capacity);
}
const char* x86_mnemonic_name(uint16_t mnemonic) {
    return oracle_mnemonic_name(mnemonic);
}

}  // namespace korvane

void reference_decode(OracleEntry& e, const uint8_t* code, uint32_t length, uint32_t index,
                      int mode, uint64_t address) {
    korvane::DecodedInstruction insn;
    korvane::reset_instruction(insn);
    insn.address = address;
    uint32_t i = index;
    korvane::decode_instruction(insn, code, length, i, static_cast<korvane::CpuMode>(mode));
    fill_entry(e, insn, i);
}
