// File, Open File / Save / Save as on the main window, including the failure paths. Failures are
// made in ways root cannot bypass: a parent that is a regular file, a full device, a file-size
// limit on the process, a sparse file beyond the view's 32-bit length.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include <QLineEdit>
#include "app/file_commands.h"
#include "app/ui/CMainDialog.h"
#include "hexview/hex_save.h"
#include "hexview/hex_texts.h"
#include "hexview/ui/CHexGotoBar.h"
#include "main_dialog_driver.h"
#include "message_recorder.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MenuBar.h"
#include "res/main_resources.h"
#include "tests/platform/file_size_limit.h"
#include "tests/platform/ui/qt_file_bytes.h"

using namespace korvane;

namespace {

// Answers the file dialogs with the queued names (nothing left: cancel).
struct PickerScript {
    QList<std::optional<QString>> answers;
    QList<FileDialogRequest> requests;
    PickerScript() {
        SetFileDialogHook([this](const FileDialogRequest& r) -> std::optional<QString> {
            requests.append(r);
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        });
    }
    ~PickerScript() { SetFileDialogHook({}); }
};

// What an edit in the view would leave: new bytes of another length.
void Edit(CMainDialog& dlg, const QByteArray& bytes) {
    dlg.HexView().SetData(reinterpret_cast<const uint8_t*>(bytes.constData()),
                          static_cast<int32_t>(bytes.size()));
}

}  // namespace

