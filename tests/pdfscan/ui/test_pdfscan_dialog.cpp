// The PDF scan dialog: its messages, the folder picker, rows on top while the worker walks,
// a second "检测" replacing the running walk, closing or destroying it during a scan, and the
// rows' tooltips with the keyword counts, the decoded columns the header menu shows, and the
// row's script window.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <atomic>
#include <memory>

#include "../../platform/ui/qt_file_bytes.h"
#include "pdfscan/pdf_folder_walk.h"
#include "pdfscan/ui/CPdfScanDialog.h"
#include "pdfscan/ui/CPdfScriptsWindow.h"
#include "pdfscan/ui/PdfScanListModel.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "tests/pdfscan/pdf_builder.h"

namespace {

struct Shown {
    QString text, caption;
    unsigned type;
};

// Asks for both keyword tables, as the dialog does, so that its rows compare equal to the dialog's.
class RecordingSink : public korvane::PdfScanSink {
public:
    void add_row(korvane::PdfScanRow&& row) override { rows.push_back(std::move(row)); }
    bool wants_keywords() const override { return true; }
    bool wants_decoded() const override { return true; }
    std::vector<korvane::PdfScanRow> rows;
};

std::vector<korvane::PdfScanRow> core_rows(const QString& folder) {
    RecordingSink sink;
    std::atomic<bool> stop{false};
    korvane::scan_folder(QFile::encodeName(folder).toStdString(), sink, stop);
    return sink.rows;
}

// Where the test runs as root, the scope runs as nobody (root reads every folder, so a locked
// one would not be locked); as_root && !taken when that identity cannot be had.
struct OtherUser {
    bool as_root = ::geteuid() == 0;
    bool taken = as_root && ::seteuid(65534) == 0;
    ~OtherUser() {
        if (taken && ::seteuid(0) != 0) std::abort();
    }
};

}  // namespace

