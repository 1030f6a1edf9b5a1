#pragma once
// One listing entry, every field the listing shows or advances by.
#include <cstdint>
#include <cstring>

struct OracleEntry {
    char text[256];
    char remark[256];
    char opcode_hex[64];
    uint64_t address;
    uint32_t opcode_size, prefix_size, index;
};

template <typename Insn>
void fill_entry(OracleEntry& e, const Insn& insn, uint32_t index) {
    std::memcpy(e.text, insn.text, sizeof e.text);
    std::memcpy(e.remark, insn.remark, sizeof e.remark);
    std::memcpy(e.opcode_hex, insn.opcode_hex, sizeof e.opcode_hex);
    e.address = insn.address;
    e.opcode_size = insn.opcode_size;
    e.prefix_size = insn.prefix_size;
    e.index = index;
}

// The reference (families) entry at code[index], decoded against `length`.
void reference_decode(OracleEntry& e, const uint8_t* code, uint32_t length, uint32_t index,
                      int mode, uint64_t address);
