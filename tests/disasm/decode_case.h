#pragma once
// Helpers for tables of decoder cases: bytes written as hex text ("66 40"),
// decoded through decode_instruction at a given address, the fields compared
// as a whole so a failure shows every field at once.
//
//   const DecodeCase cases[] = {
//       {"66 40", "inc ax", "", "66:40", 1, 1},
//   };
//   for (const auto& c : cases) EXPECT_DECODE(c);

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "disasm/instruction.h"

namespace korvane::decode_test {

// "55 8B EC" or "558BEC" -> bytes. Aborts the test binary on malformed input,
// which is a mistake in a case table, not a decoder fault.
inline std::vector<uint8_t> hex_bytes(const char* hex) {
    std::vector<uint8_t> out;
    int high = -1;
    for (const char* p = hex; *p; ++p) {
        int v;
        if (*p >= '0' && *p <= '9')
            v = *p - '0';
        else if (*p >= 'A' && *p <= 'F')
            v = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'f')
            v = *p - 'a' + 10;
        else if (*p == ' ')
            continue;
        else {
            std::fprintf(stderr, "bad hex in case table: %s\n", hex);
            std::abort();
        }
        if (high < 0)
            high = v;
        else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) {
        std::fprintf(stderr, "odd hex in case table: %s\n", hex);
        std::abort();
    }
    return out;
}

struct Decoded {
    std::string text, remark, opcode_hex;
    unsigned opcode_size = 0, prefix_size = 0;
    uint32_t consumed = 0;  // index after the call + 1 - start

    bool operator==(const Decoded&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Decoded& d) {
    return os << "{text \"" << d.text << "\", remark \"" << d.remark << "\", hex \"" << d.opcode_hex
              << "\", opcode_size " << d.opcode_size << ", prefix_size " << d.prefix_size
              << ", consumed " << d.consumed << "}";
}

// Decodes one instruction at `start` of `bytes` (the buffer ends with the
// bytes: nothing is padded here), the record's address set to `address`.
inline Decoded decode_at(const std::vector<uint8_t>& bytes, uint32_t start = 0,
                         uint32_t address = 0x00401000) {
    DecodedInstruction insn;
    insn.address = address;
    reset_instruction(insn);
    uint32_t index = start;
    decode_instruction(insn, bytes.data(), static_cast<uint32_t>(bytes.size()), index);
    return {insn.text,        insn.remark,      insn.opcode_hex,
            insn.opcode_size, insn.prefix_size, index + 1 - start};
}

inline Decoded decode_hex(const char* hex, uint32_t address = 0x00401000) {
    return decode_at(hex_bytes(hex), 0, address);
}

// One row of a case table. `consumed` of the expectation is opcode_size +
// prefix_size: every entry must consume exactly the bytes it counts.
struct DecodeCase {
    const char* bytes;
    const char* text;
    const char* remark;
    const char* opcode_hex;
    unsigned opcode_size;
    unsigned prefix_size;
    uint32_t address = 0x00401000;
};

inline Decoded expected_of(const DecodeCase& c) {
    return {c.text,        c.remark,      c.opcode_hex,
            c.opcode_size, c.prefix_size, c.opcode_size + c.prefix_size};
}

}  // namespace korvane::decode_test

#define EXPECT_DECODE(c)                                                  \
    EXPECT_EQ(::korvane::decode_test::decode_hex((c).bytes, (c).address), \
              ::korvane::decode_test::expected_of(c))                     \
        << "bytes " << (c).bytes
