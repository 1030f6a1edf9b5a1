#pragma once
// The table-driven decoder: bytes in, a structured X86Instruction out, in
// 16-, 32- or 64-bit mode. It reads only the instruction table and never
// produces text (x86_format.h does).

#include <cstddef>
#include <cstdint>

#include "disasm/x86_record.h"

namespace korvane {

// Decodes the instruction at code[0, length). `address` is the instruction's
// own address (branch and RIP-relative targets are made absolute from it).
// Always sets out.length >= 1 when length >= 1: for an undefined or cut-off
// encoding (out.valid false) it covers the prefixes, escape bytes and opcode
// byte that were read. Never reads at or past code[length].
bool decode_x86(const uint8_t* code, size_t length, CpuMode mode, uint64_t address,
                X86Instruction& out);

// decode_x86 in 32-bit mode with the rows only the 32-bit listing shows: the
// forms it has always listed though the processor rejects them (lea with a
// register operand, pop /1, the x87 register forms of memory-only escapes),
// tried after every real row. With `legacy_only`, C4, C5, 62 and 8F are les,
// lds, bound and pop whatever follows them.
bool decode_x86_listing(const uint8_t* code, size_t length, uint64_t address, X86Instruction& out,
                        bool legacy_only = false);

// decode_x86_listing for bytes that start with an opcode or the 0F escape (no
// prefix, not C4, C5, 62 or 8F), without the prefix and VEX/EVEX/XOP stages.
bool decode_x86_listing_plain(const uint8_t* code, size_t length, uint64_t address,
                              X86Instruction& out);

// The name of out.mnemonic ("???" for an undefined encoding).
const char* x86_mnemonic_name(uint16_t mnemonic);

}  // namespace korvane
