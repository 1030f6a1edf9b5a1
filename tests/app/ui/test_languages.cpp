// Both faces of the windows: under each language every menu, dialog caption, control text and
// status pane is the table's text (the program's own) or its English translation (from the
// embedded .qm, compared with the table korvane-cli gets from the same .ts); the Tool items'
// tips, the manual page (F1) and the title that names the open file.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

#include "app/explorer_tree.h"
#include "app/ui/CAboutDialog.h"
#include "app/ui/CMainDialog.h"
#include "app/ui/CManualDialog.h"
#include "app/ui/HexPanels.h"
#include "main_dialog_driver.h"
#include "pdfscan/ui/CPdfScanDialog.h"
#include "pe/ui/CPeListingDialog.h"
#include "pe/ui/CPeToolDialog.h"
#include "platform/translation.h"
#include "platform/ui/MenuBar.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Translation.h"
#include "res/help_resources.h"
#include "res/main_resources.h"
#include "tests/platform/temp_folder.h"
#include "tools/ui/CDecodeDialog.h"
#include "tools/ui/CShellcodeDialog.h"
#include "yara/ui/CYaraScanDialog.h"

using namespace korvane;

namespace {

// Counts punctuation and full-width forms as well as ideographs: a leftover full-width colon
// (U+FF1A) or ideographic full stop (U+3002) is enough to report a text as untranslated.
bool HasChinese(const QString& text) {
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return text.contains(cjk);
}

// What a table text must read as under `language`, by korvane-cli's table: the windows' come
// from the .qm.
QString Expected(const char* text, UiLanguage language) {
    // A table row without text expects the empty string, so null never reaches the lookup.
    if (!text) return QString();
    // ui_message() answers in the language set here, so it is set on each call and stays set
    // afterwards.
    set_ui_language(language);
    return QString::fromStdString(ui_message(text));
}

// The texts a dialog's controls show, in template order: labels, buttons and group boxes.
QStringList ShownTexts(const CDialog& dlg) {
    // children() gives direct children in the order they were added, and the callers compare the
    // list position by position, so the order of creation matters.
    QStringList texts;
    for (QObject* child : dlg.ClientArea()->children()) {
        // A label holding a picture adds nothing: it fails this test and both casts below.
        if (auto* label = qobject_cast<QLabel*>(child); label && label->pixmap().isNull())
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            texts << button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(child))
            texts << group->title();
    }
    return texts;
}

// The expected counterpart of ShownTexts(). It must pick the control types whose texts that
// function reads back, in the same order, or the two lists slip against each other.
QStringList TableTexts(const DialogTemplate& t, UiLanguage language) {
    QStringList texts;
    for (const ControlTemplate& c : t.controls) {
        switch (c.type) {
        case ControlType::group_box:
        case ControlType::static_text:
        case ControlType::push_button:
        case ControlType::default_push_button:
        case ControlType::radio_button: texts << Expected(c.text, language); break;
        // Other control types add no entry, not even an empty one, which would shift each text
        // after it.
        default: break;
        }
    }
    return texts;
}

}  // namespace

