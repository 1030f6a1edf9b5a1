// The application object: runs the main window modally; when it ends, the program ends.
#pragma once

class QWidget;

class CAnalyzerApp {
public:
    // Runs the main window and returns false: there is no message loop after it.
    bool InitInstance();
    QWidget* m_pMainWnd = nullptr;
};

extern CAnalyzerApp theApp;
