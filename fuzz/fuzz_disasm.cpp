// Arbitrary bytes through the decoder (in 16-, 32- and 64-bit mode) and the
// listing loop. Checks, beyond
// "no crash and no out-of-bounds read" (ASan sees the exact-size copy):
// every entry's sizes add up to the bytes it consumed, the index always
// advances, the listing ends exactly at the end of the data, and every text
// field stays NUL-terminated inside its array.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "disasm/listing.h"

namespace {

using korvane::append_line;
using korvane::CpuMode;
using korvane::decode_instruction;
using korvane::DecodedInstruction;
using korvane::for_each_instruction;
using korvane::kListingBaseAddress;
using korvane::LineEnding;
using korvane::ListingStyle;
using korvane::reset_instruction;

void check(bool ok) {
    if (!ok) std::abort();
}

void check_fields(const DecodedInstruction& insn) {
    check(std::memchr(insn.text, '\0', sizeof insn.text) != nullptr);
    check(std::memchr(insn.remark, '\0', sizeof insn.remark) != nullptr);
    check(std::memchr(insn.opcode_hex, '\0', sizeof insn.opcode_hex) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    // An exact-size heap copy, so any read past the end is caught.
    std::vector<uint8_t> code(data, data + size);
    const uint32_t length = static_cast<uint32_t>(size);

    // decode_instruction directly at every offset in each mode, the address
    // near the top of the address space so that jump targets wrap.
    for (const CpuMode mode : {CpuMode::Bits32, CpuMode::Bits64, CpuMode::Bits16}) {
        for (uint32_t start = 0; start < length; ++start) {
            DecodedInstruction insn;
            insn.address = 0xFFFFFFF0u + start;
            reset_instruction(insn);
            uint32_t index = start;
            decode_instruction(insn, code.data(), length, index, mode);
            check(index >= start && index < length);
            check(index + 1 - start == static_cast<uint32_t>(insn.opcode_size) + insn.prefix_size);
            check(insn.address == 0xFFFFFFF0u + start);
            check_fields(insn);
        }
    }

    // The listing loop over the whole data and over a range that ends early.
    for (uint32_t end : {length, length / 2}) {
        uint32_t expected_address = kListingBaseAddress;
        uint64_t consumed = 0;
        std::string out;
        const uint32_t lines = for_each_instruction(
            code.data(), length, 0, end, true, [&](const DecodedInstruction& insn) {
                check(insn.address == expected_address);
                check_fields(insn);
                const uint32_t n = static_cast<uint32_t>(insn.opcode_size) + insn.prefix_size;
                check(n >= 1);
                expected_address += n;
                consumed += n;
                append_line(out, insn, ListingStyle::Shellcode, LineEnding::CrLf);
            });
        check(consumed == end);
        check(lines <= end);
    }
    return 0;
}
