// The XOR decode tool's dialog: its controls, the radio groups and their enabling, the
// operand checks and messages, the preview in its view, the "_decode" file (also when it cannot
// be written).
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "../../app/ui/message_recorder.h"
#include "../../platform/file_size_limit.h"
#include "../../platform/ui/qt_file_bytes.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/LargeTextView.h"
#include "tools/ui/CDecodeDialog.h"

namespace {

constexpr int kPath = 1008, kBrowse = 1009, kCancel = 1010, kPreview = 1015, kOperand = 1029,
              kExecute = 1030;
constexpr int kXor = 1023, kInc = 1024, kDec = 1025, kByte = 1026, kWord = 1027, kDword = 1028;

QRadioButton* radio(CDialog& dlg, int id) {
    return dlg.GetDlgItemAs<QRadioButton>(id);
}

// On the left end, where a radio button's circle is: its label may not reach the middle.
void click(CDialog& dlg, int id) {
    QAbstractButton* button = dlg.GetDlgItemAs<QAbstractButton>(id);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
}

void choose(CDecodeDialog& dlg, const QString& path) {
    SetFileDialogHook([path](const FileDialogRequest&) { return std::optional<QString>(path); });
    click(dlg, kBrowse);
    SetFileDialogHook({});
}

void type_operand(CDecodeDialog& dlg, const QString& text) {
    auto* edit = dlg.GetDlgItemAs<QLineEdit>(kOperand);
    edit->clear();
    QTest::keyClicks(edit, text);
}

std::string preview(const CDecodeDialog& dlg) {
    return dlg.PreviewView()->text();
}

}  // namespace

