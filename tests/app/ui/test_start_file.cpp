// A file named on the command line (a desktop's "open with") is in the hex view once the main
// window shows, exactly as if it had been opened through File, Open File.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
};

QTEST_MAIN(TestStartFile)
#include "test_start_file.moc"
