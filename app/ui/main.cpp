#include <QApplication>

#include "app/ui/CAnalyzerApp.h"

CAnalyzerApp theApp;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvane"));
    theApp.InitInstance();
    return 0;
}
