// Small PDF files built in tests: objects, streams (encoded by the test), object streams and a
// cross-reference table with the real offsets, so each fixture shows one fault and no more.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

inline std::string deflate_bytes(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 6);
    out.resize(size);
    return out;
}

// Deflate data with no zlib header, as some writers put it in a FlateDecode stream.
inline std::string bare_deflate_bytes(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// LZW as PDF writes it (MSB first, 9 to 12 bits, a clear code before the table is full), with
// EarlyChange `early`. The decoder's table is one entry behind the encoder's, so the encoder
// widens its codes one code later than the decoder's rule reads.
inline std::string lzw_bytes(const std::string& data, int early = 1) {
    std::map<std::string, int> table;
    auto reset = [&] {
        table.clear();
        for (int c = 0; c < 256; ++c) table[std::string(1, static_cast<char>(c))] = c;
    };
    reset();
    std::string out;
    unsigned long long bits = 0;
    int count = 0, width = 9, next = 258;
    auto put = [&](int code) {
        bits = (bits << width) | static_cast<unsigned>(code);
        count += width;
        while (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    };
    put(256);
    std::string w;
    for (char c : data) {
        if (table.count(w + c)) {
            w += c;
            continue;
        }
        put(table[w]);
        if (next < 4096) table[w + c] = next++;
        if (next - 1 + early >= (1 << width) && width < 12) ++width;
        if (next >= 4094) {
            put(256);
            reset();
            width = 9;
            next = 258;
        }
        w = std::string(1, c);
    }
    if (!w.empty()) put(table[w]);
    put(257);
    if (count > 0) out += static_cast<char>((bits << (8 - count)) & 0xFF);
    return out;
}

inline std::string hex_bytes(const std::string& data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out + ">";
}

// The body of an object stream holding `objects` (number, text), and its /N and /First.
inline std::string object_stream_dict_and_body(
    const std::vector<std::pair<int, std::string>>& objects, std::string& body) {
    std::string header, content;
    for (const auto& [number, text] : objects) {
        header += std::to_string(number) + " " + std::to_string(content.size()) + " ";
        content += text + "\n";
    }
    body = header + content;
    return "/Type /ObjStm /N " + std::to_string(objects.size()) + " /First " +
           std::to_string(header.size());
}

class PdfBuilder {
public:
    PdfBuilder() : m_bytes("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") {}

    PdfBuilder& object(int number, const std::string& text) {
        m_offsets.emplace_back(number, m_bytes.size());
        m_bytes += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
        return *this;
    }
    // `dict` without << >>; /Length is added as the body's length unless `length` says another.
    PdfBuilder& stream(int number, const std::string& dict, const std::string& body,
                       const std::string& length = {}) {
        m_offsets.emplace_back(number, m_bytes.size());
        m_bytes += std::to_string(number) + " 0 obj\n<< " + dict + " /Length " +
                   (length.empty() ? std::to_string(body.size()) : length) + " >>\nstream\n" +
                   body + "\nendstream\nendobj\n";
        return *this;
    }
    PdfBuilder& raw(const std::string& text) {
        m_bytes += text;
        return *this;
    }
    // Text written as it stands, that the table places as object `number`.
    PdfBuilder& placed(int number, const std::string& text) {
        m_offsets.emplace_back(number, m_bytes.size());
        m_bytes += text;
        return *this;
    }
    // A classic table of the objects so far and the trailer; `shift` moves every offset.
    std::string with_xref(const std::string& trailer = "/Root 1 0 R", long shift = 0) const {
        std::string out = m_bytes;
        const std::size_t at = out.size();
        int highest = 0;
        for (const auto& [n, off] : m_offsets) highest = std::max(highest, n);
        std::vector<std::size_t> offsets(static_cast<std::size_t>(highest) + 1, 0);
        for (const auto& [n, off] : m_offsets) offsets[static_cast<std::size_t>(n)] = off;
        out += "xref\n0 " + std::to_string(highest + 1) + "\n0000000000 65535 f \n";
        char line[32];
        for (int n = 1; n <= highest; ++n) {
            std::snprintf(line, sizeof line, "%010ld 00000 n \n",
                          static_cast<long>(offsets[static_cast<std::size_t>(n)]) + shift);
            out += line;
        }
        out += "trailer\n<< /Size " + std::to_string(highest + 1) + " " + trailer +
               " >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        return out;
    }
    std::string without_xref() const { return m_bytes + "trailer\n<< /Root 1 0 R >>\n%%EOF\n"; }
    std::size_t size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
    std::vector<std::pair<int, std::size_t>> m_offsets;
};

}  // namespace korvane::testing