class TestPdfScanDialog : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_shown.clear();
        SetMessageBoxHook(
            [this](QWidget*, const QString& text, const QString& caption, unsigned type) {
                m_shown.push_back({text, caption, type});
                return kIdOk;
            });
    }
    void cleanup() {
        SetMessageBoxHook({});
        SetFolderPickerHook({});
    }

    // A large file first (the root's only file, sparse) keeps a walk of this tree busy for a
    // while, so that a close or a second "检测" right after the start meets a running walk.
    void initTestCase() {
        QVERIFY(m_big.isValid());
        write_file(m_big.filePath("big.pdf"), "%PDF-1.4\n");
        QFile big(m_big.filePath("big.pdf"));
        QVERIFY(big.resize(qint64(256) << 20));
        for (int d = 0; d < 20; ++d)
            for (int f = 0; f < 150; ++f)
                write_file(m_big.filePath(QString("d%1/f%2.pdf").arg(d).arg(f)),
                           "%PDF-1.4 1 0 obj endobj 0 n \n" + QByteArray(2048, 'x'));
    }

    void layoutAndColumns() {
        CPdfScanDialog dlg;
        dlg.InitDialog();
        QCOMPARE(dlg.windowTitle(), QString("PDF分析工具"));
        auto* list = dlg.GetDlgItemAs<QTreeView>(1038);
        QVERIFY(list);
        QCOMPARE(list->model(), dlg.Model());
        const QStringList headings = {"FileName", "Version",    "Object",  "Stream",
                                      "Size",     "JavaScript", "检测结果"};
        const int widths[] = {100, 70, 70, 80, 60, 93, 95};
        for (int c = 0; c < 7; ++c) {
            QCOMPARE(dlg.Model()->headerData(c, Qt::Horizontal).toString(), headings[c]);
            QCOMPARE(list->header()->sectionSize(c), widths[c]);
            QCOMPARE(dlg.Model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                     int(Qt::AlignCenter));
        }
        QVERIFY(dlg.GetDlgItemAs<QLineEdit>(1008)->isReadOnly());
        QCOMPARE(dlg.GetDlgItemAs<QPushButton>(1009)->text(), QString("浏览..."));
        QCOMPARE(dlg.GetDlgItemAs<QPushButton>(1039)->text(), QString("检测"));
    }

    // The template marks no default button, so neither button looks like one while the folder
    // field has focus, and Enter there ends the dialog without opening the picker.
    void noButtonLooksDefault() {
        int picked = 0;
        SetFolderPickerHook(
            [&](QWidget*, const QString&) { return ++picked, std::optional<QString>(); });
        CPdfScanDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto* folder = dlg.GetDlgItemAs<QLineEdit>(1008);
        folder->setFocus();
        QTRY_VERIFY(folder->hasFocus());
        QVERIFY(!dlg.GetDlgItemAs<QPushButton>(1009)->isDefault());
        QVERIFY(!dlg.GetDlgItemAs<QPushButton>(1039)->isDefault());
        QTest::keyClick(folder, Qt::Key_Return);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(picked, 0);
    }

    void messagesBeforeAScan() {
        CPdfScanDialog dlg;
        dlg.InitDialog();
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(1039), Qt::LeftButton);
        QCOMPARE(m_shown.size(), size_t(1));
        QCOMPARE(m_shown[0].text, QString("选择文件夹!"));
        QCOMPARE(m_shown[0].caption, QString("提示"));
        QVERIFY(!dlg.IsScanning());

        SetFolderPickerHook([&](QWidget*, const QString& title) -> std::optional<QString> {
            if (title != QString("选择目标目录：")) return std::nullopt;
            return m_big.filePath("no such folder");
        });
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(1009), Qt::LeftButton);
        QCOMPARE(dlg.GetDlgItemAs<QLineEdit>(1008)->text(), m_big.filePath("no such folder"));
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(1039), Qt::LeftButton);
        QCOMPARE(m_shown.size(), size_t(2));
        QCOMPARE(m_shown[1].text, QString("请选择正确文件夹!"));
        QCOMPARE(m_shown[1].caption, QString("提示"));
        QVERIFY(!dlg.IsScanning());

        SetFolderPickerHook([](QWidget*, const QString&) { return std::optional<QString>(); });
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(1009), Qt::LeftButton);  // cancelled: kept
        QCOMPARE(dlg.GetDlgItemAs<QLineEdit>(1008)->text(), m_big.filePath("no such folder"));
    }

    void rowsOnTopInWalkOrder() {
        QTemporaryDir dir;
        write_file(dir.filePath("a.pdf"), "%PDF-1.4 JavaScript");
        write_file(dir.filePath("B.PDF"), "%PDF-1.9\x01");
        write_file(dir.filePath("c.Pdf.txt"), "%PDF-1.4");
        write_file(dir.filePath("sub/text.pdf"), "no signature");
        write_file(dir.filePath("sub/v.pdf"), QByteArray("%PDF\x01\xff", 6));
        CPdfScanDialog dlg;
        dlg.show();
        QSignalSpy finished(&dlg, &CPdfScanDialog::ScanFinished);
        scan(dlg, dir.path());
        QVERIFY(finished.wait(10000));
        const auto expected = core_rows(dir.path());
        PdfScanListModel* model = dlg.Model();
        QCOMPARE(model->rowCount(), 4);
        for (int r = 0; r < 4; ++r)
            QVERIFY(model->Row(r) == expected[expected.size() - 1 - r]);  // newest on top
        for (int r = 0; r < 4; ++r) {
            const QString name = model->index(r, 0).data().toString();
            if (name == "text.pdf") {
                QCOMPARE(model->index(r, 6).data().toString(), QString("PDF文件标识错"));
                QCOMPARE(model->index(r, 1).data().toString(), QString());
            } else if (name == "a.pdf") {
                QCOMPARE(model->index(r, 5).data().toString(), QString("0x09"));
                QCOMPARE(model->index(r, 6).data().toString(), QString("可疑文件"));
            } else if (name == "v.pdf") {
                QCOMPARE(model->index(r, 1).data().toString(),
                         QString("PDF\\x01\\xFF"));  // bytes escaped
            }
            QCOMPARE(model->index(r, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        }
        QVERIFY(m_shown.empty());
    }

    // The tooltip: the whole path, then the keyword counts that are not zero; the seven columns
    // and the verdict stay the check's. A file whose "%PDF" is not at its start fails the check
    // but is still counted.
    void tooltipListsNonZeroKeywords() {
        QTemporaryDir dir;
        write_file(dir.filePath("k.pdf"), "%PDF-1.4\n1 0 obj <</S/JavaScript/JS/J#53>> endobj");
        write_file(dir.filePath("plain.pdf"), "%PDF-1.4\n");
        write_file(dir.filePath("late.pdf"), "junk %PDF-1.4\n/OpenAction /AA");
        CPdfScanDialog dlg;
        dlg.show();
        QSignalSpy finished(&dlg, &CPdfScanDialog::ScanFinished);
        scan(dlg, dir.path());
        QVERIFY(finished.wait(10000));
        PdfScanListModel* model = dlg.Model();
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->columnCount(), 7 + 22);
        int seen = 0;
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString name = model->index(r, 0).data().toString();
            const QString path = QDir(dir.path()).filePath(name);
            const QString tip = model->index(r, 4).data(Qt::ToolTipRole).toString();
            if (name == "k.pdf") {
                QCOMPARE(tip, path + "\nobj 1\nendobj 1\n/JS 2(1)\n/JavaScript 1");
                QCOMPARE(model->index(r, 6).data().toString(), QString("可疑文件"));
            } else if (name == "plain.pdf") {
                QCOMPARE(tip, path);
                QCOMPARE(model->index(r, 6).data().toString(), QString("正常"));
            } else {
                QCOMPARE(tip, path + "\n/AA 1\n/OpenAction 1");
                QCOMPARE(model->index(r, 6).data().toString(), QString("PDF文件标识错"));
            }
            ++seen;
        }
        QCOMPARE(seen, 3);
    }

    // Folders that cannot be read are said once, after the scan, by their number and the first
    // of them; the rows of everything else stay. Each scan counts its own.
    void unreadableFoldersAreSaidOnceAfterTheScan() {
        QTemporaryDir dir;
        write_file(dir.filePath("a.pdf"), "%PDF-1.4");
        write_file(dir.filePath("locked1/x.pdf"), "%PDF-1.4");
        write_file(dir.filePath("locked2/y.pdf"), "%PDF-1.4");
        write_file(dir.filePath("open/b.pdf"), "%PDF-1.4");
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther);
        for (const char* locked : {"locked1", "locked2"})
            QFile::setPermissions(dir.filePath(locked), {});
        struct Unlock {
            QTemporaryDir& dir;
            ~Unlock() {
                for (const char* locked : {"locked1", "locked2"})
                    QFile::setPermissions(dir.filePath(locked),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        } unlock{dir};
        // Root reads every folder: the walk runs as another user where the test is root.
        OtherUser user;
        if (user.as_root && !user.taken) QSKIP("cannot take another user's identity");
        CPdfScanDialog dlg;
        dlg.show();
        QSignalSpy finished(&dlg, &CPdfScanDialog::ScanFinished);
        for (int round = 1; round <= 2; ++round) {
            scan(dlg, dir.path());
            QVERIFY(finished.wait(10000));
            QCOMPARE(m_shown.size(), size_t(round));
            QCOMPARE(dlg.Model()->rowCount(), 2);
            const QString& text = m_shown.back().text;
            QVERIFY2(
                text == QString("2 个文件夹无法读取, 第一个: %1/").arg(dir.filePath("locked1")) ||
                    text == QString("2 个文件夹无法读取, 第一个: %1/").arg(dir.filePath("locked2")),
                qPrintable(text));
            QCOMPARE(m_shown.back().caption, QString("提示"));
        }
    }

    // The message names the folder as the list names files: a name from a sample folder may
    // hold line breaks and a right-to-left override, which are shown escaped.
    void unreadableFolderIsNamedEscaped() {
        QTemporaryDir dir;
        const QByteArray name("bad\x1B[31m\n\xE2\x80\xAEgpj.exe");
        const QString locked = dir.path() + '/' + QFile::decodeName(name);
        QVERIFY(QDir().mkdir(locked));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(locked, {});
        struct Unlock {
            QString path;
            ~Unlock() {
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        } unlock{locked};
        OtherUser user;
        if (user.as_root && !user.taken) QSKIP("cannot take another user's identity");
        CPdfScanDialog dlg;
        dlg.show();
        QSignalSpy finished(&dlg, &CPdfScanDialog::ScanFinished);
        scan(dlg, dir.path());
        QVERIFY(finished.wait(10000));
        QCOMPARE(m_shown.size(), size_t(1));
        QCOMPARE(m_shown[0].text,
                 QString("1 个文件夹无法读取, 第一个: %1/bad\\x1B[31m\\x0A\\xE2\\x80\\xAEgpj.exe/")
                     .arg(dir.path()));
    }

    // A second "检测" during a scan: the first walk stops and the list holds only the new scan.
    // While a walk runs "检测" is disabled and "停止" enabled; a scan after a stopped one starts
    // on an emptied list.
    void secondScanReplacesTheStoppedOne() {
        CPdfScanDialog dlg;
        dlg.show();
        QSignalSpy finished(&dlg, &CPdfScanDialog::ScanFinished);
        auto* scan_button = dlg.GetDlgItemAs<QPushButton>(1039);
        auto* stop_button = dlg.GetDlgItemAs<QPushButton>(1040);
        QVERIFY(scan_button->isEnabled());
        QVERIFY(!stop_button->isEnabled());
        scan(dlg, m_big.path());
        QVERIFY(dlg.IsScanning());
        QVERIFY(!scan_button->isEnabled());
        QVERIFY(stop_button->isEnabled());
        QTest::mouseClick(scan_button, Qt::LeftButton);  // ignored while the walk runs
        QVERIFY(dlg.IsScanning());
        QTest::mouseClick(stop_button, Qt::LeftButton);
        QVERIFY(!dlg.IsScanning());
        QVERIFY(scan_button->isEnabled());
        QVERIFY(!stop_button->isEnabled());
        QVERIFY(finished.wait(20000));  // the stopped walk's end
        finished.clear();
        scan(dlg, m_big.filePath("d7"));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dlg.Model()->rowCount(), 150);
        for (int r = 0; r < 150; ++r)
            QVERIFY(dlg.Model()->Row(r).path.text().rfind(
                        QFile::encodeName(m_big.filePath("d7/")).toStdString(), 0) == 0);
    }

    // Stop keeps every row found so far, those still on their way included, and the count
    // under the list says how many files and folders the walk got through.
    void stopKeepsTheRowsFound() {
        QTemporaryDir tree;
        for (int d = 0; d < 3; ++d)
            for (int f = 0; f < 4; ++f)
                write_file(tree.filePath(QString("d%1/f%2.pdf").arg(d).arg(f)), "%PDF-1.4\n");
        CPdfScanDialog dlg;
        dlg.show();
        QSignalSpy finished(&dlg, &CPdfScanDialog::ScanFinished);
        scan(dlg, tree.path());
        QVERIFY(finished.wait(20000));
        QCOMPARE(dlg.GetDlgItemAs<QLabel>(1041)->text(),
                 QString("已检查 12 个PDF文件, 4 个文件夹"));

        scan(dlg, m_big.path());  // busy in the large first file, then 3000 small ones
        QTRY_VERIFY_WITH_TIMEOUT(dlg.Model()->rowCount() > 0, 20000);
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(1040), Qt::LeftButton);
        QVERIFY(!dlg.IsScanning());
        const int kept = dlg.Model()->rowCount();
        QVERIFY(kept > 0);
        QTest::qWait(100);
        QCOMPARE(dlg.Model()->rowCount(), kept);  // nothing more arrives, nothing is dropped
        const QString count = dlg.GetDlgItemAs<QLabel>(1041)->text();
        QVERIFY2(count.startsWith(QString("已检查 %1 个PDF文件, ").arg(kept)), qPrintable(count));
        QVERIFY(m_shown.empty());
    }

    // Closing stops the walk: once the close returns nothing runs and no row arrives.
    void closingDuringAScanStopsIt() {
        auto dlg = std::make_unique<CPdfScanDialog>();
        dlg->show();
        scan(*dlg, m_big.path());
        QVERIFY(dlg->IsScanning());
        QVERIFY(dlg->close());
        QVERIFY(!dlg->isVisible());
        QVERIFY(!dlg->IsScanning());
        QTest::qWait(100);
        QCOMPARE(dlg->Model()->rowCount(), 0);  // stopped inside the large first file
        dlg.reset();
        QTest::qWait(50);  // queued calls aimed at the dialog must have died with it
    }

    // The decoded counts are columns the header's menu shows and hides (hidden at first); a
    // row's context action lists its scripts, from inside an object stream too.
    void decodedColumnsAndScripts() {
        QTemporaryDir dir;
        std::string body;
        const std::string dict = korvane::testing::object_stream_dict_and_body(
            {{1, "<< /Type /Catalog /OpenAction 2 0 R >>"},
             {2, "<< /S /JavaScript /JS (app.alert\\(7\\)) >>"}},
            body);
        korvane::testing::PdfBuilder b;
        b.stream(3, dict + " /Filter /FlateDecode", korvane::testing::deflate_bytes(body));
        write_file(dir.filePath("hidden.pdf"), QByteArray::fromStdString(b.with_xref()));
        CPdfScanDialog dlg;
        dlg.show();
        QSignalSpy finished(&dlg, &CPdfScanDialog::ScanFinished);
        scan(dlg, dir.path());
        QVERIFY(finished.wait(10000));
        PdfScanListModel* model = dlg.Model();
        QCOMPARE(model->rowCount(), 1);
        QHeaderView* header = dlg.GetDlgItemAs<QTreeView>(1038)->header();
        const int js = 7 + 10;  // "解码 /JS"
        QCOMPARE(model->headerData(js, Qt::Horizontal).toString(), QString("解码 /JS"));
        QCOMPARE(model->headerData(7 + 20, Qt::Horizontal).toString(), QString("解码失败"));
        QCOMPARE(model->index(0, js).data().toString(), QString("1"));
        QCOMPARE(model->index(0, 7 + 13).data().toString(), QString("1"));  // /OpenAction
        QCOMPARE(model->index(0, 7 + 20).data().toString(), QString("0"));
        QVERIFY(header->isSectionHidden(js));
        QVERIFY(!header->isSectionHidden(6));

        QMenu* menu = dlg.MakeHeaderMenu();
        QCOMPARE(menu->actions().size(), 22);
        QAction* show_js = menu->actions()[10];
        QCOMPARE(show_js->text(), QString("解码 /JS"));
        QVERIFY(!show_js->isChecked());
        show_js->trigger();
        QVERIFY(!header->isSectionHidden(js));
        QVERIFY(header->isSectionHidden(js + 1));
        delete menu;
        QVERIFY(dlg.MakeHeaderMenu()->actions()[10]->isChecked());

        QMenu* row_menu = dlg.MakeRowMenu(0);
        QCOMPARE(row_menu->actions().size(), 1);
        QCOMPARE(row_menu->actions()[0]->text(), QString("列出JavaScript脚本..."));
        CPdfScriptsWindow* window = dlg.ShowScripts(0);
        QVERIFY(window);
        // The file is read on a worker: the window says so at once and shows the listing later.
        QCOMPARE(window->Text(), std::string("正在读取...\n"));
        QTRY_VERIFY(!window->Reading());
        const QString text = QString::fromStdString(window->Text());
        QVERIFY2(text.contains("object 2 (in object stream 3), /JS string, referenced by: "
                               "OpenAction (object 1)\napp.alert(7)\n"),
                 qPrintable(text));
        window->close();
        write_file(dir.filePath("hidden.pdf"), "%PDF-1.4\n");
        CPdfScriptsWindow* none = dlg.ShowScripts(0);
        QTRY_VERIFY(!none->Reading());
        QCOMPARE(none->Text(), std::string("没有找到JavaScript脚本\n"));
        // A file whose 3 Mi numbers use up the parsed values' budget before its second script:
        // the window lists the first and says after it that the list is cut short.
        std::string zeros;
        for (int k = 0; k < (3 << 20); ++k) zeros += "0 ";
        write_file(
            dir.filePath("hidden.pdf"),
            QByteArray::fromStdString("%PDF-1.4\n1 0 obj\n<< /OpenAction 2 0 R >>\nendobj\n"
                                      "2 0 obj\n<< /JS (first) >>\nendobj\n3 0 obj\n[" +
                                      zeros + "]\nendobj\n4 0 obj\n<< /JS (beyond) >>\nendobj\n"));
        CPdfScriptsWindow* cut = dlg.ShowScripts(0);
        QTRY_VERIFY_WITH_TIMEOUT(!cut->Reading(), 10000);
        const QString cut_text = QString::fromStdString(cut->Text());
        QVERIFY2(cut_text.contains("\nfirst\n--- end of JavaScript 1\n=== 读取提前停止 "
                                   "(解析值的预算已用完): 此后的JavaScript没有列出\n"),
                 qPrintable(cut_text));
        QVERIFY(!cut_text.contains("beyond"));
        cut->close();
        // Closed while it reads: the worker is stopped and its result dropped.
        delete dlg.ShowScripts(0);
        QCOMPARE(dlg.ShowScripts(5), nullptr);
        QVERIFY(m_shown.empty());
    }

    void destroyingDuringAScanIsSafe() {
        for (int i = 0; i < 5; ++i) {
            auto dlg = std::make_unique<CPdfScanDialog>();
            dlg->show();
            scan(*dlg, m_big.path());
            QTest::qWait(i * 5);
            dlg.reset();
        }
        QTest::qWait(50);
        QVERIFY(m_shown.empty());
    }

private:
    void scan(CPdfScanDialog& dlg, const QString& folder) {
        SetFolderPickerHook(
            [folder](QWidget*, const QString&) { return std::optional<QString>(folder); });
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(1009), Qt::LeftButton);
        QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(1039), Qt::LeftButton);
    }

    QTemporaryDir m_big;
    std::vector<Shown> m_shown;
};

QTEST_MAIN(TestPdfScanDialog)
#include "test_pdfscan_dialog.moc"
