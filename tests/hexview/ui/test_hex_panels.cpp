// The panels beside the hex view, driven by keys and clicks on a plain buffer: the inspector reads
// the caret's bytes and writes a typed value, the strings panel finds, filters and selects runs,
// the entropy strip measures and scrolls, the statistics show the selection's histogram and
// digests, and bookmarks are named, kept, restored and removed.
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <memory>
#include <vector>

#include "hexview/ui/CBookmarksPanel.h"
#include "hexview/ui/CByteStatsPanel.h"
#include "hexview/ui/CEntropyStrip.h"
#include "hexview/ui/CInspectorPanel.h"
#include "hexview/ui/CStringsPanel.h"
#include "hexview/ui/HexPanelHost.h"
#include "tests/platform/temp_folder.h"

using namespace korvane;

namespace {

class VectorHost : public HexPanelHost {
public:
    std::vector<std::uint8_t> bytes;
    std::int64_t caret = 0;
    std::pair<std::int64_t, std::int64_t> selection{-1, -1};
    std::int64_t shown = -1;
    std::string path = "/evidence/sample.bin";
    int overwrites = 0;

    std::int64_t Length() const override { return static_cast<std::int64_t>(bytes.size()); }
    std::vector<std::uint8_t> Bytes(std::int64_t from, std::int64_t to) const override {
        return {bytes.begin() + from, bytes.begin() + to};
    }
    Reader SnapshotReader() const override {
        auto copy = std::make_shared<std::vector<std::uint8_t>>(bytes);
        return [copy](std::int64_t from, std::uint8_t* out, std::size_t n) {
            std::copy_n(copy->begin() + from, n, out);
            return true;
        };
    }
    std::int64_t CaretOffset() const override { return caret; }
    std::pair<std::int64_t, std::int64_t> SelectionRange() const override { return selection; }
    void SelectRange(std::int64_t from, std::int64_t to) override {
        selection = {from, to};
        emit selectionChanged();
    }
    void ShowOffset(std::int64_t offset) override { shown = offset; }
    QString Overwrite(std::int64_t at, const std::vector<std::uint8_t>& b) override {
        emit bytesChanging();
        std::copy(b.begin(), b.end(), bytes.begin() + at);
        ++overwrites;
        emit bytesChanged();
        return {};
    }
    std::string FilePath() const override { return path; }
    void Load(std::vector<std::uint8_t> b) {
        emit bytesChanging();
        bytes = std::move(b);
        caret = 0;
        selection = {-1, -1};
        emit fileChanged();
    }
};

std::vector<std::uint8_t> bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

// The line editor a table opened for its current cell.
QLineEdit* editor(QTableWidget* table) {
    for (QLineEdit* line : table->findChildren<QLineEdit*>())
        if (line->isVisible()) return line;  // not one that closed and waits to be deleted
    return nullptr;
}

}  // namespace

class TestHexPanels : public QObject {
    Q_OBJECT

private slots:
    void inspectorReadsTheCaretAndWritesTypedValues();
    void stringsAreFoundFilteredAndSelected();
    void entropyStripMeasuresAndScrolls();
    void statisticsOfTheSelection();
    void bookmarksAreKeptAndRestored();
};

