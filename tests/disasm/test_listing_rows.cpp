// The rows only the 32-bit listing shows (isa::kListingOnly): the table
// decoder itself never selects them in any mode, and the listing does, with
// the texts it has always shown for those encodings.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "disasm/isa/x86_table.h"
#include "disasm/x86_decode.h"
#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

TEST(ListingRows, TheDecoderNeverSelectsThem) {
    for (CpuMode mode : {CpuMode::Bits16, CpuMode::Bits32, CpuMode::Bits64})
        for (int op = 0; op < 256; ++op)
            for (int modrm = 0; modrm < 256; ++modrm) {
                const uint8_t bytes[8] = {uint8_t(op), uint8_t(modrm), 0, 0, 0, 0, 0, 0};
                X86Instruction x;
                if (!decode_x86(bytes, sizeof bytes, mode, 0x1000, x)) continue;
                ASSERT_FALSE(isa::kIsaRows[x.row].flags & isa::kListingOnly)
                    << std::hex << op << " " << modrm;
            }
}

TEST(ListingRows, TheListingShowsThem) {
    const decode_test::DecodeCase cases[] = {
        {"8D C1", "lea eax, ecx", "Illegal Instruction", "8DC1", 2, 0},
        {"8F C9", "pop ecx", "Invalid Instruction", "8FC9", 2, 0},
        {"8E C8", "mov CS, ax", "Segment Is Being Modified!", "8EC8", 2, 0},
        {"8C F0", "mov ax, SEG ??", "Unknown Segment Used,", "8CF0", 2, 0},
        {"C6 C9 05", "???", "", "C6 C905", 3, 0},
        {"FF F8", "??? eax", "Illegal Instruction", "FFF8", 2, 0},
        {"DD F1", "fsave st(1)", "", "DDF1", 2, 0},
        // A lock before C5 keeps it lds: VEX takes no lock prefix.
        {"F0 C5 C9", "lock lds ecx, ecx", "", "F0:C5C9", 2, 1},
    };
    for (const auto& c : cases) EXPECT_DECODE(c);
    // The table decoder rejects the same bytes.
    X86Instruction x;
    const uint8_t lea[] = {0x8D, 0xC1, 0, 0};
    EXPECT_FALSE(decode_x86(lea, sizeof lea, CpuMode::Bits32, 0x1000, x));
}

}  // namespace
}  // namespace korvane
