// The panels beside the main window's hex view, on a loaded file: the View menu shows them, the
// strings panel selects a run in the view, Ctrl+B in the view names the selection as a bookmark
// kept in the user's store, the entropy strip takes its room between the rows and the scroll bar,
// and a value typed into the inspector is an edit that Ctrl+Z takes back.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/ui/CMainDialog.h"
#include "main_dialog_driver.h"
#include "res/main_resources.h"

using namespace korvane;

class TestHexPanelsWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());  // the bookmark store goes here
    }
    void panelsOnALoadedFile();

private:
    QTemporaryDir m_config;
};

void TestHexPanelsWindow::panelsOnALoadedFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("sample.bin");
    QByteArray bytes(300, '\0');
    bytes.replace(40, 12, "kernel32.dll");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    CMainDialog dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    dlg.SetPath(QFile::encodeName(path).toStdString());
    dlg.LoadFile();
    HexPanels* panels = dlg.Panels();
    QVERIFY(panels);
    for (auto p : {HexPanels::Panel::inspector, HexPanels::Panel::strings, HexPanels::Panel::stats,
                   HexPanels::Panel::bookmarks})
        QVERIFY(!panels->IsShown(p));  // hidden until asked for
    QVERIFY(!panels->EntropyShown());

    // View > Strings: the run is listed; Enter on it selects its bytes in the view.
    Command(dlg, kCmdViewStrings);
    QVERIFY(panels->IsShown(HexPanels::Panel::strings));
    panels->Strings()->Job().WaitForTest();
    QCOMPARE(panels->Strings()->Runs().rowCount(), 1);
    QTableView* list = panels->Strings()->View();
    list->setCurrentIndex(list->model()->index(0, 2));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(dlg.HexView().Model().Selection().lo, 40);
    QCOMPARE(dlg.HexView().Model().Selection().hi, 52);

    // Ctrl+B in the view asks for a name and keeps the selection under it.
    QTimer::singleShot(0, [] {
        auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!ask) return;
        ask->setTextValue(QStringLiteral("import name"));
        ask->accept();
    });
    dlg.HexView().setFocus();
    QTest::keyClick(&dlg.HexView(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY(panels->IsShown(HexPanels::Panel::bookmarks));
    QCOMPARE(panels->Bookmarks()->Marks().size(), std::size_t{1});
    QCOMPARE(panels->Bookmarks()->Marks()[0].offset, std::uint64_t{40});
    QCOMPARE(panels->Bookmarks()->Marks()[0].length, std::uint64_t{12});
    QFile store(m_config.filePath("korvane/bookmarks.json"));
    QVERIFY(store.open(QIODevice::ReadOnly));
    QVERIFY(store.readAll().contains("import name"));
    QCOMPARE(ViewBytes(dlg), bytes);  // nothing was written into the file's bytes

    // View > Entropy: the strip sits between the rows and the scroll bar.
    const int wide = dlg.HexView().viewport()->width();
    Command(dlg, kCmdViewEntropy);
    QVERIFY(panels->EntropyShown());
    QVERIFY(dlg.HexView().viewport()->width() < wide);
    QCOMPARE(panels->Entropy()->geometry().left(),
             dlg.HexView().viewport()->geometry().right() + 1);
    Command(dlg, kCmdViewEntropy);
    QCOMPARE(dlg.HexView().viewport()->width(), wide);

    // View > Data inspector: a typed value is written at the caret, and Ctrl+Z takes it back.
    Command(dlg, kCmdViewInspector);
    CInspectorPanel* inspector = panels->Inspector();
    dlg.HexView().Model().GoTo(0);
    QTableWidget* table = inspector->Table();
    table->setCurrentCell(inspector->RowOf(QStringLiteral("u16le")), 1);
    table->editItem(table->currentItem());
    QLineEdit* field = nullptr;
    for (QLineEdit* line : table->findChildren<QLineEdit*>())
        if (line->isVisible()) field = line;
    QVERIFY(field);
    field->setText(QStringLiteral("0x4D5A"));
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(ViewBytes(dlg).left(2), QByteArray("\x5A\x4D", 2));
    QVERIFY(dlg.HexView().IsModified());
    dlg.HexView().setFocus();
    QTest::keyClick(&dlg.HexView(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ViewBytes(dlg), bytes);
}

QTEST_MAIN(TestHexPanelsWindow)
#include "test_hex_panels_window.moc"
