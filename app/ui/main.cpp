#include <QApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/file_commands.h"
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
    if (argc > 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The argument's bytes, never a conversion to text and back: a name that is not UTF-8 would
    // come back as another name.
    if (argc == 2) {
        std::error_code ec;  // no current folder: the argument as it stands
        theApp.m_file_at_start =
            korvane::start_file_path(argv[1], std::filesystem::current_path(ec).string());
    }
    theApp.InitInstance();
    return 0;
}
