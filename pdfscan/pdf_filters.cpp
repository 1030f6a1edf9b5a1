/*
 * Decodes PDF stream bodies through their chain of filters, under an output bound and a deadline
 * that each decoder watches itself. decode_pdf_filters runs the steps one after another, the
 * output of one being the input of the next, and leaves the result in a buffer.
 * decode_pdf_filters_to does the same but, when the last step is Flate without a predictor, lets
 * zlib write straight into the caller's sink. Both go through decode_pdf_filter or inflate_to,
 * which report `bomb` when the bound cut the output and `timeout` when the deadline passed. Flate
 * and LZW output may then need its predictor undone, which takes the whole output at once.
 */
#include "pdfscan/pdf_filters.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace korvane {
namespace {

// NUL counts as white space too, as PDF syntax has it; the two ASCII decoders skip these bytes
// wherever they occur, even inside a group.
bool is_pdf_space(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

// Returns -1 for a byte that is no hex digit, which callers must test before using the value.
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Appends while the bound allows; false once it is reached.
class BoundedOutput {
public:
    // Emptying `out` here starts the rule the class keeps: the buffer never holds more than m_max
    // bytes, so that `m_max - m_out.size()` below cannot wrap.
    BoundedOutput(PdfBytes& out, std::size_t max) : m_out(out), m_max(max) { m_out.clear(); }
    bool put(unsigned char c) {
        // Full means that a byte was refused, not that the bound was met: output of exactly m_max
        // bytes leaves m_full false.
        if (m_out.size() >= m_max) {
            m_full = true;
            return false;
        }
        m_out.push_back(c);
        return true;
    }
    bool put(const unsigned char* p, std::size_t n) {
        const std::size_t room = m_max - m_out.size();
        // A piece too long is cut, not dropped: with a bound of 10 and 8 bytes held, a piece of 4
        // adds 2 and returns false, so a bomb's output is filled right up to the bound.
        if (n > room) {
            m_out.insert(m_out.end(), p, p + room);
            m_full = true;
            return false;
        }
        m_out.insert(m_out.end(), p, p + n);
        return true;
    }
    bool full() const { return m_full; }

private:
    PdfBytes& m_out;
    std::size_t m_max;
    bool m_full = false;
};

// Checks the clock every 64 Ki steps: cheap enough for the byte loops.
class Deadline {
public:
    explicit Deadline(PdfClock::time_point at) : m_at(at) {}
    bool passed() {
        // An unlimited deadline returns before the step is counted. Otherwise the clock is first
        // read on step 65536, when the low 16 bits of the counter come round to zero.
        if (m_at == PdfClock::time_point::max() || (++m_steps & 0xFFFF) != 0) return false;
        return PdfClock::now() > m_at;
    }

private:
    PdfClock::time_point m_at;
    std::uint32_t m_steps = 0;
};

// zlib writes straight into the sink's room, whatever room it gives each time (zlib's output
// does not depend on how it is cut); one byte of scratch past the bound tells a bomb from a
// stream that ends exactly there.
PdfDecodeStatus inflate_to(int window_bits, const unsigned char* data, std::size_t size,
                           PdfByteSink& sink, const PdfDecodeLimits& limits, bool& header_error,
                           std::size_t& produced) {
    // Both results are reset here, so that a second call for the same stream starts from a clean
    // count.
    header_error = false;
    produced = 0;
    z_stream z{};
    if (inflateInit2(&z, window_bits) != Z_OK) return PdfDecodeStatus::failed;
    std::size_t consumed = 0;
    unsigned char probe = 0;
    PdfDecodeStatus status = PdfDecodeStatus::ok;
    while (true) {
        // zlib's avail_in is a 32-bit count, so a long input is handed over in parts of at most 1
        // GiB, the next one only when zlib has used up the last.
        if (z.avail_in == 0 && consumed < size) {
            const std::size_t n = std::min<std::size_t>(size - consumed, 1u << 30);
            z.next_in = const_cast<Bytef*>(data + consumed);
            z.avail_in = static_cast<uInt>(n);
            consumed += n;
        }
        // At the bound zlib gets the probe byte instead of the sink's room. With a bound of 100, a
        // stream of 100 bytes ends here with nothing made and is ok; one of 101 fills the probe
        // and is a bomb, with 100 bytes committed.
        const bool at_bound = produced >= limits.max_output;
        std::size_t room = 1;
        Bytef* target = at_bound ? &probe : sink.room(room);
        // The sink may offer more than the bound still allows; cutting the room here is what keeps
        // `produced` from passing max_output.
        if (!at_bound) room = std::min(room, limits.max_output - produced);
        z.next_out = target;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(room, 1u << 30));
        const uInt before = z.avail_out;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t made = before - z.avail_out;
        if (at_bound && made > 0) {
            status = PdfDecodeStatus::bomb;
            break;
        }
        // Committed before the return code is looked at, since zlib may hand out good bytes in the
        // same call that ends the stream or meets an error.
        if (made > 0) sink.commit(made);
        produced += made;
        if (rc == Z_STREAM_END) break;
        // Damage after some output keeps status ok: the bytes before it count as the decoded body.
        // Only a stream that gave nothing is failed.
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT || rc == Z_MEM_ERROR) {
            // The header is two bytes, which zlib has read when it rejects them.
            header_error = z.total_in <= 2 && produced == 0;
            if (produced == 0) status = PdfDecodeStatus::failed;
            break;
        }
        // Z_BUF_ERROR is not treated as an error; it merely means no progress was possible. With
        // no input left either, the loop has to stop here or it would spin forever. What was
        // produced stands, with status ok.
        if (made == 0 && z.avail_in == 0 && consumed >= size) break;  // truncated
        // Read after every inflate call, without the step counter of Deadline, because one call
        // may do a whole room's worth of work.
        if (limits.deadline != PdfClock::time_point::max() && PdfClock::now() > limits.deadline) {
            status = PdfDecodeStatus::timeout;
            break;
        }
    }
    inflateEnd(&z);
    return status;
}

