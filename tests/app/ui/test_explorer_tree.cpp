// The explorer tree: drives at start-up, listing one level ahead of what is expanded, each item
// listed once, and the double-click that loads a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../platform/temp_folder.h"
#include "app/explorer_tree.h"
#include "app/ui/CMainDialog.h"
#include "message_recorder.h"
#include "platform/drives.h"
#include "res/main_resources.h"

using namespace korvane;
namespace fs = std::filesystem;

namespace {

QStringList ChildTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& text) {
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text) return item->child(i);
    return nullptr;
}

// Every item below `item` as "path/of/texts", depth first, to compare whole trees.
void Snapshot(const QTreeWidgetItem* item, const QString& prefix, QStringList& out) {
    for (int i = 0; i < item->childCount(); ++i) {
        const QString path = prefix + "/" + item->child(i)->text(0);
        out << path;
        Snapshot(item->child(i), path, out);
    }
}

QStringList Snapshot(const QTreeWidgetItem* item) {
    QStringList out;
    Snapshot(item, QString(), out);
    return out;
}

bool Is(const QTreeWidgetItem* item, const QIcon& icon) {
    return item->icon(0).cacheKey() == icon.cacheKey();
}

// The main window with a temporary folder added under the root the way start-up adds a
// drive: an item with the folder's path as its text, its own entries listed.
struct Window {
    MessageRecorder boxes;
    CMainDialog dlg;
    QTreeWidgetItem* drive = nullptr;
    explicit Window(const TempFolder& folder) {
        dlg.show();
        (void)QTest::qWaitForWindowExposed(&dlg);
        drive = new QTreeWidgetItem(dlg.Root(),
                                    QStringList(QString::fromStdString(folder.path().string())));
        dlg.FillItem(drive, folder.path().string());
    }
    void DoubleClick(QTreeWidgetItem* item) {
        QTreeWidget* tree = dlg.Tree();
        tree->scrollToItem(item);
        QCoreApplication::processEvents();
        const QRect rect = tree->visualItemRect(item);
        QVERIFY(rect.isValid());
        // Through the window system, so that the view sees press, release, press (a double
        // click), release as from a real mouse.
        QWidget* top = tree->window();
        QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {},
                           tree->viewport()->mapTo(top, rect.center()));
    }
};

// A folder whose content the tree shows below.
void MakeTree(const TempFolder& t) {
    fs::create_directories(t.path() / "docs" / "inner");
    TempFolder::write(t.file("docs/inner/deep.txt"), "deep");
    TempFolder::write(t.file("docs/a.pdf"), "%PDF-1.4");
    fs::create_directory(t.path() / "empty");
    TempFolder::write(t.file("top.bin"), std::string("\x00\x01\x02\xFF", 4));
    TempFolder::write(t.file(".hidden"), "h");
    fs::create_directory_symlink(t.path() / "docs", t.path() / "to-docs");
    fs::create_symlink(t.path() / "missing", t.path() / "dangling");
    ::mkfifo(t.file("pipe").c_str(), 0600);
}

}  // namespace

class TestExplorerTree : public QObject {
    Q_OBJECT
private slots:
    // "/" and the other drives of this machine under the root, each with its own entries.
    void startUpListsTheDrivesAndTheirEntries() {
        CMainDialog dlg;
        dlg.show();
        QTreeWidgetItem* root = dlg.Root();
        QVERIFY(root->isExpanded());
        QStringList expected;
        for (const Drive& d : list_drives())
            if (drive_image(d.type) != kDriveNotListed) expected << QString::fromStdString(d.root);
        QCOMPARE(ChildTexts(root), expected);
        QTreeWidgetItem* slash = root->child(0);
        QCOMPARE(slash->text(0), QStringLiteral("/"));
        QVERIFY(Is(slash, dlg.ImageList()[drive_image(list_drives()[0].type)]));
        QVERIFY(slash->childCount() > 0);
        QTreeWidgetItem* tmp = Child(slash, QStringLiteral("tmp"));
        QVERIFY(tmp);
        QVERIFY(Is(tmp, dlg.ImageList()[kImageFolder]));
        QCOMPARE(tmp->childCount(), 0);  // one level ahead only: "/tmp" is listed on expansion

        // Expanding (or collapsing) the root changes nothing.
        const QStringList before = Snapshot(root);
        root->setExpanded(false);
        root->setExpanded(true);
        QCOMPARE(Snapshot(root), before);
    }

