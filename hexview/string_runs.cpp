#include "hexview/string_runs.h"

#include <algorithm>
#include <array>
#include <vector>

namespace korvane {
namespace {

constexpr std::array<bool, 256> make_printable() {
    std::array<bool, 256> table{};
    for (int c = 0x20; c <= 0x7E; ++c) table[static_cast<std::size_t>(c)] = true;
    table['\t'] = true;
    return table;
}
constexpr std::array<bool, 256> kPrintable = make_printable();

}  // namespace

std::string_view string_encoding_name(StringEncoding encoding) {
    return encoding == StringEncoding::ascii ? "ascii" : "utf16le";
}

StringScanner::StringScanner(StringEncoding encoding, std::size_t min_length)
    : m_encoding(encoding), m_min(std::max<std::size_t>(min_length, 1)) {
    m_run.encoding = encoding;
}

void StringScanner::end_run(const StringRunSink& sink) {
    if (m_run.text.size() >= m_min) sink(m_run);
    m_run.text.clear();
}

void StringScanner::feed(std::span<const std::uint8_t> bytes, const StringRunSink& sink) {
    if (m_encoding == StringEncoding::ascii)
        feed_ascii(bytes, sink);
    else
        feed_utf16(bytes, sink);
}

// One pass with no branch on the byte itself (printable and not alternate unpredictably in
// binary data); only the end of a long enough run, which is rare, branches. A run's text is taken
// from the piece when it ends, and carried over only when the piece ends inside it.
void StringScanner::feed_ascii(std::span<const std::uint8_t> bytes, const StringRunSink& sink) {
    const std::uint8_t* d = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t length = m_ascii_length;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t printable = kPrintable[d[i]];
        if ((printable == 0) & (length >= m_min)) {
            const std::size_t here = std::min(length, i);  // the run's bytes in this piece
            if (length > i) {
                m_run.text.append(reinterpret_cast<const char*>(d), i);
            } else {
                m_run.text.assign(reinterpret_cast<const char*>(d + i - here), here);
            }
            m_run.offset = m_position + i - length;
            sink(m_run);
            m_run.text.clear();
        }
        length = (length + 1) & (0 - printable);
    }
    // The piece ends inside a run (long enough or not yet): keep its bytes for the next piece.
    if (length > n) {
        m_run.text.append(reinterpret_cast<const char*>(d), n);
    } else {
        m_run.text.assign(reinterpret_cast<const char*>(d + n - length), length);
    }
    if (length > 0) m_run.offset = m_position + n - length;
    m_ascii_length = length;
    m_position += n;
}

void StringScanner::feed_utf16(std::span<const std::uint8_t> bytes, const StringRunSink& sink) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        if (!m_have_low) {
            m_low = b;
            m_have_low = true;
            continue;
        }
        const std::uint64_t low_offset = m_position + i - 1;
        if (b == 0 && kPrintable[m_low]) {
            if (m_run.text.empty()) m_run.offset = low_offset;
            m_run.text.push_back(static_cast<char>(m_low));
            m_have_low = false;
        } else {
            // The character at low_offset ends the run; reading goes on at its second byte.
            end_run(sink);
            m_low = b;
        }
    }
    m_position += bytes.size();
}

void StringScanner::finish(const StringRunSink& sink) {
    end_run(sink);
    m_have_low = false;
    m_ascii_length = 0;
}

std::uint64_t StringScanner::pending_offset() const {
    if (!m_run.text.empty()) return m_run.offset;
    return m_have_low ? m_position - 1 : m_position;
}

void find_strings(std::span<const std::uint8_t> bytes, std::size_t min_length, bool ascii,
                  bool utf16le, const StringRunSink& sink) {
    if (ascii && !utf16le) {
        StringScanner scanner(StringEncoding::ascii, min_length);
        scanner.feed(bytes, sink);
        scanner.finish(sink);
        return;
    }
    if (utf16le && !ascii) {
        StringScanner scanner(StringEncoding::utf16le, min_length);
        scanner.feed(bytes, sink);
        scanner.finish(sink);
        return;
    }
    if (!ascii) return;
    std::vector<StringRun> runs;
    const StringRunSink keep = [&runs](const StringRun& run) { runs.push_back(run); };
    for (StringEncoding encoding : {StringEncoding::ascii, StringEncoding::utf16le}) {
        StringScanner scanner(encoding, min_length);
        scanner.feed(bytes, keep);
        scanner.finish(keep);
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const StringRun& a, const StringRun& b) { return a.offset < b.offset; });
    for (const StringRun& run : runs) sink(run);
}

}  // namespace korvane
