// The PE inspector (134) and its disassembly window (151) on images the tests build: browse,
// Load, the tree, the selection dispatch, the fields, the messages and the listing window.
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "disasm/listing.h"
#include "pe/pe_dialogs.h"
#include "pe/pe_image.h"
#include "pe/pe_listing.h"
#include "pe/pe_views.h"
#include "pe/ui/CPeListingDialog.h"
#include "pe/ui/CPeToolDialog.h"
#include "pe/ui/PeListingView.h"
#include "pe/ui/PeRowsModel.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/LargeTextView.h"
#include "platform/ui/MessageBox.h"
#include "tests/pe/pe_builder.h"

using namespace korvane;

namespace {

// A DLL with 12 sections, modules in no order, an export, and code at the entry point (RVA
// 0x1000, file position 0x400 where .text lies in the file).
test::PeBuilder SampleImage() {
    // Ten sections are pushed here, while the tree test expects twelve (第0节 to 第11节), so Build
    // contributes two more. More than ten are needed so that two-digit section numbers show how
    // the tree sorts.
    test::PeBuilder pe;
    // This flag is what makes row 3 of the FileHeader view read 动态链接库(DLL).
    pe.characteristics = 0x2000;
    // PUSH EBP, MOV EBP ESP, PUSH 0, RET: six bytes, of which the inspector's first-bytes field
    // shows four, "55 8B EC 6A ".
    pe.sections.push_back({".text", test::Bytes{0x55, 0x8B, 0xEC, 0x6A, 0x00, 0xC3}});
    for (int i = 1; i < 10; ++i)
        pe.sections.push_back({".s" + std::to_string(i), test::Bytes(0x10, 0x90)});
    pe.size_of_code = 6;
    // File order is USER32 = 0, KERNEL32 = 1, advapi32 = 2. The tree must list them sorted without
    // regard to case, while lookups in the image keep using the file order.
    for (const char* name : {"USER32.dll", "KERNEL32.dll", "advapi32.dll"})
        pe.imports.push_back({name, {{false, 3, "Fn"}}});
    // The exported ordinal is the base plus the index: 1 + 1 = 2, which is why the name export
    // view shows "2" beside "Run".
    pe.exports = test::TestExports{"sample.dll", 1, 2, {{"Run", 1}}};
    return pe;
}

// Records message boxes as "caption:text" while it lives and answers each with OK, so no real box
// blocks the test. The hook holds a pointer to this object, so the object must stay where it was
// built. Tests that need it declare it before the Inspector, so that it is destroyed after the
// dialog.
struct Messages {
    QStringList seen;
    Messages() {
        SetMessageBoxHook([this](QWidget*, const QString& text, const QString& caption, unsigned) {
            seen << caption + ":" + text;
            return kIdOk;
        });
    }
    // Clears the hook because its lambda would otherwise point at a destroyed object.
    ~Messages() { SetMessageBoxHook({}); }
};

// Flattens the tree in display order, roots as they are and children indented by two spaces. It
// goes two levels deep, so a grandchild would not appear in the result.
QStringList TreeTexts(const QTreeWidget* tree) {
    QStringList out;
    for (int r = 0; r < tree->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* root = tree->topLevelItem(r);
        out << root->text(0);
        for (int c = 0; c < root->childCount(); ++c) out << "  " + root->child(c)->text(0);
    }
    return out;
}

// Searches every level for an exact text and returns the first match, or null when there is none.
// Where two items share a text, such as a module named like a fixed item, tests must pick the
// later one by its position instead.
QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text) {
    const QList<QTreeWidgetItem*> found =
        tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The id must belong to a line edit of the dialog, since the result is used without a check.
QString Field(const CDialog& dlg, int id) {
    return dlg.GetDlgItemAs<QLineEdit>(id)->text();
}

// Drives a shown inspector the way a user would. Tests call Load to fill the tree, Select to move
// the current item, then read Rows or the fields. The dialog owns the tree and list widgets; the
// pointers here are borrowed and last as long as dlg.
class Inspector {
public:
    Inspector() {
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        tree = dlg.GetDlgItemAs<QTreeWidget>(kIdcPeTree);
        list = dlg.GetDlgItemAs<QTreeView>(kIdcPeList);
    }
    // Chooses `path` through the browse button's file dialog, then presses Load.
    void Load(const QString& path) {
        // Answers the browse dialog with path and keeps what the inspector asked for in request.
        // click() runs the handler before it returns, so both are done by the next line.
        SetFileDialogHook([&](const FileDialogRequest& r) {
            request = r;
            return std::optional<QString>(path);
        });
        dlg.GetDlgItemAs<QPushButton>(kIdcPeBrowse)->click();
        // The hook refers to path, which ends with this call, so it is removed before anything
        // else can open a file dialog.
        SetFileDialogHook({});
        dlg.GetDlgItemAs<QPushButton>(kIdcPeLoad)->click();
    }
    // Goes by text and changes the current item, which triggers the view. If the text is missing,
    // the check records a failure and returns from Select alone, leaving the selection as it was.
    void Select(const QString& text) {
        QTreeWidgetItem* item = FindItem(tree, text);
        QVERIFY2(item, qPrintable(text));
        tree->setCurrentItem(item);
    }
    PeRows Rows() const { return dlg.Rows()->Rows(); }

    CPeToolDialog dlg;
    QTreeWidget* tree = nullptr;
    QTreeView* list = nullptr;
    // Filled by the file dialog hook during Load; holds default values until then.
    FileDialogRequest request{};
};

}  // namespace

