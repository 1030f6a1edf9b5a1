// The command line's hex byte strings and numbers on arbitrary text: no crash,
// and every accepted hex string round-trips.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/arg_text.h"

using korvane::parse_hex;
using korvane::parse_number;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> bytes;
    std::string error;
    if (parse_hex(text, bytes, error)) {
        std::string again;
        char pair[3];
        for (uint8_t b : bytes) {
            std::snprintf(pair, sizeof pair, "%02X", b);
            again += pair;
        }
        std::vector<uint8_t> round;
        if (!parse_hex(again, round, error) || round != bytes) std::abort();
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }
    uint64_t value = 0;
    if (parse_number(text, value) && text.size() < 3 && value > 99) std::abort();
    return 0;
}
