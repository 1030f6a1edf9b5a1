#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/ui/CAnalyzerApp.h"

CAnalyzerApp theApp;

namespace {

constexpr char kUsage[] =
    "Usage: korvane [FILE]\n"
    "Hex viewer and editor for analysts of suspicious files, with a PDF folder scanner, a PE\n"
    "inspector, a shellcode tool and an XOR decoder in its Tool menu.\n"
    "\n"
    "  FILE        opened in the hex view at start, as File, Open File does\n"
    "  -h, --help  print this help and exit\n"
    "  --version   print the version and exit\n"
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
    // The toolkit takes its own options out of argc and argv.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    if (!theApp.ParseCommandLine(argc, argv)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    theApp.InitInstance();
    return 0;
}
