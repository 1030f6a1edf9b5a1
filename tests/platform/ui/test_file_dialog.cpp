// The real file dialogs: their choices read exactly as the filter strings name them while matching
// stays as before, they keep nothing in the user's settings between runs, and they describe
// entries without reading them (so /proc lists without blocking the window).
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/ui/FileDialog.h"

namespace {

// The user's home and configuration folder for the whole run, made before the application
// object so the toolkit never sees the real ones.
QTemporaryDir& Home() {
    static QTemporaryDir home;
    return home;
}
QString ConfigFolder() {
    return Home().filePath(QStringLiteral("config"));
}

// Runs `inspect` on the file dialog once it is shown, then cancels it. The dialog is the real
// one: no hook is installed in this program.
void WhileShown(const std::function<void(QFileDialog&)>& inspect) {
    QTimer::singleShot(0, [inspect] {
        QFileDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&] {
            return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
        });
        if (!dialog) return;
        inspect(*dialog);
        dialog->reject();
    });
}

// Names the dialog lists in `folder` under the name filter chosen at `choice`.
QStringList Listed(QFileDialog& dialog, const QString& folder, int choice) {
    dialog.setDirectory(folder);
    dialog.selectNameFilter(dialog.nameFilters().at(choice));
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!view || !model) return {QStringLiteral("no list")};
    QStringList names;
    (void)QTest::qWaitFor([&] {
        const QModelIndex root = model->index(folder);
        names.clear();
        for (int row = 0; row < model->rowCount(root); ++row)
            names << model->index(row, 0, root).data().toString();
        names.sort();
        return !names.isEmpty() && !model->canFetchMore(root);
    });
    QTest::qWait(200);  // a late batch would add to the names
    const QModelIndex root = model->index(folder);
    names.clear();
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

QStringList FilesUnder(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

}  // namespace

class TestFileDialog : public QObject {
    Q_OBJECT

private slots:
    void choicesReadAsNamedAndMatchAsBefore() {
        QTemporaryDir dir;
        for (const char* name : {"a.pdf", "b.doc", "c.exe", "README", "d.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QStringList shown;
        QList<QStringList> listed;
        WhileShown([&](QFileDialog& dialog) {
            auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; combo && i < combo->count(); ++i) shown << combo->itemText(i);
            for (int i = 0; i < dialog.nameFilters().size(); ++i)
                listed << Listed(dialog, dir.path(), i);
        });
        CFileDialog open(true, ".pdf", "", kOfnHideReadOnly | kOfnPathMustExist,
                         "(*.pdf)|*.pdf|(*.doc)|*.doc|(*.exe)|*.exe|(*.*)|*.*||");
        QCOMPARE(open.DoModal(), korvane::kIdCancel);
        QCOMPARE(shown, QStringList({"(*.pdf)", "(*.doc)", "(*.exe)", "(*.*)"}));
        QCOMPARE(listed.size(), 4);
        QCOMPARE(listed[0], QStringList({"a.pdf"}));
        QCOMPARE(listed[1], QStringList({"b.doc"}));
        QCOMPARE(listed[2], QStringList({"c.exe"}));
        QCOMPARE(listed[3],
                 QStringList({"README", "a.pdf", "b.doc", "c.exe", "d.txt"}));  // dotless too

        shown.clear();
        WhileShown([&](QFileDialog& dialog) {
            auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; combo && i < combo->count(); ++i) shown << combo->itemText(i);
        });
        CFileDialog save(false, "", "", kOfnHideReadOnly | kOfnPathMustExist, "(*.*)|*.*||");
        QCOMPARE(save.DoModal(), korvane::kIdCancel);
        QCOMPARE(shown, QStringList({"(*.*)"}));
    }

