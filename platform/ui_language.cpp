#include "platform/ui_language.h"

#include <cstdlib>
#include <string>

namespace korvane {
namespace {

enum class Says { english, chinese, neither };

// "en", "en_GB.UTF-8", "en@quot"; "zh_CN.GB18030", "C.UTF-8", "POSIX".
Says what_locale_says(std::string_view locale) {
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    if (language == "en") return Says::english;
    if (language == "zh" || language == "C" || language == "POSIX") return Says::chinese;
    return Says::neither;
}

}  // namespace

UiLanguage language_from_environment(const std::function<const char*(const char*)>& lookup) {
    // gettext reads LANGUAGE only when the messages locale is a real one: under C or POSIX
    // (named, or no locale variable set at all) messages stay untranslated whatever it lists.
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = lookup(name);
        if (locale && *locale) break;
        locale = nullptr;
    }
    const std::string_view locale_language =
        locale ? std::string_view(locale).substr(0, std::string_view(locale).find_first_of("_.@"))
               : std::string_view("C");
    const bool plain_locale = locale_language == "C" || locale_language == "POSIX";
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (plain_locale && std::string_view(name) == "LANGUAGE") continue;
        const char* value = lookup(name);
        if (!value || !*value) continue;
        // The first variable set decides. Of LANGUAGE's list the first entry we have texts for
        // counts; with none of them the program's own texts stay, as gettext shows untranslated
        // messages then.
        std::string_view list(value);
        while (true) {
            const std::size_t colon = list.find(':');
            switch (what_locale_says(list.substr(0, colon))) {
            case Says::english: return UiLanguage::english;
            case Says::chinese: return UiLanguage::chinese;
            case Says::neither: break;
            }
            if (colon == std::string_view::npos) return UiLanguage::chinese;
            list.remove_prefix(colon + 1);
        }
    }
    return UiLanguage::chinese;
}

UiLanguage language_from_environment() {
    return language_from_environment([](const char* name) { return std::getenv(name); });
}

std::optional<UiLanguage> parse_language_option(std::string_view value) {
    if (value == "zh") return UiLanguage::chinese;
    if (value == "en") return UiLanguage::english;
    return std::nullopt;
}

std::optional<UiLanguage> language_from_arguments(int argc, const char* const* argv) {
    constexpr std::string_view kOption = "--lang";
    std::optional<std::string_view> value;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--") break;
        if (arg == kOption) {
            if (i + 1 == argc) return std::nullopt;  // no value
            value = argv[++i];
        } else if (arg.substr(0, kOption.size() + 1) == "--lang=") {
            value = arg.substr(kOption.size() + 1);
        }
    }
    if (!value) return language_from_environment();
    return parse_language_option(*value);
}

}  // namespace korvane