// A buffer that inflate_to fills in place: it grows by doubling up to the bound.
class GrowingBytes final : public PdfByteSink {
public:
    GrowingBytes(PdfBytes& out, std::size_t input_size, std::size_t bound)
        : m_out(out), m_input(input_size), m_bound(bound) {
        m_out.clear();
    }
    unsigned char* room(std::size_t& size) override {
        // Grows only when the last room is used up. For 1000 input bytes the buffer goes to 6096,
        // then 12192, then 24384, with no step over 1 GiB and never past the bound. inflate_to
        // asks for room only below the bound, so there is at least one byte to give.
        if (m_used == m_out.size()) {
            const std::size_t grow = std::max<std::size_t>(m_input * 2 + 4096, m_out.size());
            m_out.resize(std::min(m_bound, m_out.size() + std::min<std::size_t>(grow, 1u << 30)));
        }
        size = m_out.size() - m_used;
        return m_out.data() + m_used;
    }
    void commit(std::size_t size) override { m_used += size; }
    void put(const unsigned char* data, std::size_t size) override {
        // Drops the part of the buffer given out as room but not filled, so that the new bytes
        // follow directly on the committed ones.
        m_out.resize(m_used);
        m_out.insert(m_out.end(), data, data + size);
        m_used += size;
    }
    // Must be called after the last commit: until then the buffer's size includes room that was
    // never written.
    void finish() { m_out.resize(m_used); }

private:
    PdfBytes& m_out;
    std::size_t m_input, m_bound, m_used = 0;
};