    void listsOneLevelAheadFoldersFirst() {
        TempFolder t;
        MakeTree(t);
        Window w(t);
        const QStringList folders = {"docs", "empty", "to-docs"};
        const QStringList files = {"top.bin", ".hidden", "dangling", "pipe"};
        const QStringList listed = ChildTexts(w.drive);
        QCOMPARE(listed.size(), folders.size() + files.size());
        for (int i = 0; i < listed.size(); ++i) {
            const bool folder = i < folders.size();
            QVERIFY2((folder ? folders : files).contains(listed[i]), qPrintable(listed[i]));
            QVERIFY(Is(w.drive->child(i), w.dlg.ImageList()[folder ? kImageFolder : kImageFile]));
        }
        QVERIFY(!listed.contains(".") && !listed.contains(".."));
        // Each group exactly in the order the file system returns it: nothing sorts the tree.
        std::vector<FolderEntry> entries;
        QVERIFY(list_folder_entries(t.path().string(), entries));
        QStringList in_listing_order;
        for (bool folders_pass : {true, false})
            for (const FolderEntry& e : entries)
                if (shown_as_folder(e.kind) == folders_pass)
                    in_listing_order << QString::fromStdString(e.name);
        QCOMPARE(listed, in_listing_order);
        // The drive's children are not listed until the drive is expanded.
        QTreeWidgetItem* docs = Child(w.drive, "docs");
        QCOMPARE(docs->childCount(), 0);
        w.drive->setExpanded(true);
        QCOMPARE(ChildTexts(docs), QStringList({"inner", "a.pdf"}));  // folders first
        QCOMPARE(ChildTexts(Child(w.drive, "to-docs")),
                 QStringList({"inner", "a.pdf"}));  // a link as its folder
        QCOMPARE(Child(w.drive, "empty")->childCount(), 0);
        QCOMPARE(Child(w.drive, "top.bin")->childCount(), 0);
        // Expand buttons only where there is content.
        QCOMPARE(docs->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
        // One more level when "docs" opens, none further.
        QTreeWidgetItem* inner = Child(docs, "inner");
        QCOMPARE(inner->childCount(), 0);
        docs->setExpanded(true);
        QCOMPARE(ChildTexts(inner), QStringList({"deep.txt"}));
        QCOMPARE(Child(inner, "deep.txt")->childCount(), 0);
    }

    // Expanding and collapsing again never adds an entry twice; entries made or removed on disk
    // since appear and disappear on the next expansion, the items that stay keep their place.
    void reExpansionShowsNewAndRemovedEntries() {
        TempFolder t;
        MakeTree(t);
        Window w(t);
        QTreeWidgetItem* docs = Child(w.drive, "docs");
        w.drive->setExpanded(true);
        docs->setExpanded(true);
        const QStringList first = Snapshot(w.drive);
        for (int round = 0; round < 3; ++round) {
            docs->setExpanded(false);
            w.drive->setExpanded(false);
            w.drive->setExpanded(true);
            docs->setExpanded(true);
            Child(docs, "inner")->setExpanded(true);
            Child(docs, "inner")->setExpanded(false);
        }
        QCOMPARE(Snapshot(w.drive), first);

        TempFolder::write(t.file("docs/later.txt"), "");
        fs::create_directory(t.path() / "docs" / "newer");
        fs::remove(t.path() / "docs" / "a.pdf");
        fs::create_directory(t.path() / "empty" / "later");  // "empty" gains an expand button
        fs::remove(t.path() / "top.bin");
        QTreeWidgetItem* inner = Child(docs, "inner");
        docs->setExpanded(false);
        QCOMPARE(ChildTexts(docs), QStringList({"inner", "a.pdf"}));  // a collapse lists nothing
        docs->setExpanded(true);
        QCOMPARE(ChildTexts(docs), QStringList({"inner", "newer", "later.txt"}));
        QCOMPARE(Child(docs, "inner"), inner);  // the same item, its entries kept
        QCOMPARE(ChildTexts(inner), QStringList({"deep.txt"}));
        QVERIFY(Is(Child(docs, "newer"), w.dlg.ImageList()[kImageFolder]));
        QVERIFY(Is(Child(docs, "later.txt"), w.dlg.ImageList()[kImageFile]));

        w.drive->setExpanded(false);
        w.drive->setExpanded(true);
        QVERIFY(!Child(w.drive, "top.bin"));
        QCOMPARE(ChildTexts(Child(w.drive, "empty")), QStringList({"later"}));
        QVERIFY(docs->isExpanded());  // an item that stays keeps its expansion
        QCOMPARE(ChildTexts(docs), QStringList({"inner", "newer", "later.txt"}));
        QCOMPARE(ChildTexts(Child(w.drive, "to-docs")),
                 QStringList({"inner", "newer", "later.txt"}));  // the link, one level ahead
    }

    // F5 in the tree lists every expanded item again, one level ahead as an expansion does.
    void f5RelistsWhatIsExpanded() {
        TempFolder t;
        MakeTree(t);
        Window w(t);
        QTreeWidgetItem* docs = Child(w.drive, "docs");
        w.drive->setExpanded(true);
        docs->setExpanded(true);
        TempFolder::write(t.file("new.bin"), "");
        TempFolder::write(t.file("docs/inner/deeper.txt"), "");
        fs::remove_all(t.path() / "to-docs");
        fs::remove(t.path() / "docs" / "a.pdf");
        w.dlg.Tree()->setFocus();
        QTest::keyClick(w.dlg.Tree(), Qt::Key_F5);
        QVERIFY(w.dlg.isVisible());
        QVERIFY(Child(w.drive, "new.bin"));
        QVERIFY(!Child(w.drive, "to-docs"));
        QCOMPARE(ChildTexts(docs), QStringList({"inner"}));
        QCOMPARE(ChildTexts(Child(docs, "inner")).size(), 2);  // one level ahead
        QVERIFY(w.boxes.boxes.isEmpty());

        // Many entries gone at once, and many new ones, in one listing.
        for (int i = 0; i < 200; ++i)
            TempFolder::write(t.file("docs/inner/f" + std::to_string(i)), "");
        QTest::keyClick(w.dlg.Tree(), Qt::Key_F5);
        QCOMPARE(Child(docs, "inner")->childCount(), 202);
        for (int i = 0; i < 200; ++i)
            fs::remove(t.path() / "docs" / "inner" / ("f" + std::to_string(i)));
        QTest::keyClick(w.dlg.Tree(), Qt::Key_F5);
        QStringList left = ChildTexts(Child(docs, "inner"));
        left.sort();
        QCOMPARE(left, QStringList({"deep.txt", "deeper.txt"}));
    }

    // F5 is the window's: it refreshes the tree while the hex view has the focus too (a file
    // open, the user looking at its bytes), and the view's bytes stay as they are.
    void f5RefreshesFromTheHexView() {
        TempFolder t;
        MakeTree(t);
        Window w(t);
        w.drive->setExpanded(true);
        const unsigned char bytes[] = {0x41, 0x42};
        QVERIFY(w.dlg.HexView().SetData(bytes, 2));
        w.dlg.HexView().setFocus();
        TempFolder::write(t.file("arrived.bin"), "");
        QTest::keyClick(&w.dlg.HexView(), Qt::Key_F5);
        QVERIFY(w.dlg.isVisible());
        QVERIFY(Child(w.drive, "arrived.bin"));
        QCOMPARE(w.dlg.HexView().GetLength(), int64_t{2});
        QCOMPARE(w.dlg.HexView().At(0), uint8_t{0x41});
    }

    void paths() {
        TempFolder t;
        MakeTree(t);
        Window w(t);
        w.drive->setExpanded(true);
        const std::string base = t.path().string();
        QTreeWidgetItem* docs = Child(w.drive, "docs");
        QCOMPARE(w.dlg.ItemPath(w.drive), base + "/");
        QCOMPARE(w.dlg.ItemPath(Child(docs, "inner")), base + "/docs/inner/");
        // "/" as the drive's text gets no second separator.
        QTreeWidgetItem* slash = w.dlg.Root()->child(0);
        QVERIFY(Child(slash, "tmp"));
        QCOMPARE(w.dlg.ItemPath(Child(slash, "tmp")), std::string("/tmp/"));
    }

    void doubleClickLoadsAFile() {
        TempFolder t;
        MakeTree(t);
        TempFolder::write(t.file("docs/odd \xC3\x28.bin"), "xyz");
        Window w(t);
        w.dlg.Root()->setExpanded(true);
        w.drive->setExpanded(true);
        w.DoubleClick(Child(w.drive, "top.bin"));
        QCOMPARE(w.dlg.Path(), t.file("top.bin"));
        QCOMPARE(w.dlg.StatusBar().GetPaneText(1), QString::fromStdString(t.file("top.bin")));
        QCOMPARE(w.dlg.HexView().GetLength(), 4);
        std::uint8_t bytes[4] = {};
        w.dlg.HexView().GetData(bytes, 4);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(bytes), 4), QByteArray("\x00\x01\x02\xFF", 4));
        QVERIFY(w.boxes.boxes.isEmpty());

