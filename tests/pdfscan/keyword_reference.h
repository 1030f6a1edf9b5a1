// The keyword counts computed the plain way: one byte at a time through the tokenizer's three
// cases (a letter or digit, a "#" inside a name, any other byte). The fast pass must agree
// with it on every input.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "pdfscan/pdf_keywords.h"

namespace korvane::reference {

// Finds "%PDF" in the first 1024 bytes, skips at most nine bytes of that line, then gathers words
// and looks each one up in kPdfKeywords. The lookup runs whenever a byte ends the word and once
// more at the end of the input. same_keywords compares two such results, so a test can hold
// another counter against this one.
inline bool alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool hex_digit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

inline PdfKeywordCounts count_keywords(const unsigned char* d, std::size_t size) {
    PdfKeywordCounts out;
    const std::string head(reinterpret_cast<const char*>(d), size < 1024 ? size : 1024);
    const std::size_t signature = head.find("%PDF");
    if (signature == std::string::npos) return out;
    out.counted = true;
    std::size_t i = signature + 4;
    std::size_t end_of_line = i + 9;
    // With fewer than ten bytes after the signature and no line end among them, counted stays true
    // and the counts stay zero, as for "%PDF-1.4" alone.
    for (std::size_t j = i; j < i + 10; ++j) {
        if (j >= size) return out;
        if (d[j] == '\r' || d[j] == '\n') {
            end_of_line = j;
            break;
        }
    }
    i = end_of_line;

    bool slash = false, hexcoded = false;
    std::string word;
    auto update = [&] {
        if (!word.empty()) {
            const std::string key = (slash ? "/" : "") + word;
            for (std::size_t k = 0; k < kPdfKeywordCount; ++k) {
                if (key == kPdfKeywords[k]) {
                    ++out.count[k];
                    if (hexcoded) ++out.hexcode[k];
                }
            }
        }
        word.clear();
        hexcoded = false;
    };
    while (i < size) {
        const unsigned char c = d[i];
        if (alnum(c)) {
            word += static_cast<char>(c);
            ++i;
        } else if (slash && c == '#') {
            // "/J#53" becomes the key "/JS", and a match raises both count and hexcode.
            if (i + 2 < size && hex_digit(d[i + 1]) && hex_digit(d[i + 2])) {
                word += static_cast<char>(
                    std::stoi(std::string{char(d[i + 1]), char(d[i + 2])}, nullptr, 16));
                hexcoded = true;
                i += 3;
            } else {
                // A "#" without two hex digits ends the word but leaves slash set, so letters
                // right after it still form a name.
                update();
                ++i;
            }
        } else {
            update();
            slash = c == '/';
            ++i;
        }
    }
    update();
    return out;
}

inline bool same_keywords(const PdfKeywordCounts& a, const PdfKeywordCounts& b) {
    return a.counted == b.counted && a.count == b.count && a.hexcode == b.hexcode;
}

}  // namespace korvane::reference
