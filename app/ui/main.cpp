#include <QApplication>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "app/ui/CAnalyzerApp.h"
#include "platform/ui/Translation.h"
#include "platform/ui_language.h"

CAnalyzerApp theApp;

namespace {

constexpr char kUsage[] =
    "Usage: korvane [FILE]\n"
    "Hex viewer and editor for analysts of suspicious files, with a PDF folder scanner, a PE\n"
    "inspector, a shellcode tool and an XOR decoder in its Tool menu.\n"
    "\n"
    "  FILE           opened in the hex view at start, as File, Open File does\n"
    "  --lang zh|en   the language of the windows: the program's own (Chinese) texts or\n"
    "                 English; without it LANGUAGE, LC_ALL, LC_MESSAGES or LANG decides\n"
    "                 (English for en*, Chinese otherwise)\n"
    "  -h, --help     print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "The toolkit's own options (such as -platform offscreen) are accepted as well.\n"
    "The same checks and listings for the terminal: korvane-cli --help.\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before the toolkit starts, so they work without a display (manual pages are
    // made from them at build time).
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("korvane %s\n", KORVANE_VERSION);
            return 0;
        }
    }
    const std::optional<korvane::UiLanguage> language =
        korvane::language_from_arguments(argc, argv);
    if (!language) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The toolkit takes its own options out of argc and argv.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    InstallTranslation(*language);
    // And --lang is ours: the rest is the file to load.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc) {
            ++i;
            continue;
        }
        if (std::strncmp(argv[i], "--lang=", 7) == 0) continue;
        args.push_back(argv[i]);
    }
    if (!theApp.ParseCommandLine(static_cast<int>(args.size()), args.data())) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    theApp.InitInstance();
    return 0;
}
