#include "app/ui/CAnalyzerApp.h"

#include "app/ui/CMainDialog.h"

bool CAnalyzerApp::InitInstance() {
    CMainDialog dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();  // the result does not matter: every ending ends the program
    m_pMainWnd = nullptr;
    return false;
}