// Qt Test runs the private slots in declaration order. They share one process and so one
// g_pe_listing, which each successful load refills, so a test that reads the listing has to load
// its own file first.
class TestPeDialogs : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_exe, m_text;

    // Stores the bytes under name in the temporary directory, which is deleted with this object,
    // and returns the full path.
    QString Write(const QString& name, const test::Bytes& bytes) {
        const QString path = m_dir.filePath(name);
        test::write_file(path.toStdString(), bytes);
        return path;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_exe = Write("sample.dll", SampleImage().Build());
        // Starts with the MZ signature but is only eight bytes long, so a check of the first two
        // bytes alone would wrongly accept it.
        m_text = Write("notes.txt", test::Bytes{'M', 'Z', 'n', 'o', 't', ' ', 'P', 'E'});
    }

    // Runs first: nothing has filled the listing yet in this process.
    void listingWindowBeforeAnyLoadIsEmpty() {
        Inspector in;
        // A marker other than the empty string, so that a window that never opened is told apart
        // from one with an empty listing.
        QString shown = "unset";
        connect(&in.dlg, &CPeToolDialog::ListingWindowOpened, this, [&](CDialog* window) {
            // The click below returns only after the listing window closes, so the window has to
            // be read and closed from inside its own event loop. The zero timer does that once the
            // loop runs. window is captured by value because it is a parameter of the outer
            // lambda, which has returned by then.
            QTimer::singleShot(0, window, [&, window] {
                shown = QString::fromStdString(
                    static_cast<CPeListingDialog*>(window)->TextView()->AllText());
                window->close();
            });
        });
        in.dlg.GetDlgItemAs<QPushButton>(kIdcPeDisassemble)->click();
        QCOMPARE(shown, QString());
        QVERIFY(in.dlg.isVisible());
    }

    void templateAndStart() {
        Inspector in;
        QCOMPARE(in.dlg.windowTitle(), QStringLiteral("PE分析工具"));
        QVERIFY(!in.dlg.windowIcon().isNull());
        // Expected rectangles go through the dialog's own mapping, so the test holds no pixel
        // positions that would depend on the font.
        QCOMPARE(in.dlg.GetDlgItem(kIdcPeTree)->geometry(), in.dlg.MapDialogRect(14, 71, 86, 158));
        QCOMPARE(in.dlg.GetDlgItem(kIdcPeList)->geometry(),
                 in.dlg.MapDialogRect(103, 71, 245, 158));
        QVERIFY(in.dlg.GetDlgItemAs<QLineEdit>(kIdcPePath)->isReadOnly());
        QCOMPARE(in.tree->topLevelItemCount(), 0);
        const QAbstractItemModel* model = in.list->model();
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("参数"));
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("信息"));
        // Column widths, unlike the rectangles above, are plain pixels.
        QCOMPARE(in.list->header()->sectionSize(0), 143);
        QCOMPARE(in.list->header()->sectionSize(1), 220);
        for (int id : {kIdcPeEntryPoint, kIdcPeCodeSize, kIdcPeFirstBytes, kIdcPePath})
            QCOMPARE(Field(in.dlg, id), QString());
    }

    void loadWithoutAFileSaysSo() {
        Messages m;
        Inspector in;
        in.dlg.GetDlgItemAs<QPushButton>(kIdcPeLoad)->click();
        // Compares the whole list, so a second message would fail the test as well.
        QCOMPARE(m.seen, QStringList({"提示:请选择文件!"}));
        QCOMPARE(in.tree->topLevelItemCount(), 0);
    }

    void loadBuildsTheTreeAndFields() {
        Messages m;
        Inspector in;
        in.Load(m_exe);
        QVERIFY(m.seen.isEmpty());
        QCOMPARE(in.request.open, true);
        QCOMPARE(in.request.default_extension, QStringLiteral(".exe"));
        // The chosen file is a .dll although the filter names only *.exe: the filter does not
        // decide what Load accepts.
        QCOMPARE(in.request.name_filters, QStringList({"(*.exe)"}));
        QCOMPARE(in.request.flags, kOfnHideReadOnly | kOfnPathMustExist);
        QCOMPARE(Field(in.dlg, kIdcPePath), m_exe);
        // The first 24 entries are 4 for the headers, 13 for the sections, 4 for the imports and 3
        // for the exports, so Triage starts at index 24. Entries after Hashes are not checked.
        QCOMPARE(TreeTexts(in.tree).mid(24, 2), QStringList({"Triage", "  Hashes"}));
        // Children are sorted as text, not by number: 10 and 11 come before 2. It is not plain
        // code point order either, which would put 第10节 ahead of 第1节 and advapi32.dll after
        // USER32.dll.
        QCOMPARE(TreeTexts(in.tree).mid(0, 24),
                 QStringList({"PE Header",    "  DosHeader", "  FileHeader",   "  OptionalHeader",
                              "节查看器",     "  第0节",     "  第1节",        "  第10节",
                              "  第11节",     "  第2节",     "  第3节",        "  第4节",
                              "  第5节",      "  第6节",     "  第7节",        "  第8节",
                              "  第9节",      "导入表",      "  advapi32.dll", "  KERNEL32.dll",
                              "  USER32.dll", "导出表",      "  名字导出",     "  序号导出"}));
        for (int r = 0; r < in.tree->topLevelItemCount(); ++r)
            QVERIFY(!in.tree->topLevelItem(r)->isExpanded());
        // Loading selects nothing, so the list stays empty until the user picks an item.
        QCOMPARE(in.tree->currentItem(), nullptr);
        QCOMPARE(in.dlg.Rows()->rowCount(), 0);
        QCOMPARE(Field(in.dlg, kIdcPeEntryPoint), QStringLiteral("0x1000"));
        QCOMPARE(Field(in.dlg, kIdcPeCodeSize), QStringLiteral("0x6"));
        QCOMPARE(Field(in.dlg, kIdcPeFirstBytes), QStringLiteral("55 8B EC 6A "));
        // The address is the image base plus the entry point: 0x400000 + 0x1000 = 0x401000.
        QCOMPARE(g_pe_listing.LineText(0, LineEnding::CrLf),
                 "00401000:                55   \tPUSH EBP\r\n");

        // Load again: the same tree, fields and listing.
        const QStringList tree = TreeTexts(in.tree);
        // AppendText adds to the string it is given, so each snapshot starts from a fresh one. A
        // load that added to the listing instead of replacing it would make the second snapshot
        // longer.
        std::string listing;
        g_pe_listing.AppendText(listing, LineEnding::Lf);
        in.dlg.GetDlgItemAs<QPushButton>(kIdcPeLoad)->click();
        QCOMPARE(TreeTexts(in.tree), tree);
        std::string again;
        g_pe_listing.AppendText(again, LineEnding::Lf);
        QCOMPARE(again, listing);
        QCOMPARE(Field(in.dlg, kIdcPeFirstBytes), QStringLiteral("55 8B EC 6A "));
    }

    void selectionShowsTheItemsView() {
        Inspector in;
        in.Load(m_exe);
        // A reference into the dialog, usable throughout because this test loads no second file.
        // The expected rows come from the same Describe functions, so what is tested is which view
        // an item selects, not the text of its rows.
        const PeImage& image = in.dlg.Image();
        in.Select("FileHeader");
        QCOMPARE(in.Rows(), DescribeFileHeader(image));
        QCOMPARE(in.list->model()->index(3, 1).data().toString(),
                 QStringLiteral("动态链接库(DLL)"));
        in.Select("PE Header");  // selects no view: the rows stay
        QCOMPARE(in.Rows(), DescribeFileHeader(image));
        in.Select("节查看器");
        QCOMPARE(in.Rows(), DescribeFileHeader(image));
        // Sorting puts this item third among the sections, yet it must show section 10, so the
        // view cannot be chosen by the item's position.
        in.Select("第10节");
        QCOMPARE(in.Rows(), DescribeSection(image, 10));
        in.Select("KERNEL32.dll");
        // KERNEL32.dll is module 1 both in the file and in the tree; the PE32+ test below covers
        // modules where the two differ.
        QCOMPARE(in.Rows(), DescribeImportFunctions(image, 1));
        in.Select("导入表");
        QCOMPARE(in.list->model()->index(0, 0).data().toString(), QStringLiteral("导入模块总数:3"));
        in.Select("名字导出");
        QCOMPARE(in.Rows(), (PeRows{{"2", "Run"}}));
        in.Select("导出表");
        QCOMPARE(in.Rows(), DescribeExportDirectory(image));
        in.Select("OptionalHeader");
        QCOMPARE(in.Rows(), DescribeOptionalHeader(image));
        in.Select("序号导出");
        QCOMPARE(in.Rows(), DescribeOrdinalExports(image));
    }

    void failedLoadsEmptyTheTreeAndKeepTheFields() {
        Messages m;
        Inspector in;
        in.Load(m_exe);
        // Puts rows in the list first, so that finding it empty after the failed load proves it
        // was cleared.
        in.Select("DosHeader");
        std::string listing;
        g_pe_listing.AppendText(listing, LineEnding::Lf);

        in.Load(m_text);
        QCOMPARE(m.seen, QStringList({"提示:请选择PE文件!"}));
        QCOMPARE(in.tree->topLevelItemCount(), 0);
        QCOMPARE(in.dlg.Rows()->rowCount(), 0);
        // The tree and rows are emptied, but the fields and the listing still describe the last
        // file that loaded.
        QCOMPARE(Field(in.dlg, kIdcPeFirstBytes), QStringLiteral("55 8B EC 6A "));
        std::string after;
        g_pe_listing.AppendText(after, LineEnding::Lf);
        QCOMPARE(after, listing);

        in.Load(m_dir.filePath("missing.exe"));
        QCOMPARE(m.seen.last(), QStringLiteral("提示:打开文件出错!"));
        QCOMPARE(in.tree->topLevelItemCount(), 0);
        QCOMPARE(Field(in.dlg, kIdcPeEntryPoint), QStringLiteral("0x1000"));

        // A PE file of neither layout is refused, saying which magic it has.
        test::Bytes rom = SampleImage().Build();
        // The PE signature lies at 0x80 in the built file; 4 signature bytes and a 20-byte file
        // header (0x18 together) put the optional header's magic at 0x98.
        test::put16(rom, 0x80 + 0x18, 0x107);
        in.Load(Write("rom.exe", rom));
        QCOMPARE(m.seen.last(), QStringLiteral("提示:不支持的可选头格式 (Magic 0x0107): 只能读 "
                                               "PE32 (0x010b) 和 PE32+ (0x020b)"));
        QCOMPARE(in.tree->topLevelItemCount(), 0);
    }

    void modulesWithoutValidUtf8NamesStillSelect() {
        test::PeBuilder pe;
        pe.sections.push_back({".text", test::Bytes{0xC3}});
        pe.imports.push_back({"\xB0\xA1.dll", {{true, 7}}});  // GBK bytes, not UTF-8
        // Both names are invalid as UTF-8 and differ in one byte. Replacing the bad bytes would
        // make them look alike, so the second one must still lead to its own ordinal, 8 and not 7.
        pe.imports.push_back({"\xB0\xA2.dll", {{true, 8}}});
        const QString path = Write("gbk.exe", pe.Build());
        Inspector in;
        in.Load(path);
        // Root 2 is 导入表, after PE Header and 节查看器.
        QTreeWidgetItem* imports = in.tree->topLevelItem(2);
        QCOMPARE(imports->childCount(), 2);
        // Decoded as GBK: 啊 (B0 A1) and 阿 (B0 A2).
        QCOMPARE(imports->child(0)->text(0), QStringLiteral("啊.dll"));
        in.tree->setCurrentItem(imports->child(1));
        QCOMPARE(in.Rows().size(), 1u);
        QCOMPARE(in.Rows()[0].value, "8");
    }

    // A PE32+ file: its imports and exports show, and a module named "DosHeader" shows its own
    // functions, as does each of two modules of one name.
    void pe32PlusImportsExportsAndModulesNamedLikeItems() {
        test::PeBuilder pe;
        pe.pe32_plus = true;
        pe.machine = 0x8664;
        // Needs more than 32 bits: cut to 32 it would read 0x40000000, which the OptionalHeader
        // row and the listing address below would reveal.
        pe.image_base = 0x140000000ull;
        pe.characteristics = 0x2022;
        pe.sections.push_back({".text", test::Bytes{0x90, 0xC3}});
        pe.imports.push_back({"KERNEL32.dll", {{false, 0x10, "HeapAlloc"}}});
        // File order is KERNEL32 = 0, DosHeader = 1, then the two twice.dll. Sorting swaps the
        // first two, so a view chosen by tree position would show the wrong functions.
        pe.imports.push_back({"DosHeader", {{true, 77}}});
        pe.imports.push_back({"twice.dll", {{true, 1}}});
        pe.imports.push_back({"twice.dll", {{true, 2}}});
        pe.exports = test::TestExports{"x64.dll", 1, 2, {{"Start", 0}}};
        Inspector in;
        in.Load(Write("x64.dll", pe.Build()));
        // Skips 4 header entries, the section root and its 3 sections, which makes 8.
        QCOMPARE(TreeTexts(in.tree).mid(8, 8),
                 QStringList({"导入表", "  DosHeader", "  KERNEL32.dll", "  twice.dll",
                              "  twice.dll", "导出表", "  名字导出", "  序号导出"}));
        QTreeWidgetItem* imports = in.tree->topLevelItem(2);
        // Reads the rows anew at each call, so it follows the current selection.
        const auto values = [&] {
            QStringList out;
            for (const PeInfoRow& row : in.Rows()) out << QString::fromStdString(row.value);
            return out;
        };
        in.tree->setCurrentItem(imports->child(0));  // the module, not the DOS header view
        QCOMPARE(values(), QStringList({"77"}));
        in.tree->setCurrentItem(imports->child(1));
        QCOMPARE(values(), QStringList({"HeapAlloc"}));
        // Descriptor 0 belongs to KERNEL32.dll, which is child 1 in the tree.
        QCOMPARE(in.list->model()->index(0, 2).data().toString(),
                 QStringLiteral("IAT 0x") +
                     QString::number(in.dlg.Image().ImportDescriptor(0).first_thunk, 16));
        // Modules of equal name keep their file order, so child 2 is the one importing ordinal 1
        // and child 3 the one importing ordinal 2.
        in.tree->setCurrentItem(imports->child(2));
        QCOMPARE(values(), QStringList({"1"}));
        in.tree->setCurrentItem(imports->child(3));
        QCOMPARE(values(), QStringList({"2"}));
        in.Select("DosHeader");  // the first match is the fixed item under "PE Header"
        QCOMPARE(in.Rows(), DescribeDosHeader(in.dlg.Image()));
        in.Select("名字导出");
        QCOMPARE(values(), QStringList({"Start"}));
        in.Select("OptionalHeader");
        QCOMPARE(in.list->model()->index(7, 1).data().toString(), QStringLiteral("0x140000000"));
        // The code is two bytes long; the other two shown are the zeros after it.
        QCOMPARE(Field(in.dlg, kIdcPeFirstBytes), QStringLiteral("90 C3 00 00 "));
        QCOMPARE(g_pe_listing.LineText(0, LineEnding::Lf),
                 "140001000:                90   \tNOP\n");
    }

    // Names from the file are shown escaped, as the CLI prints them, and the tree scrolls
    // sideways instead of cutting a long name.
    void namesAreEscapedAndTheTreeScrollsSideways() {
        test::PeBuilder pe;
        pe.sections.push_back({"\x1B[31m", test::Bytes{0xC3}});
        pe.imports.push_back({"f\u202Eexe.txt", {{true, 1}}});
        pe.imports.push_back({std::string(200, 'L') + ".dll", {{true, 2}}});
        // A backslash from the file is escaped too: "\x41" written in a name must not read as
        // an escaped "A".
        pe.imports.push_back({"a\\x41.dll", {{false, 4, "b\\x42"}}});
        Inspector in;
        in.Load(Write("names.exe", pe.Build()));
        // Each UTF-8 byte of the character gets an escape of its own, so one character becomes
        // three.
        QVERIFY(FindItem(in.tree, QStringLiteral("f\\xE2\\x80\\xAEexe.txt")));
        // The backslash is byte 0x5C, so a\x41.dll is shown as a\x5Cx41.dll, and an escape in the
        // display always stands for a real byte.
        in.Select(QStringLiteral("a\\x5Cx41.dll"));
        QCOMPARE(in.list->model()->index(0, 1).data().toString(), QStringLiteral("b\\x5Cx42"));
        in.Select("第0节");
        QCOMPARE(in.list->model()->index(0, 1).data().toString(), QStringLiteral("\\x1B[31m"));
        QCOMPARE(in.tree->textElideMode(), Qt::ElideNone);
        // Collapsed children do not count towards the content width, so the long name must be
        // expanded, and the layout processed, before the scroll range means anything.
        in.tree->expandAll();
        QApplication::processEvents();
        QVERIFY(in.tree->horizontalScrollBar()->maximum() > 0);
    }

    // The chosen file's own name is shown escaped too, and the file is opened by its bytes.
    void aHostileFileNameIsShownEscapedAndLoads() {
        test::PeBuilder pe;
        pe.sections.push_back({".text", test::Bytes{0xC3}});
        pe.imports.push_back({"KERNEL32.dll", {{true, 1}}});
        Messages m;
        Inspector in;
        in.Load(Write(QString::fromUtf8("hostile\xE2\x80\xAElld.exe"), pe.Build()));
        QVERIFY(m.seen.isEmpty());
        // The expected path holds literal backslashes, while the file on disk has the real
        // character in its name.
        QCOMPARE(Field(in.dlg, kIdcPePath), m_dir.filePath("hostile\\xE2\\x80\\xAElld.exe"));
        // Finding the module shows that the real file was opened; the escaped text in the path
        // field names no file.
        QVERIFY(FindItem(in.tree, QStringLiteral("KERNEL32.dll")));
    }

    void listingWindowShowsTheLastLoad() {
        Inspector in;
        in.Load(m_exe);
        QString caption, heading, shown, copied;
        bool large_view = false;
        // Starts below any real count, so if the window is never exposed the check for at least
        // one painted line fails.
        int painted = -1;
        QRect place, expected_place, frame, expected_frame;
        connect(&in.dlg, &CPeToolDialog::ListingWindowOpened, this, [&](CDialog* window) {
            QTimer::singleShot(0, window, [&, window] {
                caption = window->windowTitle();
                // Joins the text of every label in the window, so an extra label with text would
                // also break the heading check.
                for (QLabel* label : window->findChildren<QLabel*>()) heading += label->text();
                auto* view = window->GetDlgItemAs<PeListingView>(kIdcPeListing);
                large_view = view != nullptr;
                if (view) {
                    shown = QString::fromStdString(view->AllText());
                    // Drawn from the records: only the lines on screen, and Ctrl+A, Ctrl+C
                    // copy every line.
                    if (!QTest::qWaitForWindowExposed(window))
                        return;  // painted stays 0 and fails below
                    // repaint() draws at once, so the count read next belongs to this paint.
                    view->viewport()->repaint();
                    painted = view->LastPaintedLineCount();
                    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
                    copied = QApplication::clipboard()->text();
                }
                place = window->GetDlgItem(kIdcPeListing)->geometry();
                expected_place = window->MapDialogRect(9, 20, 431, 311);
                if (auto* box = window->findChild<QGroupBox*>()) frame = box->geometry();
                expected_frame = window->MapDialogRect(3, 3, 444, 335);
                // Escape closes the window, which lets the click on the disassemble button return.
                QTest::keyClick(window->GetDlgItem(kIdcPeListing), Qt::Key_Escape);
            });
        });
        in.dlg.GetDlgItemAs<QPushButton>(kIdcPeDisassemble)->click();
        QCOMPARE(caption, QStringLiteral("PE 反汇编工具"));
        QCOMPARE(heading,
                 QStringLiteral("Address             Opcodes     Disassembly            "));
        QVERIFY(large_view);
        QCOMPARE(place, expected_place);
        QCOMPARE(frame, expected_frame);
        std::string listing;
        g_pe_listing.AppendText(listing, LineEnding::Lf);
        QCOMPARE(shown, QString::fromStdString(listing));
        // The second address is one higher because PUSH EBP takes one byte.
        QVERIFY(
            shown.startsWith("00401000:                55   \tPUSH EBP\n00401001:              "
                             "8BEC   \tMOV EBP, ESP"));
        QCOMPARE(copied, shown);
        QVERIFY2(painted >= 1 && painted <= static_cast<int>(g_pe_listing.LineCount()),
                 qPrintable(QString::number(painted)));
        QVERIFY(in.dlg.isVisible());  // the inspector stays open behind it
    }

    void exitEndsAsCancel() {
        Inspector in;
        in.dlg.GetDlgItemAs<QPushButton>(kIdcPeExit)->click();
        QVERIFY(!in.dlg.isVisible());
        // Leaving by the exit button gives the caller the same result as cancelling.
        QCOMPARE(in.dlg.result(), kIdCancel);
    }
};

// Supplies main with a QApplication, which the widgets need, and runs the slots of the class.
QTEST_MAIN(TestPeDialogs)
#include "test_pe_dialogs.moc"
