/*
 * Counts byte values and turns the counts into entropy in bits per byte, either for one span or
 * block by block over input arriving in pieces. BlockEntropy adds each piece to its running counts
 * through count_bytes, and feed hands a value to the sink whenever a block fills. Call finish
 * after the last feed, or a partly filled last block is never reported.
 */
#include "platform/entropy.h"

#include <algorithm>
#include <cmath>

namespace korvane {

// Four tables so that runs of one byte value do not wait on one counter.
void count_bytes(std::span<const std::uint8_t> bytes, ByteCounts& counts) {
    if (bytes.size() < 4096) {  // the lanes would cost more than they save
        for (std::uint8_t b : bytes) ++counts[b];
        return;
    }
    std::array<std::array<std::uint32_t, 256>, 4> lanes{};
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // A lane of 32-bit counters is emptied before it can overflow.
        const std::size_t piece = std::min<std::size_t>(left, std::size_t{1} << 30);
        // Lanes are summed at the end, so it doesn't matter which lane counts a byte.
        std::size_t i = 0;
        for (; i + 4 <= piece; i += 4) {
            ++lanes[0][p[i]];
            ++lanes[1][p[i + 1]];
            ++lanes[2][p[i + 2]];
            ++lanes[3][p[i + 3]];
        }
        for (; i < piece; ++i) ++lanes[0][p[i]];
        for (std::size_t v = 0; v < 256; ++v) {
            counts[v] += std::uint64_t{lanes[0][v]} + lanes[1][v] + lanes[2][v] + lanes[3][v];
            lanes[0][v] = lanes[1][v] = lanes[2][v] = lanes[3][v] = 0;
        }
        p += piece;
        left -= piece;
    }
}

double shannon_entropy(const ByteCounts& counts) {
    std::uint64_t total = 0;
    for (std::uint64_t c : counts) total += c;
    if (total == 0) return 0.0;
    const double n = static_cast<double>(total);
    double sum = 0.0;
    for (std::uint64_t c : counts) {
        // A zero count must be skipped: log2(0) is minus infinity and the product would be NaN.
        if (c == 0) continue;
        const double p = static_cast<double>(c) / n;
        sum -= p * std::log2(p);
    }
    return sum < 0.0 ? 0.0 : sum;
}

double shannon_entropy(std::span<const std::uint8_t> bytes) {
    ByteCounts counts{};
    count_bytes(bytes, counts);
    return shannon_entropy(counts);
}

BlockEntropy::BlockEntropy(std::size_t block_size) : m_block(std::max<std::size_t>(block_size, 1)) {
    // Longer blocks leave the table empty, which block_value takes as the sign to use
    // shannon_entropy.
    if (m_block <= (std::size_t{1} << 20)) {
        m_c_log_c.resize(m_block + 1);
        for (std::size_t c = 1; c <= m_block; ++c)
            m_c_log_c[c] = static_cast<double>(c) * std::log2(static_cast<double>(c));
    }
}

double BlockEntropy::block_value() const {
    if (m_c_log_c.empty()) return shannon_entropy(m_counts);
    double sum = 0.0;
    // No count exceeds m_filled, so the index stays inside the table; entry 0 is 0. Counts 2, 1, 1
    // give sum 2 and log2(4) - 2/4 = 1.5.
    for (std::uint64_t c : m_counts) sum += m_c_log_c[c];
    const double n = static_cast<double>(m_filled);
    const double value = std::log2(n) - sum / n;
    return value < 0.0 ? 0.0 : value;
}

void BlockEntropy::feed(std::span<const std::uint8_t> bytes, const Sink& sink) {
    while (!bytes.empty()) {
        // m_filled is below m_block here, so each pass takes at least one byte.
        const std::size_t take = std::min(bytes.size(), m_block - m_filled);
        count_bytes(bytes.first(take), m_counts);
        m_filled += take;
        bytes = bytes.subspan(take);
        if (m_filled == m_block) {
            sink(block_value());
            m_counts.fill(0);
            m_filled = 0;
        }
    }
}

void BlockEntropy::finish(const Sink& sink) {
    if (m_filled > 0) sink(block_value());
    m_counts.fill(0);
    m_filled = 0;
}

}  // namespace korvane
