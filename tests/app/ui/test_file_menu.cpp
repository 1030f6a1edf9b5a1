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

#include "app/file_commands.h"
#include "app/ui/CMainDialog.h"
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

        // 2 GiB: beyond the view's signed 32-bit length; sparse, so it costs no disk space.
        write_file(path("huge.bin"), "");
        QVERIFY(QFile::resize(path("huge.bin"), qint64(1) << 31));
        picker.answers << path("huge.bin");
        Command(dlg, kCmdOpenFile);
        QCOMPARE(boxes.last(), QStringLiteral("读取文件出错!"));
        QCOMPARE(dlg.StatusBar().GetPaneText(1), path("huge.bin"));
        QCOMPARE(dlg.Path(), path("huge.bin").toStdString());
        QCOMPARE(ViewBytes(dlg), QByteArray("first file"));  // the view is unchanged

        Command(dlg, kCmdSave);
        QCOMPARE(boxes.last(), QString::fromUtf8(kSaveAfterFailedLoad));
        QCOMPARE(QFileInfo(path("huge.bin")).size(), qint64(1) << 31);  // not replaced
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
