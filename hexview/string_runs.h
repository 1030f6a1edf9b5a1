// Printable runs in raw bytes, found as GNU `strings -a` finds them (and `-e l` for UTF-16LE).
//
// A character is printable when it is TAB or 0x20..0x7E; for UTF-16LE a character is two bytes,
// low byte first, printable when its high byte is 0 and its low byte is. Characters are read one
// after another from a cursor; a non-printable character ends the run and the cursor moves to the
// byte after that character's first byte, so a UTF-16 run may start at any byte offset, while
// characters already read at one alignment are not read again at the other one. A run of at least
// `min_length` characters is reported with the offset of its first byte. The scanner takes the
// input in pieces of any size and reports the same runs as for the whole input at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

enum class StringEncoding { ascii, utf16le };

std::string_view string_encoding_name(StringEncoding encoding);  // "ascii", "utf16le"

struct StringRun {
    std::uint64_t offset = 0;  // of the run's first byte
    StringEncoding encoding = StringEncoding::ascii;
    std::string text;  // the characters, one byte each (printable ASCII and TAB)
};

using StringRunSink = std::function<void(const StringRun&)>;

class StringScanner {
public:
    // `min_length` below 1 is taken as 1.
    StringScanner(StringEncoding encoding, std::size_t min_length);

    // The next piece of the input, following the previous one.
    void feed(std::span<const std::uint8_t> bytes, const StringRunSink& sink);
    // The input ended: a run still open is reported when long enough.
    void finish(const StringRunSink& sink);
    // No run reported from now on starts before this offset (for merging two scanners' runs).
    std::uint64_t pending_offset() const;

private:
    void end_run(const StringRunSink& sink);
    void feed_ascii(std::span<const std::uint8_t> bytes, const StringRunSink& sink);
    void feed_utf16(std::span<const std::uint8_t> bytes, const StringRunSink& sink);

    StringEncoding m_encoding;
    std::size_t m_min;
    std::uint64_t m_position = 0;    // offset of the next byte fed
    StringRun m_run;                 // the run being read; text empty when none
    std::size_t m_ascii_length = 0;  // ASCII: printable bytes just read, those in m_run.text
                                     // (from earlier pieces) counted too
    bool m_have_low = false;         // UTF-16: the first byte of a character read, the second not
    std::uint8_t m_low = 0;
};

// Every run in `bytes` in one call: both encodings when `ascii` and `utf16le` are set, in order of
// offset (ASCII first where two start at the same byte).
void find_strings(std::span<const std::uint8_t> bytes, std::size_t min_length, bool ascii,
                  bool utf16le, const StringRunSink& sink);

}  // namespace korvane
