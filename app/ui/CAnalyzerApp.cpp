#include "app/ui/CAnalyzerApp.h"

#include <QTimer>
#include <filesystem>
#include <system_error>

#include "app/file_commands.h"
#include "app/ui/CMainDialog.h"

bool CAnalyzerApp::ParseCommandLine(int argc, char** argv) {
    if (argc > 2) return false;
    // The argument's bytes, never a conversion to text and back: a name that is not UTF-8
    // would come back as another name.
    if (argc == 2) {
        std::error_code ec;  // no current folder: the argument as it stands
        m_file_at_start =
            korvane::start_file_path(argv[1], std::filesystem::current_path(ec).string());
    }
    return true;
}

bool CAnalyzerApp::InitInstance() {
    CMainDialog dlg;
    m_pMainWnd = &dlg;
    if (!m_file_at_start.empty()) {
        QTimer::singleShot(0, &dlg, [&dlg, path = m_file_at_start] {
            dlg.SetPath(path);
            dlg.LoadFile();
        });
    }
    dlg.DoModal();  // the result does not matter: every ending ends the program
    m_pMainWnd = nullptr;
    return false;
}
