// Shannon entropy in bits per byte (0 for no bytes, 8 for every byte value equally often), per
// block along an input given in pieces, and the byte counts behind it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace korvane {

using ByteCounts = std::array<std::uint64_t, 256>;

void count_bytes(std::span<const std::uint8_t> bytes, ByteCounts& counts);
double shannon_entropy(const ByteCounts& counts);
double shannon_entropy(std::span<const std::uint8_t> bytes);

// One value per `block_size` bytes, in order; the last block may be shorter and is measured over
// its own bytes. A block size of 0 is taken as 1.
class BlockEntropy {
public:
    using Sink = std::function<void(double)>;
    explicit BlockEntropy(std::size_t block_size);
    void feed(std::span<const std::uint8_t> bytes, const Sink& sink);
    void finish(const Sink& sink);

private:
    double block_value() const;

    std::size_t m_block;
    std::size_t m_filled = 0;
    ByteCounts m_counts{};
    // c * log2(c) for every count a block can hold, when blocks are small enough for a table:
    // a block's value is then log2(n) - sum / n without a logarithm per byte value.
    std::vector<double> m_c_log_c;
};

}  // namespace korvane