// Runs inflate_to into a plain buffer and trims it whatever the status, so `out` holds exactly the
// bytes produced, after a timeout or a bomb as well.
PdfDecodeStatus inflate_with(int window_bits, const unsigned char* data, std::size_t size,
                             PdfBytes& out, const PdfDecodeLimits& limits, bool& header_error) {
    GrowingBytes sink(out, size, limits.max_output);
    std::size_t produced = 0;
    const PdfDecodeStatus status =
        inflate_to(window_bits, data, size, sink, limits, header_error, produced);
    sink.finish();
    return status;
}

PdfDecodeStatus flate_decode(const unsigned char* data, std::size_t size, PdfBytes& out,
                             const PdfDecodeLimits& limits) {
    bool header_error = false;
    // zlib or gzip by their headers; a bare deflate stream (no header) is tried after.
    PdfDecodeStatus status = inflate_with(15 + 32, data, size, out, limits, header_error);
    // Only a rejected header leads to the second try, and nothing was produced by then; the new
    // GrowingBytes empties `out` again.
    if (status == PdfDecodeStatus::failed && header_error) {
        status = inflate_with(-15, data, size, out, limits, header_error);
    }
    return status;
}

// Pairs digits across white space and stops at '>' or at the end of the data, whichever comes
// first. Any other byte fails the stream.
PdfDecodeStatus ascii_hex_decode(const unsigned char* data, std::size_t size, PdfBytes& out,
                                 const PdfDecodeLimits& limits) {
    BoundedOutput o(out, limits.max_output);
    Deadline clock(limits.deadline);
    int high = -1;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = data[i];
        if (c == '>') break;
        if (is_pdf_space(c)) continue;
        const int v = hex_value(c);
        if (v < 0) return PdfDecodeStatus::failed;
        if (high < 0) {
            high = v;
        } else {
            if (!o.put(static_cast<unsigned char>(high * 16 + v))) return PdfDecodeStatus::bomb;
            high = -1;
        }
        if (clock.passed()) return PdfDecodeStatus::timeout;
    }
    // An odd last digit is the high half of a byte whose low half is 0: "7>" gives 0x70.
    if (high >= 0 && !o.put(static_cast<unsigned char>(high * 16))) return PdfDecodeStatus::bomb;
    return PdfDecodeStatus::ok;
}

