// Random data and a random pattern (fixed bytes, wildcards, the case rule):
// every offset the search reports is a match and none is missed, against a
// plain search of every position; next and previous from a random offset
// agree too. The data is an exactly sized copy, so ASan sees any read past it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "hexview/byte_search.h"
#include "require.h"

namespace {

using namespace korvane;

bool plain_match(const uint8_t* data, size_t at, const SearchPattern& p) {
    for (size_t k = 0; k < p.size(); ++k) {
        if (!p.fixed[k]) continue;
        uint8_t b = data[at + k];
        if (p.ignore_case && b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 32);
        if (b != p.bytes[k]) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size) {
    FuzzedDataProvider in(input, input_size);
    SearchPattern p;
    p.ignore_case = in.ConsumeBool();
    const size_t m = in.ConsumeIntegralInRange<size_t>(1, 24);
    // A small alphabet, so that matches and near misses are common.
    const uint8_t alphabet[] = {0x00, 0x41, 0x61, 0x5A, 0x7A, 0xFF, 0x40, 0x60};
    for (size_t k = 0; k < m; ++k) {
        const uint8_t pick = in.ConsumeIntegral<uint8_t>();
        const bool wild = (pick & 0xE0) == 0xE0;
        uint8_t b = (pick & 0x10) ? pick : alphabet[pick & 7];
        if (p.ignore_case && b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 32);
        p.bytes.push_back(wild ? 0 : b);
        p.fixed.push_back(wild ? 0 : 1);
    }
    const size_t from = in.ConsumeIntegral<uint16_t>();
    const bool raw = in.ConsumeBool();
    std::vector<uint8_t> rest = in.ConsumeRemainingBytes<uint8_t>();
    if (!raw)
        for (auto& b : rest) b = alphabet[b & 7];
    const size_t n = rest.size();
    std::unique_ptr<uint8_t[]> data(new uint8_t[n ? n : 1]);
    if (n) std::memcpy(data.get(), rest.data(), n);

    std::vector<size_t> expected;
    for (size_t i = 0; m <= n && i <= n - m; ++i)
        if (plain_match(data.get(), i, p)) expected.push_back(i);
    std::vector<size_t> got;
    for_each_match(data.get(), n, 0, n, p, [&](size_t at) {
        got.push_back(at);
        return true;
    });
    require(got == expected, "all matches");

    int64_t next = kNoMatch, prev = kNoMatch;
    for (size_t at : expected) {
        if (next == kNoMatch && at >= from) next = static_cast<int64_t>(at);
        if (at < from) prev = static_cast<int64_t>(at);
    }
    require(find_next(data.get(), n, from, p) == next, "next");
    require(find_prev(data.get(), n, from, p) == prev, "previous");
    require(count_matches(data.get(), n, p, 5) == std::min<size_t>(expected.size(), 5), "count");
    return 0;
}
