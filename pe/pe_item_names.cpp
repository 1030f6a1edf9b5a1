#include "pe/pe_item_names.h"

#include <cctype>

#include "pe/pe_texts.h"
#include "platform/translation.h"

namespace korvane {
namespace {

// The "%1" of a format split around it.
struct Format {
    std::string_view before, after;
};

Format split(std::string_view format) {
    const std::size_t at = format.find("%1");
    return {format.substr(0, at), format.substr(at + 2)};
}

// The decimal number between `f.before` and `f.after`, or empty when `text` is not of that form.
std::string_view number_in(std::string_view text, Format f) {
    if (text.size() <= f.before.size() + f.after.size()) return {};
    if (text.substr(0, f.before.size()) != f.before) return {};
    if (text.substr(text.size() - f.after.size()) != f.after) return {};
    const std::string_view digits =
        text.substr(f.before.size(), text.size() - f.before.size() - f.after.size());
    for (const char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    return digits;
}

std::string with_number(Format f, std::string_view number) {
    return std::string(f.before) + std::string(number) + std::string(f.after);
}

}  // namespace

std::string shown_item_name(std::string_view item) {
    if (ui_language() != UiLanguage::english) return std::string(item);
    const std::string_view number = number_in(item, split(kSectionItemFormat));
    if (!number.empty()) {
        const char* english = english_text(kSectionItemFormat);
        if (english) return with_number(split(english), number);
    }
    return ui_text(item);
}

std::string item_from_name(std::string_view name) {
    if (!number_in(name, split(kSectionItemFormat)).empty()) return std::string(name);
    if (const char* english = english_text(kSectionItemFormat)) {
        const std::string_view number = number_in(name, split(english));
        if (!number.empty()) return with_number(split(kSectionItemFormat), number);
    }
    if (english_text(name)) return std::string(name);  // already the tree's own text
    if (const char* source = source_of_english(name)) return source;
    return std::string(name);
}

}  // namespace korvane