class TestFileMenu : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private slots:
    void openShowsTheFileAndItsPath() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        const QByteArray content("%PDF-1.4\n\x00\x01\xFF", 12);
        write_file(path("a.pdf"), content);
        picker.answers << path("a.pdf");
        Command(dlg, kCmdOpenFile);

        QCOMPARE(picker.requests.size(), 1);
        const FileDialogRequest& r = picker.requests[0];
        QVERIFY(r.open);
        QCOMPARE(r.default_extension, QStringLiteral(".pdf"));
        QCOMPARE(r.flags, kOfnHideReadOnly | kOfnPathMustExist);
        QCOMPARE(r.name_filters, QStringList({"(*.pdf)", "(*.doc)", "(*.exe)", "(*.*)"}));
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(ViewBytes(dlg), content);
        QCOMPARE(dlg.Path(), path("a.pdf").toStdString());
        QCOMPARE(dlg.StatusBar().GetPaneText(1), path("a.pdf"));
        QCOMPARE(dlg.HexView().Model().CaretMode(), 2);  // high digit of byte 0

        // Cancel changes nothing.
        Command(dlg, kCmdOpenFile);
        QCOMPARE(dlg.Path(), path("a.pdf").toStdString());
        QCOMPARE(ViewBytes(dlg), content);
    }

    // A name that does not exist (typed, or a file deleted since the dialog listed it): refused
    // with "打开文件出错!"; nothing is created and the view keeps what it showed.
    void missingNameIsRefusedAndNotCreated() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        write_file(path("shown.bin"), "abc");
        picker.answers << path("shown.bin") << path("typed");
        Command(dlg, kCmdOpenFile);
        Command(dlg, kCmdOpenFile);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.last(), QStringLiteral("打开文件出错!"));
        QVERIFY(!QFile::exists(path("typed.pdf")));
        QVERIFY(!QFile::exists(path("typed")));
        QCOMPARE(ViewBytes(dlg), QByteArray("abc"));
        QCOMPARE(dlg.StatusBar().GetPaneText(1), path("typed.pdf"));
    }

    void existingNameWithoutExtensionOpensThatFile() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        write_file(path("sample"), "MZ\x90");
        picker.answers << path("sample");
        Command(dlg, kCmdOpenFile);
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(ViewBytes(dlg), QByteArray("MZ\x90"));
        QCOMPARE(dlg.StatusBar().GetPaneText(1), path("sample"));
        QVERIFY(!QFile::exists(path("sample.pdf")));
    }

    void saveAndSaveAs() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        write_file(path("orig.bin"), "original");
        picker.answers << path("orig.bin");
        Command(dlg, kCmdOpenFile);

        Edit(dlg, "edited, and longer than before");
        dlg.HexView().ResetSelection(1, 4);
        Command(dlg, kCmdSave);
        QCOMPARE(read_file(path("orig.bin")), QByteArray("edited, and longer than before"));
        QCOMPARE(dlg.HexView().Model().SelAnchor(), -1);  // selection cleared on success

        Edit(dlg, "second");
        picker.answers << path("copy.bin");
        Command(dlg, kCmdSaveAs);
        QCOMPARE(picker.requests.last().name_filters, QStringList({"(*.*)"}));
        QCOMPARE(picker.requests.last().default_extension, QString());
        QVERIFY(!picker.requests.last().open);
        QCOMPARE(read_file(path("copy.bin")), QByteArray("second"));
        QCOMPARE(dlg.Path(), path("orig.bin").toStdString());  // Save as does not move m_path
        QCOMPARE(dlg.StatusBar().GetPaneText(1), path("orig.bin"));

        Edit(dlg, "third");
        Command(dlg, kCmdSave);
        QCOMPARE(read_file(path("orig.bin")), QByteArray("third"));
        QCOMPARE(read_file(path("copy.bin")), QByteArray("second"));
        QVERIFY(boxes.boxes.isEmpty());
    }

    // Another program changed the file after it was loaded: Save asks first (No is the default
    // and leaves that program's bytes); Yes overwrites, and the next Save asks nothing.
    void saveAsksBeforeOverwritingAnotherProgramsChanges() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        write_file(path("shared.bin"), "loaded");
        picker.answers << path("shared.bin");
        Command(dlg, kCmdOpenFile);
        Edit(dlg, "mine");

        write_file(path("shared.bin"), "theirs, longer");
        boxes.answer = kIdNo;
        Command(dlg, kCmdSave);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.last(), QStringLiteral("文件载入后已被其他程序修改，仍要覆盖吗？"));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("提示"));
        QCOMPARE(boxes.boxes[0].type, kMbYesNo | kMbDefButton2);
        QCOMPARE(read_file(path("shared.bin")), QByteArray("theirs, longer"));

        boxes.answer = kIdYes;
        Command(dlg, kCmdSave);
        QCOMPARE(boxes.boxes.size(), 2);
        QCOMPARE(read_file(path("shared.bin")), QByteArray("mine"));
        Edit(dlg, "mine again");
        Command(dlg, kCmdSave);
        QCOMPARE(boxes.boxes.size(), 2);  // our own write is no change of another program
        QCOMPARE(read_file(path("shared.bin")), QByteArray("mine again"));
    }

    void saveBeforeAnyLoad() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        Command(dlg, kCmdSave);
        QCOMPARE(boxes.last(), QStringLiteral("打开文件出错!"));
        QCOMPARE(boxes.boxes.last().caption, QStringLiteral("提示"));

        picker.answers << path("empty-out.bin");
        Command(dlg, kCmdSaveAs);
        QVERIFY(QFile::exists(path("empty-out.bin")));
        QCOMPARE(QFileInfo(path("empty-out.bin")).size(), 0);
    }

    void failedLoadNeverLetsSaveOverwriteThatFile() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        write_file(path("first.bin"), "first file");
        picker.answers << path("first.bin");
        Command(dlg, kCmdOpenFile);

        // A FIFO has no whole content to show: the load fails (any regular file now opens,
        // whatever its size, since it is read on demand).
        const QByteArray fifo = QFile::encodeName(path("pipe.bin"));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        picker.answers << path("pipe.bin");
        Command(dlg, kCmdOpenFile);
        QCOMPARE(boxes.last(), QStringLiteral("打开文件出错!"));
        QCOMPARE(dlg.StatusBar().GetPaneText(1), path("pipe.bin"));
        QCOMPARE(dlg.Path(), path("pipe.bin").toStdString());
        QCOMPARE(ViewBytes(dlg), QByteArray("first file"));  // the view is unchanged

        Command(dlg, kCmdSave);
        QCOMPARE(boxes.last(), QString::fromUtf8(kSaveAfterFailedLoad));
        QVERIFY(QFileInfo(path("pipe.bin")).isFile() == false);  // not replaced
        QCOMPARE(read_file(path("first.bin")), QByteArray("first file"));

        // A file that cannot even be opened (a name under a regular file), as the tree asks.
        dlg.SetPath((path("first.bin") + "/inside").toStdString());
        dlg.LoadFile();
        QCOMPARE(boxes.last(), QStringLiteral("打开文件出错!"));
        QCOMPARE(dlg.StatusBar().GetPaneText(1), path("first.bin") + "/inside");

        // Save as still writes where the user asks; a successful load allows Save again.
        picker.answers << path("first.bin");
        Command(dlg, kCmdOpenFile);
        Edit(dlg, "changed");
        const int before = boxes.boxes.size();
        Command(dlg, kCmdSave);
        QCOMPARE(boxes.boxes.size(), before);
        QCOMPARE(read_file(path("first.bin")), QByteArray("changed"));
    }

    void failedWritesLeaveTheTargetIntact() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        write_file(path("target.bin"), "ORIGINAL");
        QFile::setPermissions(path("target.bin"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const QFile::Permissions permissions = QFileInfo(path("target.bin")).permissions();
        picker.answers << path("target.bin");
        Command(dlg, kCmdOpenFile);
        Edit(dlg, QByteArray(8192, 'x'));
        dlg.HexView().ResetSelection(0, 2);
        {
            FileSizeLimit limit(1000);  // the write stops after 1000 bytes
            Command(dlg, kCmdSave);
        }
        QCOMPARE(boxes.last(), QStringLiteral("写入文件出错!"));
        QCOMPARE(read_file(path("target.bin")), QByteArray("ORIGINAL"));
        QCOMPARE(QFileInfo(path("target.bin")).permissions(), permissions);
        QCOMPARE(QDir(m_dir.path())
                     .entryList(QStringList("*target*"), QDir::Files | QDir::Hidden)
                     .size(),
                 1);
        QCOMPARE(dlg.HexView().Model().SelAnchor(), 0);  // nothing happened to the view

        Command(dlg, kCmdSave);  // without the limit the same save works
        QCOMPARE(read_file(path("target.bin")), QByteArray(8192, 'x'));
        QCOMPARE(QFileInfo(path("target.bin")).permissions(), permissions);

        if (QFile::exists("/dev/full")) {
            picker.answers << QStringLiteral("/dev/full");
            Command(dlg, kCmdSaveAs);
            QCOMPARE(boxes.last(), QStringLiteral("写入文件出错!"));
        }
        // A folder that is not there is refused by the save dialog itself.
        picker.answers << path("target.bin") + "/child.bin";
        Command(dlg, kCmdSaveAs);
        QVERIFY(boxes.last().startsWith(QStringLiteral("路径不存在")));
        QCOMPARE(read_file(path("target.bin")), QByteArray(8192, 'x'));
    }

    // A dump past 4 GiB (sparse: no disk space), driven with real keys: it opens at once, Go to
    // reaches 0x180000000, typing marks the window, Save writes the byte in place, Ctrl+Z and
    // Ctrl+Y take it back and forth, and Exit asks to save only while there are unsaved edits.
    void aLargeFileOpensEditsSavesAndUndoesWithRealKeys() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QString big = path("dump.bin");
        const qint64 size = (qint64(6) << 30) + 4096;
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(size));
        }
        picker.answers << big;
        Command(dlg, kCmdOpenFile);
        QVERIFY(boxes.boxes.isEmpty());
        CHexView& view = dlg.HexView();
        QCOMPARE(view.GetLength(), size);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("dump.bin - Korvane"));
        QVERIFY(!FindCommand(dlg.GetMenu(), kCmdEditUndo)->isEnabled());

        view.setFocus();
        QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier);
        QTest::keyClicks(view.GotoBar()->Field(), QStringLiteral("180000000"));
        QTest::keyClick(view.GotoBar()->Field(), Qt::Key_Return);
        QCOMPARE(view.Model().Caret(), qint64(0x180000000));
        view.RenderImage();  // the offset column is nine digits wide now
        QCOMPARE(view.Model().HexX(), 10 * view.Model().CharWidth());

        QTest::keyClicks(&view, QStringLiteral("4d"));
        QCOMPARE(view.At(0x180000000), uint8_t{0x4D});
        QCOMPARE(dlg.windowTitle(), QStringLiteral("dump.bin - Korvane *"));
        QVERIFY(FindCommand(dlg.GetMenu(), kCmdEditUndo)->isEnabled());

        Command(dlg, kCmdSave);
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(dlg.windowTitle(), QStringLiteral("dump.bin - Korvane"));
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.size(), size);
            QVERIFY(f.seek(0x180000000));
            QCOMPARE(f.read(2), QByteArray("\x4D\x00", 2));
        }
        QVERIFY(!QFile::exists(big + ".korvane-journal"));

        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);  // both digits are one step
        QCOMPARE(view.At(0x180000000), uint8_t{0});
        QCOMPARE(dlg.windowTitle(), QStringLiteral("dump.bin - Korvane *"));
        QVERIFY(FindCommand(dlg.GetMenu(), kCmdEditRedo)->isEnabled());
        QTest::keyClick(&view, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(view.At(0x180000000), uint8_t{0x4D});
        QCOMPARE(dlg.windowTitle(),
                 QStringLiteral("dump.bin - Korvane"));  // back at what was saved

        // Without unsaved edits Exit asks the usual question.
        boxes.answer = kIdNo;
        Command(dlg, kCmdExit);
        QCOMPARE(boxes.last(), QString::fromUtf8(kExitQuestion));
        QVERIFY(dlg.isVisible());
        // With them it asks to save, discard or cancel; Cancel stays, No ends without saving.
        Command(dlg, kCmdEditUndo);
        boxes.answer = kIdCancel;
        Command(dlg, kCmdExit);
        QCOMPARE(boxes.last(), QString::fromUtf8(kSaveChangesQuestion));
        QCOMPARE(boxes.boxes.last().type & 0xF, kMbYesNoCancel);
        QVERIFY(dlg.isVisible());
        boxes.answer = kIdNo;
        Command(dlg, kCmdExit);
        QVERIFY(!dlg.isVisible());
        QFile f(big);
        QVERIFY(f.open(QIODevice::ReadOnly) && f.seek(0x180000000));
        QCOMPARE(f.read(1), QByteArray("\x4D", 1));  // the discarded undo was not saved
    }

    // Open and the tools ask first while there are unsaved edits; Yes saves before the open.
    void unsavedEditsAreNeverLostWithoutAQuestion() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        write_file(path("one.bin"), "one");
        write_file(path("two.bin"), "two");
        picker.answers << path("one.bin");
        Command(dlg, kCmdOpenFile);
        dlg.HexView().setFocus();
        QTest::keyClicks(&dlg.HexView(), QStringLiteral("5"));
        QVERIFY(dlg.HexView().IsModified());

        boxes.answer = kIdNo;  // do not run the tool
        Command(dlg, kCmdToolDecode);
        QCOMPARE(boxes.last(), QString::fromUtf8(kToolUnsavedQuestion));

        boxes.answer = kIdCancel;
        picker.answers << path("two.bin");
        Command(dlg, kCmdOpenFile);
        QCOMPARE(boxes.last(), QString::fromUtf8(kSaveChangesQuestion));
        QCOMPARE(dlg.Path(), path("one.bin").toStdString());
        QCOMPARE(ViewBytes(dlg), QByteArray("\x5Fne", 3));

        boxes.answer = kIdYes;
        picker.answers << path("two.bin");
        Command(dlg, kCmdOpenFile);
        QCOMPARE(read_file(path("one.bin")), QByteArray("\x5Fne", 3));
        QCOMPARE(ViewBytes(dlg), QByteArray("two"));
        QVERIFY(!dlg.HexView().IsModified());
    }

    // A file no one may write opens read-only: the title says so and typing is refused with a
    // note in the status bar.
    void aReadOnlyFileRefusesTypingWithANote() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        write_file(path("ro.bin"), "keep");
        QVERIFY(QFile::setPermissions(path("ro.bin"), QFileDevice::ReadOwner));
        picker.answers << path("ro.bin");
        Command(dlg, kCmdOpenFile);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("ro.bin - Korvane [只读]"));
        dlg.HexView().setFocus();
        QTest::keyClicks(&dlg.HexView(), QStringLiteral("41"));
        QTest::keyClick(&dlg.HexView(), Qt::Key_Delete);
        QCOMPARE(ViewBytes(dlg), QByteArray("keep"));
        QCOMPARE(dlg.StatusBar().GetPaneText(3), QString::fromUtf8(kHexReadOnlyNote));
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(!dlg.HexView().IsModified());
        QVERIFY(QFile::setPermissions(path("ro.bin"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }

    // A file truncated by another program under the view: the status bar says so, the edits
    // stay, and nothing dies of a signal.
    void aFileTruncatedUnderTheViewIsSaidAndTheEditsStay() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        write_file(path("cut.bin"), QByteArray(100000, 'c'));
        picker.answers << path("cut.bin");
        Command(dlg, kCmdOpenFile);
        dlg.HexView().setFocus();
        QTest::keyClicks(&dlg.HexView(), QStringLiteral("00"));
        QVERIFY(QFile::resize(path("cut.bin"), 10));
        dlg.CheckSource();
        QCOMPARE(dlg.StatusBar().GetPaneText(3), QString::fromUtf8(kSourceShrunkNote));
        QCOMPARE(dlg.HexView().At(0), uint8_t{0});
        QCOMPARE(dlg.HexView().At(1), uint8_t{'c'});
        QCOMPARE(dlg.HexView().At(90000), uint8_t{0});  // gone from the file, never cached
        QVERIFY(dlg.HexView().IsModified());
    }

    // A save cut short (here: stopped after its journal was written and the first range was
    // written in place) is taken back when the file is opened again, and the user is told.
    void anInterruptedSaveIsRolledBackAtTheNextOpen() {
        write_file(path("torn.bin"), QByteArray(5000, 'o'));
        {
            HexBuffer b;
            OpenedSource opened = FileSource::Open(path("torn.bin").toStdString());
            QVERIFY(opened.source && b.Open(std::move(opened.source)));
            b.ReplaceByte(10, 'n');
            b.ReplaceByte(4000, 'n');
            QCOMPARE(int(save_hex_buffer(b, path("torn.bin").toStdString(),
                                         [](int step) { return step == 6; })
                             .status),
                     int(HexSaveStatus::write_failed));
        }
        QVERIFY(QFile::exists(path("torn.bin") + ".korvane-journal"));
        QCOMPARE(read_file(path("torn.bin")).at(10), 'n');  // half written
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        picker.answers << path("torn.bin");
        Command(dlg, kCmdOpenFile);
        QCOMPARE(boxes.last(), QString::fromUtf8(kJournalRolledBack));
        QCOMPARE(ViewBytes(dlg), QByteArray(5000, 'o'));
        QCOMPARE(read_file(path("torn.bin")), QByteArray(5000, 'o'));
        QVERIFY(!QFile::exists(path("torn.bin") + ".korvane-journal"));
    }

    // A file whose write bits are all cleared: root could write it, so Save asks first and
    // writes only on "yes"; anyone else cannot write it and is told so.
    void saveOfAFileWithoutWriteBitsAsksFirst() {
        MessageRecorder boxes;
        PickerScript picker;
        CMainDialog dlg;
        dlg.show();
        write_file(path("evidence.bin"), "original");
        QCOMPARE(::chmod(QFile::encodeName(path("evidence.bin")).constData(), 0444), 0);
        picker.answers << path("evidence.bin");
        Command(dlg, kCmdOpenFile);
        Edit(dlg, "changed");
        if (::geteuid() != 0) {
            Command(dlg, kCmdSave);
            QCOMPARE(boxes.last(), QString::fromUtf8(kOpenFileError));
            QCOMPARE(read_file(path("evidence.bin")), QByteArray("original"));
            return;
        }
        boxes.answer = kIdNo;
        Command(dlg, kCmdSave);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.last(), QString::fromUtf8(kOverwriteReadOnlyQuestion));
        QCOMPARE(boxes.boxes.last().type, kMbYesNo | kMbDefButton2);
        QCOMPARE(read_file(path("evidence.bin")), QByteArray("original"));

        boxes.answer = kIdYes;
        Command(dlg, kCmdSave);
        QCOMPARE(boxes.boxes.size(), 2);  // the question, and nothing after it
        QCOMPARE(read_file(path("evidence.bin")), QByteArray("changed"));
        QCOMPARE(QFileInfo(path("evidence.bin")).permissions() & QFile::WriteOwner,
                 QFile::Permissions());
    }
};

QTEST_MAIN(TestFileMenu)
#include "test_file_menu.moc"
