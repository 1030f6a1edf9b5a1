// The YARA scan from the main window: the open file is scanned with its unsaved edits, and a
// double-clicked hit shows its bytes selected in the hex view - in the view's own bytes, or in
// another file, which is loaded first.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "app/ui/CMainDialog.h"
#include "main_dialog_driver.h"
#include "res/main_resources.h"
#include "yara/ui/CYaraScanDialog.h"
#include "yara/ui/YaraResultModel.h"
#include "yara/yara_dialog.h"

using namespace korvane;

namespace {

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Runs a scan in the open dialog and waits for its end.
bool Scan(CYaraScanDialog* yara) {
    QSignalSpy finished(yara, &CYaraScanDialog::ScanFinished);
    yara->GetDlgItemAs<QPushButton>(kIdcYaraScan)->click();
    return finished.wait(10000);
}

// Double-clicks the first row whose string is `id`; false when there is none.
bool DoubleClickHit(CYaraScanDialog* yara, const QString& id) {
    auto* list = yara->GetDlgItemAs<QTreeView>(kIdcYaraList);
    for (int r = 0; r < yara->Model()->rowCount(); ++r) {
        if (yara->Model()->data(yara->Model()->index(r, 3)).toString() != id) continue;
        const QPoint at = list->visualRect(yara->Model()->index(r, 1)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
        return true;
    }
    return false;
}

}  // namespace

class TestYaraTool : public QObject {
    Q_OBJECT

private slots:
    void hitsReachTheHexView() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        write_file(dir.filePath("rules.yar"),
                   "rule edited { strings: $e = \"EDITED\" condition: $e }\n"
                   "rule other { strings: $o = { 11 22 33 } condition: $o }\n");
        const QString open = dir.filePath("open.bin");
        write_file(open, QByteArray(64, 'a'));
        const QString other_folder = dir.filePath("samples");
        QVERIFY(QDir().mkpath(other_folder));
        const QString other = other_folder + "/sample.bin";
        write_file(other, QByteArray(100, '\0') + QByteArray("\x11\x22\x33", 3));

        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.SetPath(QFile::encodeName(open).toStdString());
        dlg.LoadFile();
        // An unsaved edit: the view's bytes differ from the file's.
        QByteArray edited(64, 'a');
        edited.replace(40, 6, "EDITED");
        QVERIFY(dlg.HexView().SetData(reinterpret_cast<const uint8_t*>(edited.constData()), 64));

        bool checked = false;
        QTimer::singleShot(0, [&] {
            auto* yara = qobject_cast<CYaraScanDialog*>(QApplication::activeModalWidget());
            QVERIFY(yara);
            QVERIFY(yara->GetDlgItemAs<QRadioButton>(kIdcYaraTargetOpen)->isChecked());
            yara->GetDlgItemAs<QLineEdit>(kIdcYaraRules)->setText(dir.filePath("rules.yar"));
            QVERIFY(Scan(yara));
            QCOMPARE(yara->Model()->rowCount(), 1);  // the edit is found; the disk has no match
            QVERIFY(DoubleClickHit(yara, "$e"));
            QCOMPARE(dlg.HexView().Model().SelAnchor(), 40);
            QCOMPARE(dlg.HexView().Model().SelEnd(), 46);
            QCOMPARE(ViewBytes(dlg), edited);  // the view kept its edits

            // A hit in another file loads that file, then selects the match.
            yara->GetDlgItemAs<QRadioButton>(kIdcYaraTargetFolder)->setChecked(true);
            yara->GetDlgItemAs<QLineEdit>(kIdcYaraTarget)->setText(other_folder);
            QVERIFY(Scan(yara));
            QVERIFY(DoubleClickHit(yara, "$o"));
            QCOMPARE(QString::fromStdString(dlg.Path()), other);
            QCOMPARE(dlg.HexView().GetLength(), 103);
            QCOMPARE(dlg.HexView().Model().SelAnchor(), 100);
            QCOMPARE(dlg.HexView().Model().SelEnd(), 103);
            QCOMPARE(dlg.HexView().Model().Caret(), 100);
            checked = true;
            yara->close();
        });
        Command(dlg, kCmdToolYara);
        QVERIFY(checked);
    }

    // The Edit menu's item copies the selection as a YARA hex string.
    void editMenuCopiesAYaraHexString() {
        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QByteArray bytes("MZ\x90\x00\x03", 5);
        QVERIFY(dlg.HexView().SetData(reinterpret_cast<const uint8_t*>(bytes.constData()), 5));
        dlg.HexView().ResetSelection(0, 4);
        Command(dlg, kCmdEditCopyYaraHex);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("{ 4D 5A 90 00 }"));
    }
};

QTEST_MAIN(TestYaraTool)
#include "test_yara_tool.moc"
