// The habits of desktop programs: menus show their shortcuts, Ctrl+O opens and F1-style keys
// work with the focus in the hex view, Find and Go to sit in the Edit menu on Ctrl+F and
// Ctrl+G, and the tools that read a file start with the loaded one.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/ui/CMainDialog.h"
#include "hexview/ui/CHexFindBar.h"
#include "hexview/ui/CHexGotoBar.h"
#include "main_dialog_driver.h"
#include "pe/pe_dialogs.h"
#include "pe/pe_texts.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MenuBar.h"
#include "platform/ui/MessageBox.h"
#include "res/help_resources.h"
#include "res/main_resources.h"
#include "tests/platform/temp_folder.h"
#include "tools/dialog_templates.h"

using namespace korvane;

class TestDesktopHabits : public QObject {
    Q_OBJECT
private slots:
    void init() {
        SetMessageBoxHook([](QWidget*, const QString&, const QString&, unsigned) { return kIdOk; });
    }
    void cleanup() {
        SetFileDialogHook({});
        SetMessageBoxHook({});
    }

    void menusShowTheirShortcuts() {
        CMainDialog dlg;
        const struct {
            unsigned command;
            QKeySequence key;
        } keys[] = {{kCmdOpenFile, QKeySequence(Qt::CTRL | Qt::Key_O)},
                    {kCmdSave, QKeySequence(Qt::CTRL | Qt::Key_S)},
                    {kCmdEditCopy, QKeySequence(Qt::CTRL | Qt::Key_C)},
                    {kCmdFind, QKeySequence(Qt::CTRL | Qt::Key_F)},
                    {kCmdGoto, QKeySequence(Qt::CTRL | Qt::Key_G)},
                    {kCmdManual, QKeySequence(Qt::Key_F1)}};
        for (const auto& k : keys) {
            QAction* action = FindCommand(dlg.GetMenu(), k.command);
            QVERIFY(action);
            QCOMPARE(action->shortcut(), k.key);
        }
        // The view's own editing keys label their items but stay the view's.
        QCOMPARE(FindCommand(dlg.GetMenu(), kCmdEditCopy)->shortcutContext(), Qt::WidgetShortcut);
        QCOMPARE(FindCommand(dlg.GetMenu(), kCmdOpenFile)->shortcutContext(), Qt::WindowShortcut);
    }

    // Pressed with the focus in the hex view (which takes almost every key itself) and in the
    // tree alike.
    void keysReachTheWindowsCommands() {
        CMainDialog dlg;
        dlg.show();
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        const QByteArray bytes(256, 'x');
        dlg.HexView().SetData(reinterpret_cast<const uint8_t*>(bytes.constData()), 256);
        int asked = 0;
        SetFileDialogHook([&asked](const FileDialogRequest&) {
            ++asked;
            return std::optional<QString>();
        });
        for (QWidget* focus :
             {static_cast<QWidget*>(&dlg.HexView()), static_cast<QWidget*>(dlg.Tree())}) {
            focus->setFocus();
            QTRY_VERIFY(focus->hasFocus());
            const int before = asked;
            QTest::keyClick(focus, Qt::Key_O, Qt::ControlModifier);
            QCOMPARE(asked, before + 1);
            QCOMPARE(dlg.HexView().GetLength(), 256);  // no 0x0F typed into the bytes

            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_F, Qt::ControlModifier);
            QTRY_VERIFY(dlg.HexView().FindBar()->isVisible());
            dlg.HexView().CloseBars();
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_G, Qt::ControlModifier);
            QTRY_VERIFY(dlg.HexView().GotoBar()->isVisible());
            dlg.HexView().CloseBars();
        }
        Command(dlg, kCmdFind);
        QVERIFY(dlg.HexView().FindBar()->isVisible());
        Command(dlg, kCmdGoto);
        QVERIFY(dlg.HexView().GotoBar()->isVisible());
    }

    void toolsStartWithTheLoadedFile_data() {
        QTest::addColumn<unsigned>("tool");
        QTest::addColumn<int>("run");  // the button whose command reads the file
        QTest::newRow("PE") << kCmdToolPe << kIdcPeLoad;
        QTest::newRow("shellcode") << kCmdToolShellcode << kIdcShellcodeDisassemble;
        QTest::newRow("decode") << kCmdToolDecode << kIdcDecodeExecute;
    }
    void toolsStartWithTheLoadedFile() {
        QFETCH(unsigned, tool);
        QFETCH(int, run);
        TempFolder dir;
        const std::string path = dir.file("sample.bin");
        TempFolder::write(path, "MZ");
        CMainDialog dlg;
        // The command run on the shown file must take it as its input, not ask for one.
        QStringList said;
        SetMessageBoxHook([&said](QWidget*, const QString& text, const QString&, unsigned) {
            said << text;
            return kIdOk;
        });
        auto shown = [&dlg, tool, run] {
            QString text = QStringLiteral("(no dialog)");
            QTimer poll;  // until the tool's modal loop runs
            QObject::connect(&poll, &QTimer::timeout, [&text, &poll, run] {
                auto* tool_dialog = qobject_cast<CDialog*>(QApplication::activeModalWidget());
                if (!tool_dialog) return;
                poll.stop();
                text = tool_dialog->GetDlgItemAs<QLineEdit>(1008)->text();
                if (!text.isEmpty()) tool_dialog->GetDlgItemAs<QAbstractButton>(run)->click();
                tool_dialog->done(0);
            });
            poll.start(5);
            Command(dlg, tool);
            return text;
        };
        QCOMPARE(shown(), QString());  // nothing loaded: an empty field, as before
        dlg.SetPath(path);
        dlg.LoadFile();
        QCOMPARE(shown(), QString::fromStdString(path));
        QVERIFY2(!said.contains(QString::fromUtf8(pe_texts::kChooseFile)),
                 qPrintable(said.join('|')));
        dlg.SetPath(dir.file("no-such-folder/x.bin"));  // a failed load gives no input
        dlg.LoadFile();
        QCOMPARE(shown(), QString());
        SetMessageBoxHook({});
    }
};

QTEST_MAIN(TestDesktopHabits)
#include "test_desktop_habits.moc"
