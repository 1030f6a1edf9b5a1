// The two texts the tools build from bytes: the decode preview and the byte-array declaration.
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "hex_bytes.h"
#include "tools/byte_array.h"
#include "tools/decode_preview.h"

using namespace korvane;

namespace {

std::vector<std::uint8_t> counting(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), std::uint8_t{0});
    return v;
}

const std::string kRow0 = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ";
const std::string kEntries0 =
    "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F";

struct TextCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string line_end;
    std::string expected;
};

}  // namespace

TEST(DecodePreview, Layout) {
    const TextCase cases[] = {
        {"empty", {}, "\r\n", "        "},
        {"three bytes", hex_bytes("C3 00 3C"), "\r\n", "        C3 00 3C "},
        {"one full line, no ending", counting(16), "\r\n", "        " + kRow0},
        {"17 bytes", counting(17), "\r\n", "        " + kRow0 + "\r\n        10 "},
        {"two full lines", counting(32), "\r\n",
         "        " + kRow0 + "\r\n        10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F "},
        {"line feeds", counting(17), "\n", "        " + kRow0 + "\n        10 "},
        {"CR LF and 1A bytes as such", hex_bytes("0D 0A 1A FF"), "\r\n", "        0D 0A 1A FF "},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = format_preview(c.bytes, c.line_end);
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(preview_size(c.bytes.size(), c.line_end.size()), text.size());
    }
}

// A preview written out in pieces (the command line's way) is the whole one, wherever the
// pieces are cut, on a line or within one.
TEST(DecodePreview, PiecesJoinToTheWhole) {
    std::mt19937 rng(1);
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 100u, 513u}) {
        const std::vector<std::uint8_t> bytes = counting(size);
        std::string joined(kPreviewIndent);
        for (std::size_t begin = 0; begin < size;) {
            const std::size_t end = begin + 1 + rng() % 40;
            append_preview(joined, bytes, begin, end, "\n");
            begin = end;
        }
        EXPECT_EQ(joined, format_preview(bytes, "\n")) << "size " << size;
    }
    std::string out = "x";
    append_preview(out, counting(4), 3, 99, "\n");  // clipped to the buffer
    EXPECT_EQ(out, "x03 ");
}

TEST(ByteArray, Declaration) {
    const TextCase cases[] = {
        {"empty", {}, "\r\n", "unsigned char shellcode[0]=\r\n{\r\n}"},
        {"three bytes", hex_bytes("90 90 C3"), "\r\n",
         "unsigned char shellcode[3]=\r\n{\r\n    0x90,0x90,0xC3\r\n}"},
        {"16 bytes: one row, the last without a comma", counting(16), "\r\n",
         "unsigned char shellcode[16]=\r\n{\r\n    " + kEntries0 + "\r\n}"},
        {"17 bytes: the 16th keeps its comma", counting(17), "\r\n",
         "unsigned char shellcode[17]=\r\n{\r\n    " + kEntries0 + ",\r\n    0x10\r\n}"},
        {"CR, LF and 1A bytes as such", hex_bytes("0D 0A 1A"), "\r\n",
         "unsigned char shellcode[3]=\r\n{\r\n    0x0D,0x0A,0x1A\r\n}"},
        {"line feeds", hex_bytes("FF"), "\n", "unsigned char shellcode[1]=\n{\n    0xFF\n}"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(format_byte_array(c.bytes, c.line_end), c.expected);
    }
}

TEST(ByteArray, PiecesJoinToTheWhole) {
    std::mt19937 rng(2);
    for (std::size_t size : {0u, 1u, 16u, 17u, 33u, 300u}) {
        const std::vector<std::uint8_t> bytes = counting(size);
        std::string joined = byte_array_head(size, "\n");
        for (std::size_t begin = 0; begin < size;) {
            const std::size_t end = begin + 1 + rng() % 40;
            append_byte_array_entries(joined, bytes, begin, end, "\n");
            begin = end;
        }
        joined += byte_array_tail("\n");
        EXPECT_EQ(joined, format_byte_array(bytes, "\n")) << "size " << size;
    }
}
