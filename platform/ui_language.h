// Which face of the texts the user sees: the program's own (Chinese) texts or their English
// translation. Both programs choose it the same way, before they show or print anything.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace korvane {

enum class UiLanguage { chinese, english };

// The environment's choice, as gettext makes it: the first of LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG that is set and not empty decides (LANGUAGE may be a colon list: its first entry that
// names one of the two languages). English for "en" and "en_*"; the program's own texts for "zh*",
// "C", "POSIX", anything else and nothing set. `lookup` returns a variable's value or nullptr.
UiLanguage language_from_environment(const std::function<const char*(const char*)>& lookup);
// The same with the process's environment.
UiLanguage language_from_environment();

// The value of --lang: "zh" or "en"; nullopt for anything else.
std::optional<UiLanguage> parse_language_option(std::string_view value);

// Finds --lang VALUE or --lang=VALUE in argv; absent gives the environment's choice, an
// unknown value nullopt (a usage error). The option stays in argv for the option parser.
std::optional<UiLanguage> language_from_arguments(int argc, const char* const* argv);

}  // namespace korvane