PdfDecodeStatus ascii85_decode(const unsigned char* data, std::size_t size, PdfBytes& out,
                               const PdfDecodeLimits& limits) {
    BoundedOutput o(out, limits.max_output);
    Deadline clock(limits.deadline);
    std::uint32_t group[5];
    int n = 0;
    std::size_t i = 0;
    // The "<~" opening is optional. It has to be skipped here, as '<' is itself a valid digit and
    // '~' would end the data.
    if (size >= 2 && data[0] == '<' && data[1] == '~') i = 2;
    auto flush = [&](int count) {
        // count digits (2..5) make count - 1 bytes; missing digits are taken as 'u'.
        std::uint64_t value = 0;
        // Padding with the highest digit rounds up, so the leading bytes survive the cut. "5l" has
        // digits 20 and 75: padded with 84 the value is 1090685999, whose top byte is 0x41; padded
        // with zeros it would be 0x40.
        for (int k = 0; k < 5; ++k) value = value * 85 + (k < count ? group[k] : 84);
        // Five digits can exceed 32 bits. This false and the one from a full output look the same
        // to the caller, which tells them apart by o.full().
        if (value > 0xFFFFFFFFu) return false;
        const unsigned char bytes[4] = {
            static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
        return o.put(bytes, static_cast<std::size_t>(count - 1));
    };
    for (; i < size; ++i) {
        const unsigned char c = data[i];
        if (c == '~') break;
        if (is_pdf_space(c)) continue;
        // 'z' stands for four zero bytes only between groups. Inside a group it falls through to
        // the range check, where it lies above 'u' and fails the stream.
        if (c == 'z' && n == 0) {
            const unsigned char zeros[4] = {0, 0, 0, 0};
            if (!o.put(zeros, 4)) return PdfDecodeStatus::bomb;
            continue;
        }
        if (c < '!' || c > 'u') return PdfDecodeStatus::failed;
        group[n++] = static_cast<std::uint32_t>(c - '!');
        if (n == 5) {
            if (!flush(5)) return o.full() ? PdfDecodeStatus::bomb : PdfDecodeStatus::failed;
            n = 0;
        }
        if (clock.passed()) return PdfDecodeStatus::timeout;
    }
    // One digit left over cannot make a byte, since a group of n digits yields n - 1.
    if (n == 1) return PdfDecodeStatus::failed;
    if (n > 1 && !flush(n)) return o.full() ? PdfDecodeStatus::bomb : PdfDecodeStatus::failed;
    return PdfDecodeStatus::ok;
}

PdfDecodeStatus lzw_decode(const unsigned char* data, std::size_t size, PdfBytes& out,
                           const PdfFilterParams& params, const PdfDecodeLimits& limits) {
    BoundedOutput o(out, limits.max_output);
    Deadline clock(limits.deadline);
    // The table as (prefix code, last byte, length); a code's bytes are written backwards.
    struct Entry {
        std::uint16_t prefix;
        unsigned char byte;
        std::uint16_t length;
    };
    std::vector<Entry> table(4096);
    // Prefix 0xFFFF marks a single byte, the end of every prefix chain; real prefixes are codes
    // below 4096.
    for (int c = 0; c < 256; ++c) table[c] = {0xFFFF, static_cast<unsigned char>(c), 1};
    // With early change the code width grows one code sooner: from 9 to 10 bits when `next`
    // reaches 511 instead of 512.
    const int early = params.early_change != 0 ? 1 : 0;
    // Codes 256 (clear) and 257 (end) are never table strings, so new ones start at 258.
    // `previous` is -1 while there is no string to extend, at the start and after a clear.
    int next = 258, width = 9, previous = -1;
    std::uint32_t bit_buffer = 0;
    int bits = 0;
    std::size_t i = 0;
    unsigned char scratch[4096];
    // Walks the prefix chain from the last byte to the first, filling scratch from its end, and
    // hands back the first byte, which the next table entry needs. Scratch is large enough: each
    // entry is one byte longer than an earlier one, and fewer than 4096 are ever added.
    auto emit = [&](int code, unsigned char& first) {
        const std::size_t length = table[code].length;
        int c = code;
        for (std::size_t k = length; k-- > 0;) {
            scratch[k] = table[c].byte;
            c = table[c].prefix;
        }
        first = scratch[0];
        return o.put(scratch, length);
    };
    while (true) {
        while (bits < width && i < size) {
            // At most 11 bits are pending when a byte is added, so the 32-bit buffer never loses
            // one still needed; bits already used simply shift out at the top.
            bit_buffer = (bit_buffer << 8) | data[i++];
            bits += 8;
        }
        // Too few bits for another code end the data just as code 257 does, so a missing end code
        // is accepted.
        if (bits < width) break;
        const int code = static_cast<int>((bit_buffer >> (bits - width)) & ((1u << width) - 1));
        bits -= width;
        if (code == 256) {
            next = 258;
            width = 9;
            previous = -1;
            continue;
        }
        if (code == 257) break;
        unsigned char first = 0;
        // The first code after a clear must be a plain byte and defines no entry, as there is no
        // string before it.
        if (previous < 0) {
            if (code > 255) return PdfDecodeStatus::failed;
            if (!emit(code, first)) return PdfDecodeStatus::bomb;
        } else if (code < next) {
            // Emitted first because the new entry is the previous string plus the first byte of
            // this one. After codes 97 and 98, entry 258 is "ab": prefix 97, byte 'b', length 2.
            if (!emit(code, first)) return PdfDecodeStatus::bomb;
            // Once all 4096 codes are taken nothing more is added, but the existing ones go on
            // decoding until a clear.
            if (next < 4096) {
                table[next] = {static_cast<std::uint16_t>(previous), first,
                               static_cast<std::uint16_t>(table[previous].length + 1)};
                ++next;
            }
        } else if (code == next && next < 4096) {
            // The code being defined: the previous string and its own first byte.
            unsigned char prev_first = 0;
            // Codes 97, 258 show the case: 258 is not defined yet when it arrives, so it becomes
            // "a" plus its own first byte, "aa", and the output is "aaa". The entry must be stored
            // before emit reads it.
            int c = previous;
            while (table[c].prefix != 0xFFFF) c = table[c].prefix;
            prev_first = table[c].byte;
            table[next] = {static_cast<std::uint16_t>(previous), prev_first,
                           static_cast<std::uint16_t>(table[previous].length + 1)};
            ++next;
            if (!emit(code, first)) return PdfDecodeStatus::bomb;
        } else {
            return PdfDecodeStatus::failed;
        }
        previous = code;
        // Tested after the entry is added, because the next code is already read at the new width.
        // Twelve bits is the limit, matching the 4096 entries.
        if (next + early >= (1 << width) && width < 12) ++width;
        if (clock.passed()) return PdfDecodeStatus::timeout;
    }
    return PdfDecodeStatus::ok;
}

PdfDecodeStatus run_length_decode(const unsigned char* data, std::size_t size, PdfBytes& out,
                                  const PdfDecodeLimits& limits) {
    BoundedOutput o(out, limits.max_output);
    Deadline clock(limits.deadline);
    std::size_t i = 0;
    while (i < size) {
        const unsigned length = data[i++];
        if (length == 128) break;
        if (length < 128) {
            // A literal run that claims more bytes than remain is cut to what is there, and the
            // loop then ends with ok.
            const std::size_t n = std::min<std::size_t>(length + 1, size - i);
            if (!o.put(data + i, n)) return PdfDecodeStatus::bomb;
            i += n;
        } else {
            if (i >= size) break;
            const unsigned char c = data[i++];
            // Lengths 129 to 255 repeat the next byte 128 down to 2 times; 254 gives 3 copies.
            for (unsigned k = 0; k < 257 - length; ++k) {
                if (!o.put(c)) return PdfDecodeStatus::bomb;
            }
        }
        if (clock.passed()) return PdfDecodeStatus::timeout;
    }
    return PdfDecodeStatus::ok;
}

// PNG's Paeth predictor: of left, above and upper left, the one nearest to a + b - c, ties going
// in that order. For 10, 20, 12 the estimate is 18 and the result is 20. The sum is an int, as it
// may fall below 0 or above 255.
unsigned char paeth(unsigned char a, unsigned char b, unsigned char c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

}  // namespace

bool undo_pdf_predictor(const PdfFilterParams& p, PdfBytes& data) {
    if (p.predictor <= 1) return true;
    // These values come from the file. The limits keep a row to at most 1 GiB and rule out a zero
    // or negative size in the arithmetic below.
    if (p.colors < 1 || p.colors > 32 || p.columns < 1 || p.columns > (1 << 24)) return false;
    const int bpc = p.bits_per_component;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16) return false;
    const std::size_t bits_per_pixel = static_cast<std::size_t>(p.colors) * bpc;
    const std::size_t row = (bits_per_pixel * static_cast<std::size_t>(p.columns) + 7) / 8;
    // Distance in bytes to the matching byte of the pixel on the left, at least 1 where pixels are
    // smaller than a byte. Three 8-bit colors and 100 columns give a row of 300 and a distance of
    // 3.
    const std::size_t bpp = std::max<std::size_t>(1, (bits_per_pixel + 7) / 8);
    if (p.predictor == 2) {
        // TIFF: each component minus the one to its left; done here for whole bytes (8 bits)
        // and 16-bit components, which is what documents use.
        if (bpc != 8 && bpc != 16) return true;
        const std::size_t step = static_cast<std::size_t>(p.colors) * (bpc / 8);
        // Whole rows only; a shorter rest at the end stays as it is. Each row is restored in place
        // from left to right, so the value on the left is already the final one.
        for (std::size_t r = 0; r + row <= data.size(); r += row) {
            if (bpc == 8) {
                for (std::size_t k = step; k < row; ++k) data[r + k] += data[r + k - step];
            } else {
                for (std::size_t k = step; k + 1 < row; k += 2) {
                    // Components are big-endian and added as one number, so that a carry reaches
                    // the high byte: 0x00FF after 0x0001 becomes 0x0100.
                    const unsigned v = ((data[r + k] << 8) | data[r + k + 1]) +
                                       ((data[r + k - step] << 8) | data[r + k - step + 1]);
                    data[r + k] = static_cast<unsigned char>(v >> 8);
                    data[r + k + 1] = static_cast<unsigned char>(v);
                }
            }
        }
        return true;
    }
    // From 10 on the exact number does not matter: the type byte in front of each row says how
    // that row was filtered.
    if (p.predictor < 10) return false;
    // PNG: every row is a filter-type byte and `row` bytes; the output drops the type bytes.
    PdfBytes result;
    result.reserve(data.size());
    // The row above, as long as a row can really be here: the stated width comes from the
    // file and may be far beyond the data (a 1 GiB row for a few bytes).
    PdfBytes previous(std::min(row, data.size()), 0);
    for (std::size_t r = 0; r < data.size(); r += row + 1) {
        const unsigned type = data[r];
        // The last row may be short. `n` is also what keeps the index into `previous` in range,
        // since that buffer may be smaller than the stated row.
        const std::size_t n = std::min(row, data.size() - r - 1);
        const std::size_t base = result.size();
        for (std::size_t k = 0; k < n; ++k) {
            const unsigned char x = data[r + 1 + k];
            // The left neighbour is taken from the restored output, not from the input; pixels
            // beyond the row's left edge count as 0.
            const unsigned char a = k >= bpp ? result[base + k - bpp] : 0;
            const unsigned char b = previous[k];
            const unsigned char c = k >= bpp ? previous[k - bpp] : 0;
            unsigned char v = x;
            switch (type) {
            case 0: break;
            case 1: v = static_cast<unsigned char>(x + a); break;
            case 2: v = static_cast<unsigned char>(x + b); break;
            case 3: v = static_cast<unsigned char>(x + (a + b) / 2); break;
            case 4: v = static_cast<unsigned char>(x + paeth(a, b, c)); break;
            default: return false;
            }
            result.push_back(v);
        }
        std::copy(result.begin() + static_cast<std::ptrdiff_t>(base), result.end(),
                  previous.begin());
    }
    // `data` changes only here, so an unknown row type leaves it as it was.
    data.swap(result);
    return true;
}

