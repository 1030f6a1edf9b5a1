// A file named on the command line (a desktop's "open with") is in the hex view once the main
// window shows, exactly as if it had been opened through File, Open File.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <iterator>

#include "app/ui/CAnalyzerApp.h"
#include "app/ui/CMainDialog.h"

class TestStartFile : public QObject {
    Q_OBJECT

private slots:
    void fileNamedAtStartIsLoaded() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sample.bin"));
        const QByteArray content("MZ\x90\x00\x03", 5);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(content), content.size());
        }
        CAnalyzerApp app;
        app.m_file_at_start = path.toStdString();
        QByteArray shown;
        QString pane;
        std::string chosen;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CMainDialog*>(app.m_pMainWnd);
            if (!dlg) return;
            (void)QTest::qWaitFor([&] { return dlg->HexView().GetLength() == content.size(); });
            shown = QByteArray(dlg->HexView().GetLength(), '\0');
            dlg->HexView().GetData(reinterpret_cast<uint8_t*>(shown.data()),
                                   static_cast<int32_t>(shown.size()));
            pane = dlg->StatusBar().GetPaneText(1);
            chosen = dlg->Path();
            dlg->EndDialog(0);
        });
        QVERIFY(!app.InitInstance());
        QCOMPARE(shown, content);
        QCOMPARE(pane, path);
        QCOMPARE(chosen, path.toStdString());
    }

    // A name that is not UTF-8 (Latin-1 "é") on the command line: that very file is loaded, by
    // its own bytes, relative to the current folder; nothing else is created.
    void argumentKeepsItsBytes() {
        QTemporaryDir dir;
        const std::string folder = QFile::encodeName(dir.path()).toStdString();
        const std::string name = "caf\xE9.bin";
        {
            std::FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
            QVERIFY(f);
            std::fputs("MZ", f);
            std::fclose(f);
        }
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        CAnalyzerApp app;
        std::string arg = name;
        char program[] = "korvane";
        char* argv[] = {program, arg.data(), nullptr};
        const bool parsed = app.ParseCommandLine(2, argv);
        QDir::setCurrent(before);
        QVERIFY(parsed);
        QCOMPARE(app.m_file_at_start, folder + "/" + name);

        int loaded = -1;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CMainDialog*>(app.m_pMainWnd);
            if (!dlg) return;
            (void)QTest::qWaitFor([&] { return dlg->HexView().GetLength() == 2; });
            loaded = dlg->HexView().GetLength();
            dlg->EndDialog(0);
        });
        app.InitInstance();
        QCOMPARE(loaded, 2);
        const auto entries = std::filesystem::directory_iterator(folder);
        QCOMPARE(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)),
                 std::ptrdiff_t(1));

        char extra[] = "second";
        char* two[] = {program, arg.data(), extra, nullptr};
        QVERIFY(!app.ParseCommandLine(3, two));  // one file at most
    }
};

QTEST_MAIN(TestStartFile)
#include "test_start_file.moc"
