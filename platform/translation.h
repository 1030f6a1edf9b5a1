// The English face of the program's texts without Qt, for korvane-cli: the same translations
// the windows load, made at build time from res/translations/korvane_en.ts. The GUI goes through
// Qt's translator instead (platform/ui/Translation.h).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui_language.h"

namespace korvane {

// The language ui_text answers in; the program's own texts until set.
void set_ui_language(UiLanguage language);
UiLanguage ui_language();

// The English translation of one of the program's texts, or nullptr when it has none.
const char* english_text(std::string_view source);
// `source` in the chosen language: its translation under English, else itself.
const char* ui_text(const char* source);
std::string ui_text(std::string_view source);
// A message that may be put together from texts: translated whole when it is one of them, else
// line by line, a line that begins with a text (followed by a blank, a colon, "(" or nothing)
// getting that beginning translated and keeping the rest (a path, a reason, a number).
// `lookup` gives a text's translation or nullopt.
using TextLookup = std::function<std::optional<std::string>(std::string_view)>;
std::string translate_message(std::string_view message, const TextLookup& lookup);
// translate_message in the chosen language.
std::string ui_message(std::string_view message);

// The program's own text whose English translation is `english` (for inputs such as
// `pe --view` item names), or nullptr.
const char* source_of_english(std::string_view english);

namespace detail {
struct TextPair {
    const char* source;
    const char* english;
};
extern const TextPair kEnglishTexts[];  // sorted by source bytes
extern const std::size_t kEnglishTextCount;
}  // namespace detail

}  // namespace korvane
