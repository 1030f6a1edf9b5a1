// The shellcode tool's dialog: its controls, the browse dialog, the listing and the byte array
// of a chosen file in the output view, the messages.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "../../app/ui/message_recorder.h"
#include "../../platform/ui/qt_file_bytes.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/LargeTextView.h"
#include "tools/ui/CShellcodeDialog.h"

namespace {

constexpr int kPath = 1008, kBrowse = 1009, kOutput = 1015, kDisassemble = 1016,
              kMachineCode = 1018, kTest = 1019, kMode32 = 1020, kMode64 = 1021;

void click(CDialog& dlg, int id) {
    QTest::mouseClick(dlg.GetDlgItemAs<QPushButton>(id), Qt::LeftButton);
}

// Chooses `path` through the browse dialog.
void choose(CShellcodeDialog& dlg, const QString& path) {
    SetFileDialogHook([path](const FileDialogRequest&) { return std::optional<QString>(path); });
    click(dlg, kBrowse);
    SetFileDialogHook({});
}

std::string output(const CShellcodeDialog& dlg) {
    return dlg.OutputView()->text();
}

}  // namespace

class TestShellcodeDialog : public QObject {
    Q_OBJECT

private slots:
    void controls() {
        CShellcodeDialog dlg;
        dlg.InitDialog();
        QCOMPARE(dlg.windowTitle(), QString("ShellCode辅助工具"));
        QVERIFY(!dlg.GetIcon(true).isNull());
        QVERIFY(dlg.GetDlgItemAs<QLineEdit>(kPath)->isReadOnly());
        QCOMPARE(dlg.GetDlgItemAs<QPushButton>(kDisassemble)->text(), QString("反汇编"));
        QCOMPARE(dlg.GetDlgItemAs<QPushButton>(kMachineCode)->text(), QString("机器码"));
        auto* test = dlg.GetDlgItemAs<QPushButton>(kTest);
        QVERIFY(test->isHidden());
        QVERIFY(!test->isEnabled());
        QVERIFY(dlg.GetDlgItemAs<korvane::LargeTextView>(kOutput) == dlg.OutputView());
        bool heading = false;
        for (QLabel* label : dlg.findChildren<QLabel*>())
            heading = heading ||
                      (label->text() == "Address         Opcodes         Disassembly            " &&
                       !label->isEnabled());
        QVERIFY(heading);
    }

    void browse() {
        CShellcodeDialog dlg;
        dlg.InitDialog();
        FileDialogRequest asked{};
        SetFileDialogHook([&](const FileDialogRequest& r) {
            asked = r;
            return std::optional<QString>("/tmp/code.bin");
        });
        click(dlg, kBrowse);
        QVERIFY(asked.open);
        QCOMPARE(asked.default_extension, QString(".bin"));
        QCOMPARE(asked.flags, kOfnHideReadOnly | kOfnPathMustExist);
        QCOMPARE(asked.name_filters.size(), 2);  // (*.bin) and (*.*)
        QVERIFY(asked.name_filters[0].contains("*.bin"));
        QVERIFY(asked.name_filters[1].contains("*.*"));
        QCOMPARE(dlg.GetDlgItemAs<QLineEdit>(kPath)->text(), QString("/tmp/code.bin"));
        SetFileDialogHook([](const FileDialogRequest&) { return std::optional<QString>(); });
        click(dlg, kBrowse);  // cancelled: the path stays
        QCOMPARE(dlg.GetDlgItemAs<QLineEdit>(kPath)->text(), QString("/tmp/code.bin"));
        SetFileDialogHook({});
    }

    void listingThenByteArray() {
        QTemporaryDir dir;
        const QString path = dir.filePath("code.bin");
        write_file(path, QByteArray::fromHex("558BEC6640F3A5C3"));
        MessageRecorder messages;
        CShellcodeDialog dlg;
        dlg.InitDialog();
        choose(dlg, path);
        click(dlg, kDisassemble);
        QCOMPARE(
            output(dlg),
            std::string(
                "00401000:            55   \tPUSH EBP\r\n"
                "00401001:          8BEC   \tMOV EBP, ESP\r\n"
                "00401003:         66:40   \tINC AX\r\n"
                "00401005:         F3:A5   \tREP MOVSDword ptr ES:[edi], Dword ptr DS:[esi]\r\n"
                "00401007:            C3   \tRETPop IP\r\n"));
        QCOMPARE(dlg.OutputView()->lineCount(), std::size_t(6));  // the last line is empty
        click(dlg, kMachineCode);
        QCOMPARE(output(dlg), std::string("unsigned char shellcode[8]=\r\n{\r\n    "
                                          "0x55,0x8B,0xEC,0x66,0x40,0xF3,0xA5,0xC3\r\n}"));
        QVERIFY(messages.boxes.isEmpty());
    }

