#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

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
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    InstallTranslation(*language);
    QStringList args = QApplication::arguments();  // the toolkit's options taken out
    for (qsizetype i = 1; i < args.size();) {      // and ours
        if (args[i] == QStringLiteral("--lang"))
            args.remove(i, std::min<qsizetype>(2, args.size() - i));
        else if (args[i].startsWith(QStringLiteral("--lang=")))
            args.remove(i);
        else if (args[i] == QStringLiteral("--"))
            break;
        else
            ++i;
    }
    if (args.size() > 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (args.size() == 2)
        theApp.m_file_at_start = QFileInfo(args[1]).absoluteFilePath().toStdString();
    theApp.InitInstance();
    return 0;
}