void TestHexPanels::inspectorReadsTheCaretAndWritesTypedValues() {
    VectorHost host;
    host.bytes = {0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x55, 0x8B, 0xEC};
    CInspectorPanel panel(host);
    panel.show();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QTableWidget* table = panel.Table();
    auto value = [&](const char* key) {
        return table->item(panel.RowOf(QString::fromLatin1(key)), 1)->text();
    };
    QCOMPARE(value("u16le"), QStringLiteral("23117"));
    QCOMPARE(value("u32be"), QStringLiteral("1297780736"));
    QCOMPARE(value("guid"), QString());  // fewer than 16 bytes left
    host.caret = 8;
    emit host.caretChanged();
    QCOMPARE(value("x86_32"), QStringLiteral("PUSH EBP  (1 B)"));
    host.caret = 7;  // 00 55 8B: the same bytes read in both modes
    emit host.caretChanged();
    QCOMPARE(value("x86_32"), QStringLiteral("ADD BYTE PTR SS:[EBP-75H],DL  (3 B)"));
    host.bytes = {0x48, 0x89, 0xE5, 0x90};
    host.caret = 0;
    emit host.caretChanged();
    QCOMPARE(value("x86_32"), QStringLiteral("DEC EAX  (1 B)"));
    QCOMPARE(value("x86_64"), QStringLiteral("MOV RBP,RSP  (3 B)"));
    host.bytes = {0x4D, 0x5A, 0x90, 0x00, 0x03, 0x00, 0x00, 0x00, 0x55, 0x8B, 0xEC};
    host.caret = 8;
    emit host.caretChanged();

    // Type a value into the u16be row: F2 edits, the digits, Enter writes them at the caret.
    table->setFocus();
    table->setCurrentCell(panel.RowOf(QStringLiteral("u16be")), 1);
    QTest::keyClick(table, Qt::Key_F2);
    QVERIFY(editor(table) != nullptr);
    QTest::keyClicks(editor(table), QStringLiteral("4660"));
    QTest::keyClick(editor(table), Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits in a queued call
    QCOMPARE(host.overwrites, 1);
    QCOMPARE(host.bytes[8], std::uint8_t{0x12});
    QCOMPARE(host.bytes[9], std::uint8_t{0x34});
    QCOMPARE(value("u16be"), QStringLiteral("4660"));

    // A value that does not fit is refused with a note, and the bytes stay.
    table->setCurrentCell(panel.RowOf(QStringLiteral("u8")), 1);
    QTest::keyClick(table, Qt::Key_F2);
    QTest::keyClicks(editor(table), QStringLiteral("300"));
    QTest::keyClick(editor(table), Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits in a queued call
    QCOMPARE(host.overwrites, 1);
    QVERIFY(!panel.Note()->text().isEmpty());
    QCOMPARE(value("u8"), QStringLiteral("18"));
}

void TestHexPanels::stringsAreFoundFilteredAndSelected() {
    using namespace std::string_literals;
    VectorHost host;
    host.bytes = bytes_of("\x01hello world\x02W\0i\0d\0e\0\x03zz\x04kernel32.dll"s);
    CStringsPanel panel(host);
    panel.show();
    panel.Job().WaitForTest();
    StringRunsModel& runs = panel.Runs();
    QCOMPARE(runs.rowCount(), 3);
    QCOMPARE(runs.Run(0).text, std::string("hello world"));
    QCOMPARE(runs.Run(1).encoding, StringEncoding::utf16le);
    QCOMPARE(runs.Run(1).offset, std::uint64_t{13});

    // Typing in the filter keeps the matching rows; Enter on one selects its bytes.
    QTest::keyClicks(panel.Filter(), QStringLiteral("KERNEL"));
    QCOMPARE(panel.View()->model()->rowCount(), 1);
    panel.View()->setFocus();
    panel.View()->setCurrentIndex(panel.View()->model()->index(0, 2));
    QTest::keyClick(panel.View(), Qt::Key_Return);
    QCOMPARE(host.selection, (std::pair<std::int64_t, std::int64_t>{25, 37}));
    QTest::keyClick(panel.Filter(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(panel.Filter(), Qt::Key_Backspace);
    QCOMPARE(panel.View()->model()->rowCount(), 3);

    // The UTF-16 run selects two bytes a character.
    panel.View()->setCurrentIndex(panel.View()->model()->index(1, 0));
    QTest::keyClick(panel.View(), Qt::Key_Return);
    QCOMPARE(host.selection, (std::pair<std::int64_t, std::int64_t>{13, 21}));

    // A longer minimum (typed into the spin box) leaves the short runs out.
    panel.Minimum()->setFocus();
    panel.Minimum()->selectAll();
    QTest::keyClicks(panel.Minimum(), QStringLiteral("11"));
    panel.Rescan();
    panel.Job().WaitForTest();
    QCOMPARE(runs.rowCount(), 2);

    // ASCII only.
    panel.Encoding()->setCurrentIndex(0);
    panel.Job().WaitForTest();
    QCOMPARE(runs.rowCount(), 2);
    QCOMPARE(runs.Run(1).text, std::string("kernel32.dll"));
}

void TestHexPanels::entropyStripMeasuresAndScrolls() {
    VectorHost host;
    host.bytes.assign(512, 0);
    for (int i = 0; i < 256; ++i) host.bytes.push_back(static_cast<std::uint8_t>(i));
    CEntropyStrip strip(host);
    strip.resize(20, 300);
    strip.show();
    strip.Job().WaitForTest();
    QCOMPARE(strip.BlockSize(), CEntropyStrip::kMinBlock);
    QCOMPARE(strip.Values(), (std::vector<double>{0.0, 0.0, 8.0}));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(5, 200));
    QCOMPARE(host.shown, 512);
    const QImage picture = strip.grab().toImage();
    QVERIFY(picture.pixelColor(10, 290) != picture.pixelColor(10, 10));  // hot at the end only
}

void TestHexPanels::statisticsOfTheSelection() {
    VectorHost host;
    host.bytes = bytes_of("aabcxyz");
    CByteStatsPanel panel(host);
    panel.Job().WaitForTest();
    QVERIFY(panel.DigestLabel(0)->text().isEmpty());  // hidden: nothing is worked out
    panel.show();
    panel.Job().WaitForTest();
    QCOMPARE(panel.DigestLabel(0)->text(),
             QStringLiteral("0d8ed0e28322e10fa1ae3149eccd2793"));  // md5("aabcxyz")
    host.SelectRange(1, 4);                                        // "abc"
    panel.Recompute();
    panel.Job().WaitForTest();
    QCOMPARE(panel.DigestLabel(0)->text(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(panel.DigestLabel(3)->text(), QStringLiteral("352441c2"));
    QCOMPARE(panel.Histogram()->Counts()['a'], std::uint64_t{1});
    QCOMPARE(panel.Histogram()->Counts()['x'], std::uint64_t{0});
    QVERIFY(panel.Summary()->text().contains(QStringLiteral("1.584963")));
}

void TestHexPanels::bookmarksAreKeptAndRestored() {
    TempFolder dir;
    const std::string store_path = dir.file("korvane/bookmarks.json");
    VectorHost host;
    host.bytes.assign(100, 0x41);
    {
        CBookmarksPanel panel(host, std::make_shared<BookmarkStore>(store_path));
        host.selection = {16, 32};
        QCOMPARE(panel.AddSelection(QStringLiteral("header")), QString());
        host.selection = {-1, -1};
        host.caret = 90;
        QCOMPARE(panel.AddSelection(QStringLiteral("key")), QString());
        QCOMPARE(panel.Table()->rowCount(), 2);
    }
    // A new window on the same file finds them; Enter selects one; Delete removes it.
    CBookmarksPanel panel(host, std::make_shared<BookmarkStore>(store_path));
    panel.show();
    QCOMPARE(panel.Table()->rowCount(), 2);
    QCOMPARE(panel.Table()->item(0, 0)->text(), QStringLiteral("header"));
    QCOMPARE(panel.Table()->item(1, 1)->text(), QStringLiteral("0000005A"));
    panel.Table()->setFocus();
    panel.Table()->setCurrentCell(0, 1);
    QTest::keyClick(panel.Table(), Qt::Key_Return);
    QCOMPARE(host.selection, (std::pair<std::int64_t, std::int64_t>{16, 32}));
    QTest::keyClick(panel.Table(), Qt::Key_Delete);
    QCOMPARE(panel.Table()->rowCount(), 1);
    // The store holds only "key" now; the file changed size under it, and it no longer applies.
    host.Load(std::vector<std::uint8_t>(99, 0));
    QCOMPARE(panel.Table()->rowCount(), 0);
    host.Load(std::vector<std::uint8_t>(100, 0));
    QCOMPARE(panel.Table()->rowCount(), 1);
    QCOMPARE(panel.Marks()[0].name, std::string("key"));
    // Nothing was written beside the file.
    QCOMPARE(TempFolder::read(store_path).find("header"), std::string::npos);

    // A damaged store is not written over (its other files' bookmarks would be lost): the new
    // bookmark is refused with a note.
    TempFolder::write(store_path, "{\"files\": [ damaged");
    QSignalSpy problems(&panel, &CBookmarksPanel::problem);
    host.selection = {0, 4};
    panel.AddSelection(QStringLiteral("more"));
    QCOMPARE(problems.count(), 1);
    QCOMPARE(TempFolder::read(store_path), std::string("{\"files\": [ damaged"));
}

QTEST_MAIN(TestHexPanels)
#include "test_hex_panels.moc"
