#include "platform/translation.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <utility>

namespace korvane {
namespace {

std::atomic<UiLanguage> g_language{UiLanguage::chinese};

std::span<const detail::TextPair> pairs() {
    return {detail::kEnglishTexts, detail::kEnglishTextCount};
}

}  // namespace

void set_ui_language(UiLanguage language) {
    g_language.store(language);
}

UiLanguage ui_language() {
    return g_language.load();
}

const char* english_text(std::string_view source) {
    const auto table = pairs();
    const auto at = std::lower_bound(table.begin(), table.end(), source,
                                     [](const detail::TextPair& p, std::string_view s) {
                                         return std::string_view(p.source) < s;
                                     });
    if (at == table.end() || std::string_view(at->source) != source) return nullptr;
    return at->english;
}

const char* ui_text(const char* source) {
    if (!source || ui_language() != UiLanguage::english) return source;
    const char* english = english_text(source);
    return english ? english : source;
}

std::string ui_text(std::string_view source) {
    if (ui_language() != UiLanguage::english) return std::string(source);
    const char* english = english_text(source);
    return english ? std::string(english) : std::string(source);
}

namespace {

bool starts_char(unsigned char byte) {
    return (byte & 0xC0) != 0x80;
}

// No text of the program is longer: prefixes beyond it are not looked up, so a long name in a
// message costs no more than a short one.
constexpr std::size_t kLongestText = 1024;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The longest text at the start of `line` that ends at a boundary (a blank or colon on either
// side, or "(" or a digit after it), translated, and its length; nothing when none.
std::optional<std::pair<std::string, std::size_t>> leading_text(std::string_view line,
                                                                const TextLookup& lookup) {
    if (line.empty()) return std::nullopt;
    if (line.size() <= kLongestText)
        if (auto whole = lookup(line)) return std::make_pair(*whole, line.size());
    for (std::size_t end = std::min(line.size() - 1, kLongestText); end > 0; --end) {
        if (!starts_char(static_cast<unsigned char>(line[end]))) continue;
        const char last = line[end - 1];
        const char next = line[end];
        const bool boundary = last == ' ' || last == ':' || next == ' ' || next == ':' ||
                              next == '(' || is_digit(next);
        if (!boundary) continue;
        if (auto head = lookup(line.substr(0, end))) return std::make_pair(*head, end);
    }
    return std::nullopt;
}

// Texts where a word begins: at the start of the line and at and after each blank
// ("name: 请选择PE文件!: why", "数据目录0 导出表", "0x7000 大小 0x38a", "A | B").
std::string translate_line(std::string_view line, const TextLookup& lookup) {
    std::string out;
    std::size_t at = 0;
    while (at < line.size()) {
        const bool word_start = at == 0 || line[at] == ' ' || line[at - 1] == ' ';
        if (word_start) {
            if (auto text = leading_text(line.substr(at), lookup)) {
                out += text->first;
                at += text->second;
                continue;
            }
        }
        out += line[at++];
    }
    return out;
}

}  // namespace

std::string translate_message(std::string_view message, const TextLookup& lookup) {
    if (auto whole = lookup(message)) return *whole;
    std::string out;
    while (true) {
        const std::size_t newline = message.find('\n');
        out += translate_line(message.substr(0, newline), lookup);
        if (newline == std::string_view::npos) return out;
        out += '\n';
        message.remove_prefix(newline + 1);
    }
}

std::string ui_message(std::string_view message) {
    if (ui_language() != UiLanguage::english) return std::string(message);
    return translate_message(message, [](std::string_view text) -> std::optional<std::string> {
        const char* english = english_text(text);
        if (!english) return std::nullopt;
        return std::string(english);
    });
}

const char* source_of_english(std::string_view english) {
    for (const detail::TextPair& p : pairs())
        if (english == p.english) return p.source;
    return nullptr;
}

}  // namespace korvane
