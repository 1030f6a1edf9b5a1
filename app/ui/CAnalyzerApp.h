// The application object: runs the main window modally; when it ends, the program ends.
#pragma once

#include <string>

class QWidget;

class CAnalyzerApp {
public:
    // Runs the main window and returns false: there is no message loop after it.
    bool InitInstance();
    // Takes the file to load at start from the arguments the toolkit left (argv[1], its bytes
    // as they are, made absolute); false when there are more arguments than one file.
    bool ParseCommandLine(int argc, char** argv);
    QWidget* m_pMainWnd = nullptr;
    // A file named on the command line (a desktop's "open with"): loaded once the window shows.
    std::string m_file_at_start;
};

extern CAnalyzerApp theApp;
