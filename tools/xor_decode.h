// The XOR decode tool's transforms: plain XOR with a byte, word or double-word operand, and a
// one-byte operand that rises or falls by one after every byte.
//
// The operand's bytes apply in the order the operand is written (most significant first), not
// in memory order: operand 11223344 XORs the bytes of a file with 11, 22, 33, 44, 11, ... Units
// are counted from position 0 of the buffer; a shorter last unit takes the operand's first bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace korvane {

// The method radio buttons' values (m_method).
enum class DecodeMethod : int { plain_xor = 1, incrementing = 2, decrementing = 3 };

// Operand widths in bytes.
enum class OperandWidth : unsigned { byte = 1, word = 2, double_word = 4 };

// The width radio buttons' value (m_width: 1 byte, 2 word, 3 double word) as a width; any other
// value is taken as a byte.
OperandWidth width_of_choice(int m_width);

// One complete decode: plain XOR uses `width`; the stepping methods work byte by byte whatever
// `width` holds, from the operand's low byte.
struct DecodeSchedule {
    DecodeMethod method = DecodeMethod::plain_xor;
    OperandWidth width = OperandWidth::byte;
    std::uint32_t operand = 0;
};

// The operand's bytes in the order they apply (the low `width` bytes of the value, most
// significant first); only the first `width` entries count.
std::array<std::uint8_t, 4> operand_bytes(OperandWidth width, std::uint32_t operand);

// out[i] = in[i] XOR the operand byte for position i. `out` may be `in` itself (decoding in
// place) but must not overlap it otherwise. A byte operand uses the operand's low 8 bits, a
// word its low 16, a double word all 32.
void decode_xor(const std::uint8_t* in, std::uint8_t* out, std::size_t size, OperandWidth width,
                std::uint32_t operand);
std::vector<std::uint8_t> decode_xor(std::span<const std::uint8_t> in, OperandWidth width,
                                     std::uint32_t operand);

// out[i] = in[i] XOR k, where k starts at `start` and moves by `step` (+1 or -1; any value
// works, modulo 256) after every byte. Same aliasing rule as decode_xor.
void decode_xor_stepping(const std::uint8_t* in, std::uint8_t* out, std::size_t size,
                         std::uint8_t start, int step);
std::vector<std::uint8_t> decode_xor_stepping(std::span<const std::uint8_t> in, std::uint8_t start,
                                              int step);

// Runs the schedule's method over the buffer.
void apply_schedule(const DecodeSchedule& schedule, const std::uint8_t* in, std::uint8_t* out,
                    std::size_t size);

}  // namespace korvane
