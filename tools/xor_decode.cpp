#include "tools/xor_decode.h"

#include <cstring>

namespace korvane {
namespace {

// Every key sequence here repeats with a period that divides the block (4 for plain XOR, 256 for
// the stepping methods), and blocks start at position 0: so a block's key is the same from the
// first block to the last, and the words are XORed as they come, eight bytes at a time. The
// key is laid out in position order and the data is loaded in position order, so the byte
// order of the machine's words does not matter.
template <std::size_t KeyWords>
void xor_with_period(const std::uint8_t* in, std::uint8_t* out, std::size_t size,
                     const std::uint8_t* key_bytes) {
    constexpr std::size_t kBlock = KeyWords * 8;
    std::uint64_t key[KeyWords];
    std::memcpy(key, key_bytes, sizeof key);

    std::size_t i = 0;
    for (; i + kBlock <= size; i += kBlock) {
        std::uint64_t words[KeyWords];
        std::memcpy(words, in + i, kBlock);
        for (std::size_t j = 0; j < KeyWords; ++j) words[j] ^= key[j];
        std::memcpy(out + i, words, kBlock);
    }
    // The tail starts at a whole block, so its key starts at the key's first byte.
    for (std::size_t j = 0; i < size; ++i, ++j)
        out[i] = static_cast<std::uint8_t>(in[i] ^ key_bytes[j]);
}

}  // namespace

OperandWidth width_of_choice(int m_width) {
    switch (m_width) {
    case 2: return OperandWidth::word;
    case 3: return OperandWidth::double_word;
    default: return OperandWidth::byte;
    }
}

std::array<std::uint8_t, 4> operand_bytes(OperandWidth width, std::uint32_t operand) {
    std::array<std::uint8_t, 4> bytes{};
    const unsigned n = static_cast<unsigned>(width);
    for (unsigned j = 0; j < n; ++j)
        bytes[j] = static_cast<std::uint8_t>(operand >> (8 * (n - 1 - j)));
    return bytes;
}

void decode_xor(const std::uint8_t* in, std::uint8_t* out, std::size_t size, OperandWidth width,
                std::uint32_t operand) {
    const std::array<std::uint8_t, 4> unit = operand_bytes(width, operand);
    const unsigned n = static_cast<unsigned>(width);
    // Eight 64-bit words of key: 64 bytes per step, a whole number of units of every width.
    std::uint8_t key[64];
    for (unsigned j = 0; j < sizeof key; ++j) key[j] = unit[j % n];
    xor_with_period<8>(in, out, size, key);
}

std::vector<std::uint8_t> decode_xor(std::span<const std::uint8_t> in, OperandWidth width,
                                     std::uint32_t operand) {
    std::vector<std::uint8_t> out(in.size());
    decode_xor(in.data(), out.data(), in.size(), width, operand);
    return out;
}

void decode_xor_stepping(const std::uint8_t* in, std::uint8_t* out, std::size_t size,
                         std::uint8_t start, int step) {
    // The key at position i is start + i * step modulo 256: it repeats every 256 bytes.
    std::uint8_t key[256];
    for (unsigned j = 0; j < sizeof key; ++j)
        key[j] = static_cast<std::uint8_t>(start + static_cast<unsigned>(step) * j);
    xor_with_period<32>(in, out, size, key);
}

std::vector<std::uint8_t> decode_xor_stepping(std::span<const std::uint8_t> in, std::uint8_t start,
                                              int step) {
    std::vector<std::uint8_t> out(in.size());
    decode_xor_stepping(in.data(), out.data(), in.size(), start, step);
    return out;
}

void apply_schedule(const DecodeSchedule& schedule, const std::uint8_t* in, std::uint8_t* out,
                    std::size_t size) {
    const std::uint8_t start = static_cast<std::uint8_t>(schedule.operand);
    switch (schedule.method) {
    case DecodeMethod::incrementing: decode_xor_stepping(in, out, size, start, +1); break;
    case DecodeMethod::decrementing: decode_xor_stepping(in, out, size, start, -1); break;
    case DecodeMethod::plain_xor:
        decode_xor(in, out, size, schedule.width, schedule.operand);
        break;
    }
}

}  // namespace korvane
