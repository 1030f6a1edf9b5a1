#include "app/ui/CAnalyzerApp.h"

#include <QTimer>

#include "app/ui/CMainDialog.h"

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