class TestDecodeDialog : public QObject {
    Q_OBJECT

private slots:
    void controlsAtStart() {
        CDecodeDialog dlg;
        dlg.InitDialog();
        QCOMPARE(dlg.windowTitle(), QString("加密解密工具"));
        QVERIFY(!dlg.GetIcon(true).isNull());
        QVERIFY(radio(dlg, kXor)->isChecked());
        QVERIFY(radio(dlg, kByte)->isChecked());
        QCOMPARE(dlg.Method(), 1);
        QCOMPARE(dlg.Width(), 1);
        QVERIFY(dlg.GetDlgItemAs<korvane::LargeTextView>(kPreview) == dlg.PreviewView());
        auto* operand = dlg.GetDlgItemAs<QLineEdit>(kOperand);
        QCOMPARE(operand->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QTest::keyClicks(operand, "c3");
        QCOMPARE(operand->text(), QString("C3"));  // typed letters become upper case
        bool heading = false;
        for (QLabel* label : dlg.findChildren<QLabel*>())
            heading =
                heading || (label->text() == "0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F " &&
                            !label->isEnabled());
        QVERIFY(heading);
    }

    // The methods enable and disable the word and double-word buttons; a disabled width keeps
    // its value; the two groups are exclusive each on its own.
    void radioGroups() {
        CDecodeDialog dlg;
        dlg.show();
        const struct {
            int click;
            int method, width;
            bool wide_enabled;
        } steps[] = {
            {kDword, 1, 3, true}, {kInc, 2, 3, false}, {kDec, 3, 3, false}, {kByte, 3, 1, false},
            {kXor, 1, 1, true},   {kWord, 1, 2, true}, {kInc, 2, 2, false}, {kXor, 1, 2, true},
        };
        for (const auto& s : steps) {
            click(dlg, s.click);
            QCOMPARE(dlg.Method(), s.method);
            QCOMPARE(dlg.Width(), s.width);
            QCOMPARE(radio(dlg, kWord)->isEnabled(), s.wide_enabled);
            QCOMPARE(radio(dlg, kDword)->isEnabled(), s.wide_enabled);
            QVERIFY(radio(dlg, kByte)->isEnabled());
            const int method_id = s.method == 1 ? kXor : s.method == 2 ? kInc : kDec;
            const int width_id = s.width == 1 ? kByte : s.width == 2 ? kWord : kDword;
            for (int id : {kXor, kInc, kDec})
                QCOMPARE(radio(dlg, id)->isChecked(), id == method_id);
            for (int id : {kByte, kWord, kDword})
                QCOMPARE(radio(dlg, id)->isChecked(), id == width_id);
        }
    }

    void refusedInputs() {
        QTemporaryDir dir;
        const QString input = dir.filePath("a.bin");
        write_file(input, QByteArray::fromHex("00C3FF"));
        const struct {
            bool choose;
            int method_button, width_button;
            const char* operand;
            const char* message;
        } cases[] = {
            {false, kXor, kByte, "C3", "请选择文件!"},
            {true, kXor, kByte, "", "操作数不能为空!"},
            {true, kXor, kByte, "0xC3", "请核对操作数!"},
            {true, kXor, kWord, "0xC3", "请核对操作数!"},  // the right length, not hexadecimal
            {true, kXor, kWord, "C3", "请核对操作数!"},
            {true, kXor, kDword, "1234", "请核对操作数!"},
            {true, kInc, kDword, "11223344", "请核对操作数!"},  // two digits whatever the width
            {true, kXor, kByte, "G3", "请核对操作数!"},
        };
        for (const auto& c : cases) {
            MessageRecorder messages;
            CDecodeDialog dlg;
            dlg.show();
            if (c.choose) choose(dlg, input);
            click(dlg, c.width_button);
            click(dlg, c.method_button);
            type_operand(dlg, c.operand);
            click(dlg, kExecute);
            QCOMPARE(messages.boxes.size(), 1);
            QCOMPARE(messages.last(), QString(c.message));
            QCOMPARE(messages.boxes[0].caption, QString("提示"));
            QCOMPARE(preview(dlg), std::string());
            QVERIFY(!QFile::exists(input + "_decode"));
        }
    }

    void decodesEverySchedule() {
        QTemporaryDir dir;
        const QString input = dir.filePath("zeros.bin");
        write_file(input, QByteArray(17, '\0'));
        const struct {
            int method_button, width_button;
            const char* operand;
            const char* output_hex;
        } cases[] = {
            {kXor, kByte, "c3", "C3C3C3C3C3C3C3C3C3C3C3C3C3C3C3C3C3"},
            {kXor, kWord, "1234", "1234123412341234123412341234123412"},
            {kXor, kDword, "11223344", "1122334411223344112233441122334411"},
            {kInc, kDword, "FE", "FEFF000102030405060708090A0B0C0D0E"},
            {kDec, kByte, "01", "0100FFFEFDFCFBFAF9F8F7F6F5F4F3F2F1"},
        };
        MessageRecorder messages;
        CDecodeDialog dlg;
        dlg.show();
        choose(dlg, input);
        for (const auto& c : cases) {
            click(dlg, kXor);  // so that every width button can be chosen
            click(dlg, c.width_button);
            click(dlg, c.method_button);
            type_operand(dlg, c.operand);
            click(dlg, kExecute);
            const QByteArray out = read_file(input + "_decode");
            QCOMPARE(out.toHex().toUpper(), QByteArray(c.output_hex));
            QString lines = "        ";
            for (int i = 0; i < out.size(); ++i)
                lines += (i && i % 16 == 0 ? "\r\n        " : "") +
                         QString("%1 ").arg(quint8(out[i]), 2, 16, QChar('0')).toUpper();
            QCOMPARE(QString::fromStdString(preview(dlg)), lines);
            QCOMPARE(dlg.PreviewView()->lineCount(), std::size_t(2));
        }
        QCOMPARE(read_file(input), QByteArray(17, '\0'));  // the input is never changed
        QVERIFY(messages.boxes.isEmpty());
    }

    // A path typed for an input that does not exist: refused, and nothing is created (neither
    // the input nor its output), no preview.
    void missingInputIsRefused() {
        QTemporaryDir dir;
        const QString input = dir.filePath("new.bin");
        MessageRecorder messages;
        CDecodeDialog dlg;
        dlg.show();
        choose(dlg, input);  // the browse dialog lets a new name through
        type_operand(dlg, "C3");
        click(dlg, kExecute);
        QCOMPARE(messages.boxes.size(), 1);
        QCOMPARE(messages.last(), QString("打开文件出错!"));
        QCOMPARE(preview(dlg), std::string());
        QVERIFY(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
    }

    // A chosen name from a sample's folder is shown escaped in the path field, and the file
    // itself (by its own name) is what the decode reads and writes beside.
    void hostileNameIsShownEscaped() {
        QTemporaryDir dir;
        const QString input = dir.filePath(QString::fromUtf8("invoice\u202Efdp.bin"));
        write_file(input, QByteArray::fromHex("00"));
        MessageRecorder messages;
        CDecodeDialog dlg;
        dlg.show();
        choose(dlg, input);
        QCOMPARE(dlg.GetDlgItemAs<QLineEdit>(kPath)->text(),
                 dir.path() + QStringLiteral("/invoice\\xE2\\x80\\xAEfdp.bin"));
        type_operand(dlg, "C3");
        click(dlg, kExecute);
        QVERIFY(messages.boxes.isEmpty());
        QCOMPARE(read_file(input + "_decode"), QByteArray::fromHex("C3"));
    }

    void fileErrors() {
        QTemporaryDir dir;
        const QString input = dir.filePath("a.bin");
        write_file(input, QByteArray::fromHex("00C3FF"));
        MessageRecorder messages;
        CDecodeDialog dlg;
        dlg.show();
        choose(dlg, input);
        type_operand(dlg, "C3");
        click(dlg, kExecute);
        QCOMPARE(preview(dlg), std::string("        C3 00 3C "));

        // An input that cannot be opened: the message, no new preview, no output.
        choose(dlg, dir.path());
        click(dlg, kExecute);
        QCOMPARE(messages.last(), QString("打开文件出错!"));
        QCOMPARE(preview(dlg), std::string("        C3 00 3C "));
        QVERIFY(!QFile::exists(dir.path() + "_decode"));

        // An output that cannot be created: the message after the new preview is shown.
        write_file(dir.filePath("b.bin"), QByteArray::fromHex("FF"));
        QVERIFY(QDir(dir.path()).mkdir("b.bin_decode"));
        choose(dlg, dir.filePath("b.bin"));
        click(dlg, kExecute);
        QCOMPARE(messages.boxes.size(), 2);
        QCOMPARE(messages.last(), QString("打开文件出错!"));
        QCOMPARE(preview(dlg), std::string("        3C "));

        // A write that fails halfway: the earlier output stays, nothing else is left behind.
        write_file(dir.filePath("big.bin"), QByteArray(100000, 'A'));
        write_file(dir.filePath("big.bin_decode"), "earlier");
        const int entries = QDir(dir.path())
                                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                                .size();
        choose(dlg, dir.filePath("big.bin"));
        {
            FileSizeLimit limit(4096);
            click(dlg, kExecute);
        }
        QCOMPARE(messages.boxes.size(), 3);
        QCOMPARE(messages.last(), QString("写入文件出错!"));
        QCOMPARE(read_file(dir.filePath("big.bin_decode")), QByteArray("earlier"));
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                     .size(),
                 entries);
        QCOMPARE(dlg.PreviewView()->lineCount(), std::size_t(6250));  // 100000 bytes, 16 a line
    }

    void browseAndCancel() {
        CDecodeDialog dlg;
        dlg.show();
        FileDialogRequest asked{};
        SetFileDialogHook([&](const FileDialogRequest& r) {
            asked = r;
            return std::optional<QString>();
        });
        click(dlg, kBrowse);
        SetFileDialogHook({});
        QCOMPARE(asked.default_extension, QString(".bin"));
        QCOMPARE(asked.flags, kOfnHideReadOnly | kOfnPathMustExist);
        QCOMPARE(asked.name_filters.size(), 1);  // *.bin only, unlike the shellcode tool
        QVERIFY(asked.name_filters[0].contains("*.bin"));
        QCOMPARE(dlg.GetDlgItemAs<QLineEdit>(kPath)->text(), QString());
        click(dlg, kCancel);
        QCOMPARE(dlg.result(), int(korvane::kIdCancel));
        QVERIFY(!dlg.isVisible());
    }
};

QTEST_MAIN(TestDecodeDialog)
#include "test_decode_dialog.moc"