        // Deeper down, and a name that is not UTF-8 still opens by its own bytes.
        QTreeWidgetItem* docs = Child(w.drive, "docs");
        docs->setExpanded(true);
        QTreeWidgetItem* odd = Child(docs, QStringLiteral("odd \\xC3(.bin"));  // shown escaped
        QVERIFY(odd);
        w.DoubleClick(odd);
        QCOMPARE(w.dlg.Path(), t.file("docs/odd \xC3\x28.bin"));
        QCOMPARE(w.dlg.HexView().GetLength(), 3);
        QVERIFY(w.boxes.boxes.isEmpty());
    }

    // With unsaved edits a double-click on another file asks to save, discard or cancel first.
    void doubleClickAsksBeforeUnsavedEditsGo() {
        TempFolder t;
        MakeTree(t);
        Window w(t);
        w.dlg.Root()->setExpanded(true);
        w.drive->setExpanded(true);
        w.DoubleClick(Child(w.drive, "top.bin"));
        w.dlg.HexView().setFocus();
        QTest::keyClicks(&w.dlg.HexView(), QStringLiteral("7"));
        QVERIFY(w.dlg.HexView().IsModified());
        QTreeWidgetItem* docs = Child(w.drive, "docs");
        docs->setExpanded(true);
        w.boxes.answer = kIdCancel;
        w.DoubleClick(Child(docs, "a.pdf"));
        QCOMPARE(w.boxes.last(), QString::fromUtf8(kSaveChangesQuestion));
        QCOMPARE(w.dlg.Path(), t.file("top.bin"));
        QCOMPARE(w.dlg.HexView().At(0), std::uint8_t{0x70});
        w.boxes.answer = kIdNo;  // discard
        w.DoubleClick(Child(docs, "a.pdf"));
        QCOMPARE(w.dlg.Path(), t.file("docs/a.pdf"));
        QCOMPARE(w.dlg.HexView().GetLength(), 8);
        QCOMPARE(TempFolder::read(t.file("top.bin")), std::string("\x00\x01\x02\xFF", 4));
    }

    // A name with a right-to-left override would read "invoiceexe.pdf": the tree and the status
    // bar show its marks escaped, and the file still opens by its own name.
    void hostileNamesAreShownEscaped() {
        TempFolder t;
        const std::string name = "invoice\u202Efdp.exe";
        TempFolder::write(t.file(name), "MZ");
        TempFolder::write(t.file("two\nlines"), "x");
        Window w(t);
        QStringList texts = ChildTexts(w.drive);
        texts.sort();  // listed in the file system's order
        QCOMPARE(texts, QStringList({"invoice\\xE2\\x80\\xAEfdp.exe", "two\\x0Alines"}));
        QTreeWidgetItem* item = Child(w.drive, QStringLiteral("invoice\\xE2\\x80\\xAEfdp.exe"));
        QVERIFY(item);
        w.dlg.Root()->setExpanded(true);
        w.drive->setExpanded(true);
        w.DoubleClick(item);
        QVERIFY(w.boxes.boxes.isEmpty());
        QCOMPARE(w.dlg.Path(), t.file(name));
        QCOMPARE(w.dlg.HexView().GetLength(), 2);
        QCOMPARE(w.dlg.StatusBar().GetPaneText(1),
                 QString::fromStdString(t.file("invoice\\xE2\\x80\\xAEfdp.exe")));
    }

    // An empty folder has no children, so a double-click tries it as a file; a FIFO is refused
    // at once, and a link to nothing makes nothing appear; a folder with entries only opens and
    // closes.
    void doubleClickOnWhatIsNoFile() {
        TempFolder t;
        MakeTree(t);
        Window w(t);
        w.dlg.Root()->setExpanded(true);
        w.drive->setExpanded(true);
        for (const char* name : {"empty", "pipe", "dangling"}) {
            w.boxes.boxes.clear();
            w.DoubleClick(Child(w.drive, name));
            QCOMPARE(w.dlg.Path(), t.file(name));
            QCOMPARE(w.boxes.boxes.size(), 1);
            QCOMPARE(w.boxes.last(), QStringLiteral("打开文件出错!"));
        }
        QVERIFY(!fs::exists(t.path() / "missing"));

        // A file deleted after the tree listed it: refused, and not created again.
        fs::remove(t.path() / "top.bin");
        w.boxes.boxes.clear();
        w.DoubleClick(Child(w.drive, "top.bin"));
        QCOMPARE(w.boxes.boxes.size(), 1);
        QCOMPARE(w.boxes.last(), QStringLiteral("打开文件出错!"));
        QVERIFY(!fs::exists(fs::symlink_status(t.path() / "top.bin")));

        w.boxes.boxes.clear();
        QTreeWidgetItem* docs = Child(w.drive, "docs");
        const std::string path = w.dlg.Path();
        w.DoubleClick(docs);
        QVERIFY(docs->isExpanded());
        w.DoubleClick(docs);
        QVERIFY(!docs->isExpanded());
        QCOMPARE(w.dlg.Path(), path);
        QVERIFY(w.boxes.boxes.isEmpty());
    }

    void unreadableFoldersAddNothingAndSayNothing() {
        TempFolder t;
        MakeTree(t);
        TempFolder::write(t.file("docs/inner/more.txt"), "");
        ::chmod(t.path().c_str(), 0711);
        ::chmod(t.file("docs").c_str(), 0711);
        ::chmod(t.file("docs/inner").c_str(), 0);
        Window w(t);
        w.drive->setExpanded(true);
        // Root reads every folder: the expansion runs as another user where the test is root.
        const bool as_root = ::geteuid() == 0;
        if (as_root && ::seteuid(65534) != 0) QSKIP("cannot take another user's identity");
        Child(w.drive, "docs")->setExpanded(true);
        const bool restored = !as_root || ::seteuid(0) == 0;
        ::chmod(t.file("docs/inner").c_str(), 0700);
        QVERIFY(restored);
        QTreeWidgetItem* inner = Child(Child(w.drive, "docs"), "inner");
        QVERIFY(inner);  // "docs" is not listable now either: what it showed stays
        QCOMPARE(inner->childCount(), 0);
        QVERIFY(w.boxes.boxes.isEmpty());
    }
};

QTEST_MAIN(TestExplorerTree)
#include "test_explorer_tree.moc"
