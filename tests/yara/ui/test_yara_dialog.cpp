// The YARA scan dialog: its messages, a folder scan into the list, the open file's bytes as the
// view holds them, Cancel during a scan, closing during a scan, and a double-clicked hit.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "platform/ui/MessageBox.h"
#include "yara/ui/CYaraScanDialog.h"
#include "yara/ui/YaraResultModel.h"
#include "yara/yara_dialog.h"

using namespace korvane;

namespace {

// Drives the dialog through its own controls: the tests fill in the line edits, click the scan
// button and wait for ScanFinished before they read the list model and the progress line. Message
// boxes go to a hook that records text and caption in m_shown and answers OK at once, so a test
// never waits for a user. One test supplies bytes as the open file's content through a callback,
// and the last one interrupts running scans by Cancel and by closing the dialog.
struct Shown {
    QString text, caption;
};

// WriteOnly truncates, so the same file can be written again before each test. The QFile closes
// when it goes out of scope, so the bytes are in place for a scan that follows.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString Cell(const YaraResultModel* m, int row, int column) {
    return m->data(m->index(row, column)).toString();
}

}  // namespace

// QtTest runs init and cleanup around each test slot, all on one object, so files written to m_dir
// stay for the later tests while m_shown starts empty each time.
class TestYaraDialog : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_shown.clear();
        SetMessageBoxHook([this](QWidget*, const QString& text, const QString& caption, unsigned) {
            m_shown.push_back({text, caption});
            return kIdOk;
        });
        QVERIFY(m_dir.isValid());
        write_file(m_dir.filePath("rules.yar"),
                   "rule mz : pe { strings: $mz = { 4D 5A } condition: $mz at 0 }\n"
                   "rule word { strings: $w = \"needle\" condition: $w }\n");
    }
    // The hook captures this, so it must not stay installed after the test object is gone.
    void cleanup() { SetMessageBoxHook({}); }

    void layoutAndColumns() {
        CYaraScanDialog dlg;
        // The dialog is not shown here, so its setup is called directly; the controls are looked
        // up only afterwards.
        dlg.InitDialog();
        QCOMPARE(dlg.windowTitle(), QStringLiteral("YARA规则扫描"));
        const QStringList headings = {"文件", "规则", "标签", "字符串", "偏移"};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(dlg.Model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
        QCOMPARE(dlg.GetDlgItemAs<QPushButton>(kIdcYaraScan)->text(), QStringLiteral("扫描"));
        QCOMPARE(dlg.GetDlgItemAs<QPushButton>(kIdcYaraCancel)->text(), QStringLiteral("取消"));
        QVERIFY(!dlg.GetDlgItem(kIdcYaraCancel)->isEnabled());
        // Without an open file its choice is off and a folder is the target.
        QVERIFY(!dlg.GetDlgItem(kIdcYaraTargetOpen)->isEnabled());
        QVERIFY(dlg.GetDlgItemAs<QRadioButton>(kIdcYaraTargetFolder)->isChecked());
        // toInt gives 0 for text that is not a number, so an empty field fails here too.
        QVERIFY(dlg.GetDlgItemAs<QLineEdit>(kIdcYaraThreads)->text().toInt() >= 1);
    }

    // Each missing input is said once and nothing starts.
    void messagesBeforeAScan() {
        CYaraScanDialog dlg;
        dlg.InitDialog();
        auto* rules = dlg.GetDlgItemAs<QLineEdit>(kIdcYaraRules);
        auto* target = dlg.GetDlgItemAs<QLineEdit>(kIdcYaraTarget);
        auto* scan = dlg.GetDlgItemAs<QPushButton>(kIdcYaraScan);
        // Both fields are still empty, yet a single message comes: the rules are checked first,
        // and the target only once they are given.
        scan->click();
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.back().text, QStringLiteral("请选择规则文件!"));
        QCOMPARE(m_shown.back().caption, QStringLiteral("提示"));
        rules->setText(m_dir.filePath("rules.yar"));
        scan->click();
        QCOMPARE(m_shown.back().text, QStringLiteral("请选择扫描目标!"));

        // A compile error names the file and the line.
        write_file(m_dir.filePath("bad.yar"),
                   "rule a { condition: true }\n\nrule b { condition: $x }\n");
        rules->setText(m_dir.filePath("bad.yar"));
        // With a target set, the click gets past both input checks and reaches the compiler.
        target->setText(m_dir.path());
        scan->click();
        // One message for each of the three clicks.
        QCOMPARE(m_shown.size(), 3);
        QCOMPARE(m_shown.back().caption, QStringLiteral("规则编译出错"));
        QVERIFY2(m_shown.back().text.contains(m_dir.filePath("bad.yar") + "(3): error:"),
                 qPrintable(m_shown.back().text));
        QVERIFY(!dlg.IsScanning());
    }

    void folderScanFillsTheList() {
        QTemporaryDir tree;
        write_file(tree.filePath("a.exe"), "MZ..");
        write_file(tree.filePath("b.txt"), "a needle");
        write_file(tree.filePath("c.txt"), "nothing");
        CYaraScanDialog dlg;
        dlg.InitDialog();
        dlg.GetDlgItemAs<QLineEdit>(kIdcYaraRules)->setText(m_dir.filePath("rules.yar"));
        dlg.GetDlgItemAs<QLineEdit>(kIdcYaraTarget)->setText(tree.path());
        // Connected before the click, so the signal cannot be missed.
        QSignalSpy finished(&dlg, &CYaraScanDialog::ScanFinished);
        dlg.GetDlgItemAs<QPushButton>(kIdcYaraScan)->click();
        QVERIFY(finished.wait(10000));
        QVERIFY(m_shown.isEmpty());
        YaraResultModel* m = dlg.Model();
        QCOMPARE(m->rowCount(), 2);
        QStringList lines;
        for (int r = 0; r < m->rowCount(); ++r)
            lines << QStringList{Cell(m, r, 0), Cell(m, r, 1), Cell(m, r, 2), Cell(m, r, 3),
                                 Cell(m, r, 4)}
                         .join('|');
        // The order in which worker threads deliver files is not fixed, so the rows are sorted
        // before the comparison.
        lines.sort();
        // In "a needle" the hit starts at 2. The word rule has no tags, which leaves an empty
        // field between two bars.
        QCOMPARE(lines, QStringList({tree.filePath("a.exe") + "|mz|pe|$mz|0x0",
                                     tree.filePath("b.txt") + "|word||$w|0x2"}));
        // c.txt counts as scanned although it has no row.
        QCOMPARE(dlg.ProgressText(), QStringLiteral("已扫描 3 个文件, 2 个文件匹配"));
        QVERIFY(!dlg.GetDlgItem(kIdcYaraCancel)->isEnabled());
    }

    // The open file is scanned as the view holds it, and its hits say so.
    void openFileIsScannedFromTheViewsBytes() {
        // Neither rule matches these bytes, so the two rows expected below can only come from the
        // callback.
        write_file(m_dir.filePath("onDisk.bin"), "nothing on disk");
        CYaraScanDialog dlg;
        int copies = 0;
        dlg.SetOpenFile(QFile::encodeName(m_dir.filePath("onDisk.bin")).toStdString(), [&] {
            ++copies;
            const std::string edited = "MZ edited needle";
            return std::vector<std::uint8_t>(edited.begin(), edited.end());
        });
        // The open file is set before this call, and its radio button is then the one checked.
        dlg.InitDialog();
        QVERIFY(dlg.GetDlgItemAs<QRadioButton>(kIdcYaraTargetOpen)->isChecked());
        dlg.GetDlgItemAs<QLineEdit>(kIdcYaraRules)->setText(m_dir.filePath("rules.yar"));
        QSignalSpy finished(&dlg, &CYaraScanDialog::ScanFinished);
        dlg.GetDlgItemAs<QPushButton>(kIdcYaraScan)->click();
        QVERIFY(finished.wait(10000));
        // The view's bytes are fetched once for the whole scan.
        QCOMPARE(copies, 1);
        QCOMPARE(dlg.Model()->rowCount(), 2);
        for (int r = 0; r < 2; ++r) {
            QVERIFY(dlg.Model()->Row(r).in_view);
            QCOMPARE(Cell(dlg.Model(), r, 0), m_dir.filePath("onDisk.bin"));
        }
        // In "MZ edited needle" the second hit starts at 10, shown in upper-case hex.
        QCOMPARE(Cell(dlg.Model(), 1, 4), QStringLiteral("0xA"));

        // A double-click on a hit hands it to the main window's handler.
        std::vector<YaraListRow> handed;
        dlg.SetHitHandler([&](const YaraListRow& row) { handed.push_back(row); });
        dlg.show();
        // The list needs a laid-out window before visualRect can give a place to click.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* list = dlg.GetDlgItemAs<QTreeView>(kIdcYaraList);
        const QRect cell = list->visualRect(dlg.Model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        // The single click before the double-click must hand over nothing, so exactly one row
        // arrives.
        QCOMPARE(handed.size(), size_t(1));
        QCOMPARE(handed[0].offset, 10u);
        QCOMPARE(handed[0].length, 6u);
        QVERIFY(handed[0].in_view);
    }

    // Cancel ends the scan within a file; the list keeps what was found, the line says it was
    // cancelled, and a new scan can start.
    void cancelStopsTheScan() {
        QTemporaryDir tree;
        // Many files on a single thread keep the scan running until Cancel is clicked.
        const int files = 3000;
        // Every file matches exactly one rule, so a full scan would give 3000 rows and any smaller
        // count shows that it ended early.
        for (int i = 0; i < files; ++i)
            write_file(tree.filePath(QString::number(i)), i % 2 ? "MZ" : "needle");
        CYaraScanDialog dlg;
        dlg.InitDialog();
        dlg.GetDlgItemAs<QLineEdit>(kIdcYaraRules)->setText(m_dir.filePath("rules.yar"));
        dlg.GetDlgItemAs<QLineEdit>(kIdcYaraTarget)->setText(tree.path());
        dlg.GetDlgItemAs<QLineEdit>(kIdcYaraThreads)->setText("1");
        QSignalSpy finished(&dlg, &CYaraScanDialog::ScanFinished);
        dlg.GetDlgItemAs<QPushButton>(kIdcYaraScan)->click();
        QVERIFY(dlg.IsScanning());
        auto* cancel = dlg.GetDlgItemAs<QPushButton>(kIdcYaraCancel);
        QVERIFY(cancel->isEnabled());
        cancel->click();
        // The click only asks for the end; the signal that reports it arrives through the event
        // loop, which runs in this wait.
        QVERIFY(finished.wait(10000));
        QVERIFY(!dlg.IsScanning());
        QVERIFY2(dlg.ProgressText().endsWith(QStringLiteral(" (已取消)")),
                 qPrintable(dlg.ProgressText()));
        QVERIFY(dlg.Model()->rowCount() < files);

        // Closing during a scan stops it and waits: the dialog is gone with no worker left.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The same dialog starts again, so a cancelled scan must leave nothing behind that blocks
        // the next one.
        dlg.GetDlgItemAs<QPushButton>(kIdcYaraScan)->click();
        QVERIFY(dlg.IsScanning());
        dlg.close();
        // No events are processed between close and this check, so close itself has to end the
        // scan.
        QVERIFY(!dlg.IsScanning());
    }

private:
    QList<Shown> m_shown;
    QTemporaryDir m_dir;
};

// The Q_OBJECT class is defined in a .cpp file, so the code that moc generates for it has to be
// included after it.
QTEST_MAIN(TestYaraDialog)
#include "test_yara_dialog.moc"