    // What another program left in the shared settings file is not read, and what the user
    // changes in a dialog is not written: each dialog starts in the detail view with no history,
    // and the configuration folder holds afterwards exactly what it held before.
    void keepsNothingBetweenRuns_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("open") << "open";
        QTest::newRow("save as") << "save";
        QTest::newRow("folder picker") << "folder";
    }
    void keepsNothingBetweenRuns() {
        QFETCH(QString, kind);
        QVERIFY(QDir().mkpath(ConfigFolder()));
        const QString seeded = ConfigFolder() + QStringLiteral("/QtProject.conf");
        const QByteArray left_behind =
            "[FileDialog]\nhistory=file:///usr/share\nlastVisited=file:///usr/"
            "share\nviewMode=List\n"
            "shortcuts=file:///usr/share\nqtVersion=6.4.2\n";
        {
            QFile f(seeded);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(left_behind);
        }
        const QStringList before = FilesUnder(Home().path());

        for (int run = 0; run < 2; ++run) {
            QFileDialog::ViewMode mode = QFileDialog::List;
            QStringList history{"unseen"};
            QString folder;
            WhileShown([&](QFileDialog& dialog) {
                mode = dialog.viewMode();
                history = dialog.history();
                folder = dialog.directory().absolutePath();
                dialog.setViewMode(QFileDialog::List);  // what the user changes is not kept
                dialog.setDirectory(QDir::tempPath());
            });
            if (kind == "folder") {
                QVERIFY(!BrowseForFolder(nullptr, QStringLiteral("选择目标目录：")).has_value());
            } else {
                CFileDialog dialog(kind == "open", "", "", kOfnHideReadOnly | kOfnPathMustExist,
                                   "(*.*)|*.*||");
                QCOMPARE(dialog.DoModal(), korvane::kIdCancel);
            }
            QCOMPARE(mode, QFileDialog::Detail);
            QVERIFY2(!history.contains(QStringLiteral("/usr/share")),
                     qPrintable(history.join(',')));
            QVERIFY(folder != QStringLiteral("/usr/share"));
        }
        QCOMPARE(FilesUnder(Home().path()), before);
        QFile f(seeded);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), left_behind);
    }

    // Entries are described by kind and name, never by their first bytes.
    void describesEntriesByKindAndName() {
        QTemporaryDir dir;
        const auto write = [&](const char* name, const QByteArray& content) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
        };
        QVERIFY(write("report", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"));  // a PDF without extension
        QVERIFY(write("image.pdf", QByteArray("MZ\x90\x00", 4)));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QStringList types;
        WhileShown([&](QFileDialog& dialog) {
            if (const QAbstractFileIconProvider* provider = dialog.iconProvider())
                for (const char* name : {"report", "image.pdf", "sub"})
                    types << provider->type(QFileInfo(dir.filePath(QString::fromLatin1(name))));
        });
        CFileDialog open(true, "", "", kOfnHideReadOnly, "(*.*)|*.*||");
        QCOMPARE(open.DoModal(), korvane::kIdCancel);
        QCOMPARE(types, QStringList({"File", "PDF File", "Folder"}));
    }

    // Reading /proc/kmsg blocks until the kernel logs something; a dialog that looked into the
    // entries it lists would hang here, on the window's thread.
    void listsProcWithoutReadingEntries() {
        if (!QFileInfo::exists(QStringLiteral("/proc/kmsg")))
            QSKIP("no /proc/kmsg on this machine");
        QStringList listed;
        WhileShown(
            [&](QFileDialog& dialog) { listed = Listed(dialog, QStringLiteral("/proc"), 0); });
        CFileDialog open(true, "", "", kOfnHideReadOnly, "(*.*)|*.*||");
        QCOMPARE(open.DoModal(), korvane::kIdCancel);
        QVERIFY(listed.contains(QStringLiteral("kmsg")));
        QVERIFY(listed.contains(QStringLiteral("self")));
    }
};

int main(int argc, char** argv) {
    if (!Home().isValid()) return 1;
    qputenv("HOME", Home().path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", ConfigFolder().toLocal8Bit());
    QApplication app(argc, argv);
    TestFileDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_file_dialog.moc"
