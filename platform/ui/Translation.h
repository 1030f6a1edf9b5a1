// The windows' texts in the chosen language, through Qt's translator. The program's own texts
// (Chinese, as the tables hold them) are the source language; the English face is
// res/translations/korvane_en.ts, built into a .qm that is embedded and installed.
//
// Every table text shares one context, kTextContext: the tables are used by several windows and
// by korvane-cli, so a text has one translation wherever it appears.
#pragma once

#include <QString>
#include <string_view>

#include "platform/ui_language.h"

inline constexpr char kTextContext[] = "korvane";

// Installs the translator for `language` (removing one installed before) and tells the Qt-free
// code (platform/translation.h) too. For English the embedded ":/translations/korvane_en.qm" is
// loaded, else the installed one beside the program (../share/korvane/translations); false when
// neither could be loaded (the program's own texts are shown then).
bool InstallTranslation(korvane::UiLanguage language);

// A table text (UTF-8) in the installed language.
QString UiText(const char* source);
QString UiText(std::string_view source);
// A message box's text: a table text, or one put together from texts and names
// (korvane::translate_message), in the installed language.
QString UiMessage(const QString& message);