// Accepts the full filter names and their short forms. `data` must not lie in `out`, which the
// decoders empty before they read.
PdfDecodeStatus decode_pdf_filter(const PdfFilterStep& step, const unsigned char* data,
                                  std::size_t size, PdfBytes& out, const PdfDecodeLimits& limits) {
    const std::string& n = step.name;
    PdfDecodeStatus status;
    bool predicted = false;
    if (n == "FlateDecode" || n == "Fl") {
        status = flate_decode(data, size, out, limits);
        predicted = true;
    } else if (n == "LZWDecode" || n == "LZW") {
        status = lzw_decode(data, size, out, step.params, limits);
        predicted = true;
    } else if (n == "ASCIIHexDecode" || n == "AHx") {
        status = ascii_hex_decode(data, size, out, limits);
    } else if (n == "ASCII85Decode" || n == "A85") {
        status = ascii85_decode(data, size, out, limits);
    } else if (n == "RunLengthDecode" || n == "RL") {
        status = run_length_decode(data, size, out, limits);
    } else {
        return PdfDecodeStatus::unsupported;
    }
    // A predictor that cannot be undone turns a good decode into a failed one.
    if (predicted && status == PdfDecodeStatus::ok && !undo_pdf_predictor(step.params, out)) {
        status = PdfDecodeStatus::failed;
    }
    return status;
}