// The installed translation is shared by the whole process, so a test that depends on a language
// installs it before building its windows.
class TestLanguages : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and each data row, also after a failed check, so
    // English never leaks into the next one.
    void cleanup() { InstallTranslation(UiLanguage::chinese); }

    void menusDialogsAndButtonsFollowTheTables_data() {
        QTest::addColumn<UiLanguage>("language");
        QTest::newRow("zh") << UiLanguage::chinese;
        QTest::newRow("en") << UiLanguage::english;
    }
    void menusDialogsAndButtonsFollowTheTables() {
        QFETCH(UiLanguage, language);
        // Done before the first window exists: the test covers windows built under a language, not
        // open windows being switched.
        QVERIFY(InstallTranslation(language));
        const bool english = language == UiLanguage::english;

        CMainDialog main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QMenuBar* bar = main.GetMenu();
        // Both lists are flat: a menu's title, then its items, then the next title.
        QStringList menus, expected_menus;
        for (QAction* a : bar->actions()) {
            menus << a->text();
            for (QAction* item : a->menu()->actions()) menus << item->text();
        }
        // Rows name their menu, and a title is expected only where that name changes: rows (A, x),
        // (A, y), (B, z) give A, x, y, B, z. The rows of one menu must therefore stand together.
        // The null test comes first because a string_view cannot be made from null.
        const char* current = nullptr;
        for (const MenuCommand& row : kMenuMain) {
            if (!current || std::string_view(current) != row.menu)
                expected_menus << Expected(current = row.menu, language);
            expected_menus << Expected(row.text, language);
        }
        QCOMPARE(menus, expected_menus);
        for (const MenuExtra& extra : kMainMenuExtras) {
            QAction* action = FindCommand(bar, extra.command);
            QVERIFY(action);
            QCOMPARE(action->statusTip(), Expected(extra.tip, language));
            QCOMPARE(action->toolTip(), Expected(extra.tip, language));
        }
        for (unsigned tool :
             {kCmdToolPe, kCmdToolShellcode, kCmdToolDecode, kCmdToolPdfScan, kCmdToolYara}) {
            QAction* action = FindCommand(bar, tool);
            QVERIFY(!action->toolTip().isEmpty());
            // Checks both directions: a Chinese tip must contain Chinese and an English one must
            // not, so a tip left in one language fails one of the two runs.
            QCOMPARE(HasChinese(action->toolTip()), !english);
            // Hovered in its menu, the tip shows in the status bar, and goes again after.
            QVERIFY(action->showStatusText(bar));
            // The tip event goes to the menu bar but the message is read from the window's status
            // bar, so this covers the way between them.
            QCOMPARE(main.StatusBar().currentMessage(), action->statusTip());
            // An event with an empty tip is how Qt reports that the pointer has left an item.
            QStatusTipEvent clear{QString()};
            QCoreApplication::sendEvent(bar, &clear);
            QCOMPARE(main.StatusBar().currentMessage(), QString());
        }
        // QMenu shows no tool tips by default, so having them set on the actions is not enough.
        for (QAction* title : bar->actions()) QVERIFY(title->menu()->toolTipsVisible());
        QCOMPARE(main.windowTitle(), Expected(kDialogMain.caption, language));
        QCOMPARE(ShownTexts(main), TableTexts(kDialogMain, language));
        QCOMPARE(main.StatusBar().GetPaneText(0), Expected(kPaneTitle, language));
        QCOMPARE(main.StatusBar().GetPaneText(1), Expected(kPaneVersionDate, language));
        QCOMPARE(main.Root()->text(0), Expected(kTreeRootText, language));

        std::vector<std::unique_ptr<CDialog>> dialogs;
        dialogs.push_back(std::make_unique<CAboutDialog>());
        dialogs.push_back(std::make_unique<CManualDialog>());
        dialogs.push_back(std::make_unique<CPeToolDialog>());
        dialogs.push_back(std::make_unique<CPeListingDialog>());
        dialogs.push_back(std::make_unique<CShellcodeDialog>());
        dialogs.push_back(std::make_unique<CDecodeDialog>());
        dialogs.push_back(std::make_unique<CPdfScanDialog>());
        dialogs.push_back(std::make_unique<CYaraScanDialog>());
        for (const auto& dlg : dialogs) {
            // Called directly, so no modal loop starts that something would have to end.
            dlg->InitDialog();
            const DialogTemplate& t = dlg->Template();
            QCOMPARE(dlg->windowTitle(), Expected(t.caption, language));
            const QStringList shown = ShownTexts(*dlg);
            // Compares only as many texts as the template has: with 5 in the template and 7 shown,
            // the last two are left to the English check below. A dialog showing fewer than its
            // template still fails.
            QCOMPARE(shown.mid(0, TableTexts(t, language).size()), TableTexts(t, language));
            if (english) {
                QVERIFY2(!HasChinese(dlg->windowTitle()), qPrintable(dlg->windowTitle()));
                for (const QString& text : shown) QVERIFY2(!HasChinese(text), qPrintable(text));
            }
        }
    }

    // F1 opens the manual from anywhere in the window, the hex view included; its text is the
    // manual's lines in the chosen language, read-only.
    void manualOnF1() {
        QVERIFY(InstallTranslation(UiLanguage::english));
        CMainDialog main;
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        main.HexView().setFocus();
        QString shown;
        // Queued before the key press because keyClick() does not return while the modal manual is
        // open. The timer fires inside the manual's own loop, and done(0) lets the key press
        // return. If no manual is open by then, the title stays empty and the comparison fails.
        QTimer::singleShot(0, [&shown] {
            auto* manual = qobject_cast<CManualDialog*>(QApplication::activeModalWidget());
            if (!manual) return;
            shown = manual->windowTitle();
            manual->done(0);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QCOMPARE(shown, QStringLiteral("Manual"));
        const std::string page = CManualDialog::PageText();
        QVERIFY(!HasChinese(QString::fromStdString(page)));
        QVERIFY(page.find("Ctrl+G") != std::string::npos);
        QVERIFY(page.find("Suspicious") != std::string::npos);
        // Broken into lines the window shows whole (it does not wrap).
        for (const QString& line : QString::fromStdString(page).split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 92, qPrintable(line));

        // The page is asked for again after the switch, so a text kept from the first call would
        // fail.
        InstallTranslation(UiLanguage::chinese);
        QVERIFY(CManualDialog::PageText().find("可疑文件") != std::string::npos);
    }

    // The panels of the View menu on a loaded file, under English: their window titles, column
    // headers, cells and labels show no Chinese.
    void hexPanelsInEnglish() {
        QVERIFY(InstallTranslation(UiLanguage::english));
        TempFolder dir;
        const std::string path = dir.file("sample.bin");
        std::string bytes(300, '\0');
        // Replaces 12 bytes by 12, so the size stays 300 and the name fills offsets 40 to 51 with
        // zeros on both sides.
        bytes.replace(40, 12, "kernel32.dll");
        TempFolder::write(path, bytes);
        // Set before the window is built, to keep the user's own bookmarks out of the test.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir.file("config")));  // bookmarks
        CMainDialog main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        main.SetPath(path);
        main.LoadFile();
        HexPanels* panels = main.Panels();
        QVERIFY(panels);
        QStringList shown;
        for (auto p : {HexPanels::Panel::inspector, HexPanels::Panel::strings,
                       HexPanels::Panel::stats, HexPanels::Panel::bookmarks}) {
            panels->Toggle(p);
            QVERIFY(panels->IsShown(p));
            // The list is filled by a job; reading the cells before it ends could miss the run.
            if (p == HexPanels::Panel::strings) panels->Strings()->Job().WaitForTest();
            QDockWidget* window = panels->Window(p);
            shown << window->windowTitle();
            for (QLabel* label : window->findChildren<QLabel*>()) shown << label->text();
            for (QTableView* table : window->findChildren<QTableView*>()) {
                QAbstractItemModel* model = table->model();
                // Reads through the model, so cells scrolled out of sight are checked too.
                for (int c = 0; c < model->columnCount(); ++c) {
                    shown << model->headerData(c, Qt::Horizontal).toString();
                    for (int r = 0; r < model->rowCount(); ++r)
                        shown << model->index(r, c).data().toString();
                }
            }
        }
        // Proves that cells were really collected; with empty panels the loop below would pass
        // without checking anything.
        QVERIFY(shown.contains(QStringLiteral("kernel32.dll")));
        for (const QString& text : shown) QVERIFY2(!HasChinese(text), qPrintable(text));
    }

    // The title names the loaded file, escaped; a failed load leaves it as it was.
    void titleNamesTheOpenFile() {
        TempFolder dir;
        // The hex escape ends at the bracket, so the name holds one ESC byte (0x1B). The title
        // must show it as the four characters \x1B.
        const std::string path = dir.file("bad\x1b]0;name.bin");
        TempFolder::write(path, "MZ");
        CMainDialog main;
        main.SetPath(path);
        main.LoadFile();
        QCOMPARE(main.windowTitle(), QStringLiteral("bad\\x1B]0;name.bin - Korvane"));
        main.SetPath(dir.file("no-such-folder/name.bin"));
        // Answers a message box from the failed load at once, where a real one would wait for a
        // click.
        SetMessageBoxHook([](QWidget*, const QString&, const QString&, unsigned) { return kIdOk; });
        main.LoadFile();
        // Taken out here because cleanup() resets only the translation.
        SetMessageBoxHook({});
        QCOMPARE(main.windowTitle(), QStringLiteral("bad\\x1B]0;name.bin - Korvane"));
    }
};

// Supplies main() with the QApplication that widgets need. The .moc is included below because a
// Q_OBJECT class declared in a .cpp file needs its meta-object code there.
QTEST_MAIN(TestLanguages)
#include "test_languages.moc"