    // 32-bit by default; the 64-bit choice lists x64 code (REX prefixes, RIP-relative targets).
    void listingModeChoice() {
        QTemporaryDir dir;
        const QString path = dir.filePath("x64.bin");
        write_file(path, QByteArray::fromHex("4889E5488B0500000000"));
        CShellcodeDialog dlg;
        dlg.InitDialog();
        auto* mode32 = dlg.GetDlgItemAs<QRadioButton>(kMode32);
        auto* mode64 = dlg.GetDlgItemAs<QRadioButton>(kMode64);
        QVERIFY(mode32->isChecked() && !mode64->isChecked());
        QCOMPARE(mode32->text(), QString("32位"));
        choose(dlg, path);
        click(dlg, kDisassemble);
        QVERIFY(output(dlg).starts_with("00401000:            48   \tDEC EAX\r\n"));
        QTest::mouseClick(mode64, Qt::LeftButton);
        QVERIFY(mode64->isChecked() && !mode32->isChecked());
        click(dlg, kDisassemble);
        const std::string x64 = output(dlg);
        QVERIFY2(x64.starts_with("00401000:       48:89E5   \tMOV RBP,RSP\r\n"), x64.c_str());
        QVERIFY2(x64.find("[0040100A]") != std::string::npos, x64.c_str());
    }

    // A name from a sample's folder is shown escaped; the command reads the file by its name.
    void hostileNameIsShownEscaped() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromUtf8("a\u202Enib.exe"));
        write_file(path, QByteArray::fromHex("C3"));
        MessageRecorder messages;
        CShellcodeDialog dlg;
        dlg.InitDialog();
        choose(dlg, path);
        QCOMPARE(dlg.GetDlgItemAs<QLineEdit>(kPath)->text(),
                 dir.path() + QStringLiteral("/a\\xE2\\x80\\xAEnib.exe"));
        click(dlg, kMachineCode);
        QVERIFY(messages.boxes.isEmpty());
        QCOMPARE(output(dlg), std::string("unsigned char shellcode[1]=\r\n{\r\n    0xC3\r\n}"));
    }

    void emptyFile() {
        QTemporaryDir dir;
        write_file(dir.filePath("empty.bin"), {});
        CShellcodeDialog dlg;
        dlg.InitDialog();
        choose(dlg, dir.filePath("empty.bin"));
        click(dlg, kMachineCode);
        QCOMPARE(output(dlg), std::string("unsigned char shellcode[0]=\r\n{\r\n}"));
        click(dlg, kDisassemble);
        QCOMPARE(output(dlg), std::string());
    }

    // No file, then a file that cannot be opened: the messages, and the output on screen stays.
    void messages() {
        QTemporaryDir dir;
        write_file(dir.filePath("c3.bin"), QByteArray::fromHex("C3"));
        MessageRecorder messages;
        CShellcodeDialog dlg;
        dlg.InitDialog();
        click(dlg, kDisassemble);
        click(dlg, kMachineCode);
        QCOMPARE(messages.boxes.size(), 2);
        for (const auto& box : messages.boxes) {
            QCOMPARE(box.text, QString("请选择文件!"));
            QCOMPARE(box.caption, QString("提示"));
        }
        choose(dlg, dir.filePath("c3.bin"));
        click(dlg, kMachineCode);
        const std::string shown = output(dlg);
        QVERIFY(QFile::remove(dir.filePath("c3.bin")));
        for (int command : {kDisassemble, kMachineCode}) {
            click(dlg, command);
            QCOMPARE(messages.last(), QString("打开文件出错!"));
            QCOMPARE(messages.boxes.last().caption, QString("提示"));
            QCOMPARE(output(dlg), shown);
        }
        choose(dlg, dir.path());  // a folder cannot be read as a file
        click(dlg, kDisassemble);
        QCOMPARE(messages.last(), QString("打开文件出错!"));
    }

    // CR, LF and 1A bytes are code like any other, in both outputs.
    void controlBytes() {
        QTemporaryDir dir;
        write_file(dir.filePath("crlf.bin"), QByteArray::fromHex("0D0A1A"));
        CShellcodeDialog dlg;
        dlg.InitDialog();
        choose(dlg, dir.filePath("crlf.bin"));
        click(dlg, kMachineCode);
        QCOMPARE(output(dlg),
                 std::string("unsigned char shellcode[3]=\r\n{\r\n    0x0D,0x0A,0x1A\r\n}"));
        click(dlg, kDisassemble);
        QVERIFY(output(dlg).rfind("00401000:        0D0A1A", 0) == 0);
    }
};

QTEST_MAIN(TestShellcodeDialog)
#include "test_shellcode_dialog.moc"