PdfDecodeStatus decode_pdf_filters(const std::vector<PdfFilterStep>& chain,
                                   const unsigned char* data, std::size_t size, PdfBytes& out,
                                   const PdfDecodeLimits& limits) {
    if (chain.empty()) {
        // Without filters the body is its own output, but the bound still holds.
        out.assign(data, data + std::min(size, limits.max_output));
        return size > limits.max_output ? PdfDecodeStatus::bomb : PdfDecodeStatus::ok;
    }
    PdfBytes input;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const PdfDecodeStatus status =
            k == 0 ? decode_pdf_filter(chain[k], data, size, out, limits)
                   : decode_pdf_filter(chain[k], input.data(), input.size(), out, limits);
        // Stops at the first step that is not ok. For a bomb `out` then holds that step's output
        // up to the bound, which decode_pdf_filters_to relies on.
        if (status != PdfDecodeStatus::ok) return status;
        // The swap hands this step's output on without a copy; the old input buffer becomes the
        // next `out`.
        if (k + 1 < chain.size()) input.swap(out);
    }
    return PdfDecodeStatus::ok;
}

PdfDecodeStatus decode_pdf_filters_to(const std::vector<PdfFilterStep>& chain,
                                      const unsigned char* data, std::size_t size,
                                      PdfByteSink& sink, const PdfDecodeLimits& limits,
                                      std::size_t& produced, bool& sent) {
    produced = 0;
    sent = false;
    // Bytes can go to the sink while they are decoded only if nothing has to be done to them
    // afterwards, so a predictor on the last step rules this out.
    const bool flate_last = !chain.empty() && chain.back().params.predictor <= 1 &&
                            (chain.back().name == "FlateDecode" || chain.back().name == "Fl");
    if (!flate_last) {
        PdfBytes out;
        const PdfDecodeStatus status = decode_pdf_filters(chain, data, size, out, limits);
        // Here the sink gets the output in one piece after the decode, so a failed or timed-out
        // stream has sent nothing.
        if (status == PdfDecodeStatus::ok || status == PdfDecodeStatus::bomb) {
            produced = out.size();
            sent = !out.empty();
            if (sent) sink.put(out.data(), out.size());
        }
        return status;
    }
    // The steps before the last into a buffer, as decode_pdf_filters does.
    PdfBytes input;
    // A chain of one step skips this: an empty head would only copy the data.
    if (chain.size() > 1) {
        const std::vector<PdfFilterStep> head(chain.begin(), chain.end() - 1);
        const PdfDecodeStatus status = decode_pdf_filters(head, data, size, input, limits);
        if (status != PdfDecodeStatus::ok) {
            // A bomb in an earlier step ends the chain: its output up to the bound is what the
            // sink gets, and the last filter is not run.
            if (status == PdfDecodeStatus::bomb) {
                produced = input.size();
                sent = !input.empty();
                if (sent) sink.put(input.data(), input.size());
            }
            return status;
        }
        // From here on the data lies in `input`, which has to live until inflate_to returns.
        data = input.data();
        size = input.size();
    }
    bool header_error = false;
    PdfDecodeStatus status = inflate_to(15 + 32, data, size, sink, limits, header_error, produced);
    // A failure with a header error has sent nothing: the bare deflate stream is tried after.
    if (status == PdfDecodeStatus::failed && header_error) {
        status = inflate_to(-15, data, size, sink, limits, header_error, produced);
    }
    // True after a timeout as well if bytes had already gone out; they cannot be taken back from
    // the sink, so the caller must look at `sent` and not at the status alone.
    sent = produced != 0;
    return status;
}

}  // namespace korvane
