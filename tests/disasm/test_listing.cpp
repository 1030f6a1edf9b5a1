// Listings: line formats, address advance, ranges and the global PE text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disasm/listing.h"
#include "tests/disasm/decode_case.h"

namespace korvane {
namespace {

using decode_test::hex_bytes;

// Turns a hex string into bytes and lists all of them. The buffer size is passed twice, as the
// size of the data and as the length of the range from offset 0, so no clipping takes part in the
// tests that use this helper.
std::string shellcode_listing(const char* hex, LineEnding ending = LineEnding::CrLf) {
    auto bytes = hex_bytes(hex);
    std::string out;
    list_to_text(out, bytes.data(), static_cast<uint32_t>(bytes.size()), 0,
                 static_cast<uint32_t>(bytes.size()), ListingStyle::Shellcode, ending);
    return out;
}

TEST(Listing, ShellcodeLines) {
    // After the colon the hex stands right-aligned in 14 characters: 55 gets twelve blanks, 66:40
    // nine. The instruction text is upper-cased and the remark follows it with no separator and in
    // its own case, so "ret" with the remark "Pop IP" reads "RETPop IP".
    EXPECT_EQ(shellcode_listing("55 8B EC 66 40 F3 A5 C3"),
              "00401000:            55   \tPUSH EBP\r\n"
              "00401001:          8BEC   \tMOV EBP, ESP\r\n"
              "00401003:         66:40   \tINC AX\r\n"
              "00401005:         F3:A5   \tREP MOVSDword ptr ES:[edi], Dword ptr DS:[esi]\r\n"
              "00401007:            C3   \tRETPop IP\r\n");
    EXPECT_EQ(shellcode_listing("8B 45 FC"),
              "00401000:        8B45FC   \tMOV EAX,DWORD PTR SS:[EBP-04H]\r\n");
    EXPECT_EQ(shellcode_listing("55 66 40 F3 A5 C3"),
              "00401000:            55   \tPUSH EBP\r\n"
              "00401001:         66:40   \tINC AX\r\n"
              "00401003:         F3:A5   \tREP MOVSDword ptr ES:[edi], Dword ptr DS:[esi]\r\n"
              "00401005:            C3   \tRETPop IP\r\n");
    EXPECT_EQ(shellcode_listing("C3", LineEnding::Lf), "00401000:            C3   \tRETPop IP\n");
}

TEST(Listing, PeLinesUseSixteenColumnsAndNeverCutTheHex) {
    auto bytes = hex_bytes("90 90 90 9A 11 22 33 44 55 66 C3 66 67 F0 2E F3 A5");
    list_code(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
    // The far call's hex, 9A 11223344 5566, is 16 characters long and just fills the column. The
    // last line's hex has 17, so it pushes the rest of its line one place to the right instead of
    // losing a digit.
    EXPECT_EQ(get_listing_text(),
              "00401000:                90   \tNOP\r\n"
              "00401001:                90   \tNOP\r\n"
              "00401002:                90   \tNOP\r\n"
              "00401003:  9A 11223344 5566   \tCALL 6655:44332211Far call\r\n"
              "0040100A:                C3   \tRETPop IP\r\n"
              "0040100B:  66:67:F0:2E:F3:A5   \tREP MOVSWord ptr ES:[di], Word ptr CS:[si]\r\n");
}

TEST(Listing, AddressAdvancesByPrefixesAndRepeatedPrefixEntries) {
    // 66 40 at 00401003 is followed by the next instruction at 00401005; the
    // run F0 66 66 ends in an entry of two bytes, so 66 90 stands at 0040100A.
    EXPECT_EQ(shellcode_listing("90 90 90 66 40 F0 66 66 90 C3"),
              "00401000:            90   \tNOP\r\n"
              "00401001:            90   \tNOP\r\n"
              "00401002:            90   \tNOP\r\n"
              "00401003:         66:40   \tINC AX\r\n"
              "00401005:           66:   \tLOCK Prefix DataSize:\r\n"
              "00401007:         66:90   \tNOP\r\n"
              "00401009:            C3   \tRETPop IP\r\n");
}

TEST(Listing, RangeIsListedFromTheBaseAddressAndCutOffAtItsEnd) {
    // Bytes 2..8 of the buffer: the call at offset 6 needs five bytes but the
    // range leaves three, which become one "???" entry; the byte after the
    // range is never shown.
    auto bytes = hex_bytes("CC CC 90 66 40 C3 E8 10 00 00 00");
    std::string out;
    // The arguments after the data are the buffer size 11, the start 2 and the length 7, so the
    // range ends before offset 9. Offset 2 is shown as 00401000: addresses count from the start of
    // the range, not of the buffer.
    uint32_t n = list_to_text(out, bytes.data(), 11, 2, 7, ListingStyle::Shellcode, LineEnding::Lf);
    // The cut-off call counts as an entry like the three whole instructions.
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(out,
              "00401000:            90   \tNOP\n"
              "00401001:         66:40   \tINC AX\n"
              "00401003:            C3   \tRETPop IP\n"
              "00401004:        E81000   \t???\n");
}

TEST(Listing, RangePastTheBufferIsClippedToIt) {
    // A header's entry point and code size may point anywhere: the heap copy
    // has exactly the buffer's bytes, so a read past it would show in ASan.
    auto bytes = hex_bytes("90 C3 E8 10");
    std::string out;
    // The start 1 plus the length 0xFFFFFFFF wraps to 0 in 32 bits, so the end of the range can't
    // be found by a plain addition. Clipped, the range is the three bytes C3 E8 10: a return and a
    // call cut off after two bytes.
    EXPECT_EQ(list_to_text(out, bytes.data(), 4, 1, 0xFFFFFFFF, ListingStyle::Pe, LineEnding::Lf),
              2u);
    EXPECT_EQ(out,
              "00401000:                C3   \tRETPop IP\n"
              "00401001:              E810   \t???\n");
    out.clear();
    // A start equal to the buffer size leaves nothing to list. In the next call the start lies far
    // outside, and start plus length wraps to 0x10, which would look like a valid end.
    EXPECT_EQ(list_to_text(out, bytes.data(), 4, 4, 10, ListingStyle::Pe, LineEnding::Lf), 0u);
    EXPECT_EQ(
        list_to_text(out, bytes.data(), 4, 0xFFFFFFF0, 0x20, ListingStyle::Pe, LineEnding::Lf), 0u);
    EXPECT_EQ(out, "");
    // The form with four arguments takes the buffer size before the start and the length. Only
    // offset 3 is left of the hundred bytes asked for.
    list_code(bytes.data(), 4, 3, 100);
    EXPECT_EQ(get_listing_text(), "00401000:                10   \t???\r\n");
}

TEST(Listing, EmptyRangeGivesNoLines) {
    // The old text shows that an empty range still replaces the global listing rather than leaving
    // it as it was.
    g_listing_text = "old";
    const uint8_t code[] = {0x90};
    list_code(code, 1, 0);
    EXPECT_EQ(get_listing_text(), "");
    std::string out;
    EXPECT_EQ(list_to_text(out, code, 1, 0, 0, ListingStyle::Shellcode, LineEnding::CrLf), 0u);
    EXPECT_EQ(out, "");
}

TEST(Listing, ListCodeKeepsOnlyTheLastListing) {
    const uint8_t first[] = {0x90};
    const uint8_t second[] = {0xC3};
    list_code(first, 0, 1);
    list_code(second, 0, 1);
    EXPECT_EQ(get_listing_text(), "00401000:                C3   \tRETPop IP\r\n");
    // The lambda is called on the spot to build one entry by hand. Unlike list_code,
    // append_listing_line keeps the text already there and adds a line in the PE layout.
    append_listing_line([] {
        DecodedInstruction insn;
        // The address is set before reset_instruction and still appears in the expected line, so
        // the reset must leave the address alone.
        insn.address = 0x00401001;
        reset_instruction(insn);
        std::strcpy(insn.text, "NOP");
        std::strcpy(insn.opcode_hex, "90");
        return insn;
    }());
    EXPECT_EQ(get_listing_text(),
              "00401000:                C3   \tRETPop IP\r\n"
              "00401001:                90   \tNOP\r\n");
}

TEST(Listing, UpperCaseTouchesOnlyAsciiLettersOfTheText) {
    // The two bytes above 7F must pass through unchanged, also where char is signed and they are
    // negative. The brace is the character right after z, so it checks the upper end of the letter
    // range.
    char text[] = "mov eax,Dword ptr SS:[ebp-04h] \xB5\xC4 ??? z{";
    upper_case_ascii(text);
    EXPECT_STREQ(text, "MOV EAX,DWORD PTR SS:[EBP-04H] \xB5\xC4 ??? Z{");
    // The remark and the hex keep their case in the listing.
    EXPECT_EQ(shellcode_listing("2E A5"),
              "00401000:         2E:A5   \tMOVSDword ptr ES:[edi], Dword ptr CS:[esi]\r\n");
}

TEST(Listing, WordWiseUpperCaseAgreesWithTheByteWiseOne) {
    // Every byte value at every position of a word, and texts ending at
    // every offset of a word.
    for (int len = 0; len <= 255; len += (len < 24 ? 1 : 37)) {
        for (int first = 1; first < 256; first += 7) {
            DecodedInstruction insn;
            reset_instruction(insn);
            char expected[256];
            // The formula gives values from 1 to 255 and never 0, so no text ends early. Since 13
            // and 255 share no factor, the values don't repeat within one text.
            for (int i = 0; i < len; ++i)
                expected[i] = static_cast<char>(1 + (first + i * 13) % 255);
            expected[len] = '\0';
            // Copying len + 1 bytes takes the terminator along. It happens before expected is
            // upper-cased, so both functions start from the same text.
            std::memcpy(insn.text, expected, len + 1);
            upper_case_ascii(expected);
            upper_case_text(insn);
            ASSERT_STREQ(insn.text, expected) << "length " << len << " first " << first;
        }
    }
}

TEST(Listing, ShellcodeLineAppendsToTheCallersText) {
    DecodedInstruction insn;
    insn.address = 0x00401000;
    reset_instruction(insn);
    std::strcpy(insn.text, "RET");
    std::strcpy(insn.remark, "Pop IP");
    std::strcpy(insn.opcode_hex, "C3");
    std::string out = "before\r\n";
    append_shellcode_line(out, insn);
    EXPECT_EQ(out, "before\r\n00401000:            C3   \tRETPop IP\r\n");
}

TEST(Listing, FullFieldsMakeOneUncutLine) {
    DecodedInstruction insn;
    insn.address = 0xFFFFFFFF;
    reset_instruction(insn);
    std::memset(insn.text, 'T', 255);
    insn.text[255] = '\0';
    std::memset(insn.remark, 'R', 255);
    insn.remark[255] = '\0';
    std::memset(insn.opcode_hex, 'H', 63);
    insn.opcode_hex[63] = '\0';
    std::string out;
    // Both texts hold 255 characters and the hex 63, each with its terminator. With address,
    // blanks, tab and line ending the line has 590 characters, so a smaller fixed line buffer
    // would cut it.
    append_line(out, insn, ListingStyle::Pe, LineEnding::CrLf);
    EXPECT_EQ(out, "FFFFFFFF:  " + std::string(63, 'H') + "   \t" + std::string(255, 'T') +
                       std::string(255, 'R') + "\r\n");
}

TEST(Listing, LoopCanKeepTheTextsCaseAndSeesEveryAddress) {
    auto bytes = hex_bytes("66 40 F3 90 C3");
    std::vector<std::string> seen;
    uint32_t n =
        for_each_instruction(bytes.data(), 5, 0, 5, false, [&](const DecodedInstruction& insn) {
            char addr[9];
            std::snprintf(addr, sizeof addr, "%08X", static_cast<unsigned>(insn.address));
            seen.push_back(std::string(addr) + " " + insn.text + "|" + insn.remark);
        });
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(seen, (std::vector<std::string>{"00401000 inc ax|", "00401002 |Prefix REP:",
                                              "00401003 nop|", "00401004 ret|Pop IP"}));
}

}  // namespace
}  // namespace korvane
