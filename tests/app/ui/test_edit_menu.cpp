// The main window's Edit menu runs the hex view's own commands, and Save
// writes what the view holds after edits made with the keys.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "app/ui/CMainDialog.h"
#include "hexview/hex_texts.h"
#include "main_dialog_driver.h"
#include "message_recorder.h"
#include "platform/ui/MenuBar.h"
#include "res/main_resources.h"

using namespace korvane;

namespace {

void Fill(CMainDialog& dlg, const QByteArray& bytes) {
    dlg.HexView().SetData(reinterpret_cast<const uint8_t*>(bytes.constData()),
                          static_cast<int32_t>(bytes.size()));
    dlg.HexView().RenderImage();
}

}  // namespace

class TestEditMenu : public QObject {
    Q_OBJECT
private slots:
    void editCommandsWithoutASelection() {
        MessageRecorder boxes;
        CMainDialog dlg;
        dlg.show();
        Fill(dlg, QByteArray("ABCDEF"));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Cut and Clear change nothing; Copy leaves an empty copy.
        Command(dlg, kCmdEditCut);
        Command(dlg, kCmdEditClear);
        QCOMPARE(ViewBytes(dlg), QByteArray("ABCDEF"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        Command(dlg, kCmdEditCopy);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime->hasFormat(QString::fromLatin1(kHexBinaryMime)));
        QCOMPARE(mime->data(QString::fromLatin1(kHexBinaryMime)), QByteArray());
        QCOMPARE(mime->text(), QString());
        QVERIFY(boxes.boxes.isEmpty());
    }

    void editCommandsWithASelection() {
        CMainDialog dlg;
        dlg.show();
        Fill(dlg, QByteArray("ABCDEF"));
        dlg.HexView().Model().SetCaretMode(kCaretChar);
        dlg.HexView().ResetSelection(4, 1);  // backwards: B C D
        Command(dlg, kCmdEditCut);
        QCOMPARE(ViewBytes(dlg), QByteArray("AEF"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("BCD"));
        Command(dlg, kCmdEditSelectAll);
        QCOMPARE(dlg.HexView().Model().SelEnd(), 3);
        Command(dlg, kCmdEditPaste);  // the exact bytes replace the selection
        QCOMPARE(ViewBytes(dlg), QByteArray("BCD"));
        dlg.HexView().ResetSelection(0, 1);
        Command(dlg, kCmdEditClear);
        QCOMPARE(ViewBytes(dlg), QByteArray("CD"));
    }

    void saveWritesTheEditedBytes() {
        MessageRecorder boxes;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sample.bin"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(40, '\0'));
        }
        CMainDialog dlg;
        dlg.show();
        dlg.SetPath(path.toStdString());
        dlg.LoadFile();
        dlg.HexView().RenderImage();
        CHexView& view = dlg.HexView();
        view.setFocus();
        QTest::keyClicks(&view, "4d5a");
        QTest::keyClick(&view, Qt::Key_Insert);
        QTest::keyClick(&view, Qt::Key_Tab);
        QTest::keyClicks(&view, "PE");
        Command(dlg, kCmdSave);
        QVERIFY(boxes.boxes.isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        QCOMPARE(saved.size(), 41);
        QCOMPARE(saved.left(4), QByteArray("MZPE"));
        QCOMPARE(saved, ViewBytes(dlg));
    }
};

QTEST_MAIN(TestEditMenu)
#include "test_edit_menu.moc"
