// The dialog layer: controls from a table at their dialog-unit places, data exchange, the
// standard endings, message boxes from a worker thread, file pickers, status bar and menus.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include "platform/ui/CDialog.h"
#include "platform/ui/CStatusBar.h"
#include "platform/ui/DialogFont.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/LargeTextView.h"
#include "platform/ui/MenuBar.h"
#include "platform/ui/MessageBox.h"

using korvane::ControlTemplate;
using korvane::ControlType;
namespace style = korvane::style;

namespace {

// Shared by most of the tests below, which rely on its details: edit 12 is both multi-line and
// read-only, so it comes up as a LargeTextView while 11 and 17 are plain QLineEdits, and no row is
// an OK, Cancel or default button, which the Enter tests need.
constexpr ControlTemplate kControls[] = {
    {ControlType::group_box, korvane::kStaticId, "组", 2, 2, 200, 100, 0},
    {ControlType::static_text, 10, "a  b", 8, 12, 60, 8, style::disabled},
    {ControlType::edit, 11, "", 8, 24, 100, 14, 0},
    {ControlType::edit, 12, "", 8, 40, 100, 40, style::multi_line | style::read_only},
    {ControlType::tree_view, 13, "", 110, 12, 80, 40, style::border},
    {ControlType::list_view, 14, "", 110, 54, 80, 40, style::border},
    {ControlType::push_button, 15, "Other", 8, 84, 40, 14, 0},
    {ControlType::icon, 16, "128", 60, 84, 21, 21, 0},
    {ControlType::edit, 17, "", 110, 96, 40, 12, 0},  // a number field
};
// Sizes and places are dialog units, not pixels. The client area of 210 by 110 must hold the whole
// table: the group box reaches 2 + 200 = 202 across, and edit 17 reaches 96 + 12 = 108 down.
constexpr korvane::DialogTemplate kTemplate{
    900, "Test", "宋体", 9, 210, 110, style::system_menu, kControls};

// The edit keeps number 11 so that TestDialog can exchange its text with this template too.
// Controls 12 and 17 are absent here, and the exchange skips them.
constexpr ControlTemplate kOkCancelControls[] = {
    {ControlType::edit, 11, "", 8, 8, 100, 14, 0},
    {ControlType::default_push_button, korvane::kIdOk, "OK", 8, 30, 40, 14, 0},
    {ControlType::push_button, korvane::kIdCancel, "Cancel", 60, 30, 40, 14, 0},
};
constexpr korvane::DialogTemplate kOkCancelTemplate{901, "OkCancel", "宋体", 9,
                                                    120, 50,         0,      kOkCancelControls};

// Draws icon 128 only, and remembers which numbers the dialog asked for.
QList<int> g_icons_asked;
// The number is logged before it is checked, so a request for an unknown icon shows up in the list
// as well. Such a request gets a null QIcon, which leaves the label without a pixmap.
QIcon TestIcon(int id) {
    g_icons_asked << id;
    if (id != 128) return QIcon();
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// The dialog under test: its public members are the data side of the exchange, so a test sets them
// before the dialog is initialised and reads them back after UpdateData(true) or an OK.
class TestDialog : public CDialog {
public:
    explicit TestDialog(const korvane::DialogTemplate& tmpl, IconLookup icons = TestIcon)
        : CDialog(tmpl, nullptr, std::move(icons)) {}
    QString m_name;
    int m_count = 0;
    int m_number = 0;
    QLineEdit* m_edit = nullptr;
    int m_init_calls = 0;

protected:
    // Counts the calls that reach the override, which lets a test tell a repeated InitDialog()
    // from a repeated initialisation.
    bool OnInitDialog() override {
        ++m_init_calls;
        return CDialog::OnInitDialog();
    }
    // Serves both directions, chosen by the CDataExchange it is given. m_edit is null until the
    // first run binds it, so tests touch it only after InitDialog() or show(). The GetDlgItem
    // checks let the same class run on templates that have no control 12 or 17. The number field
    // comes last, after the name has already had its turn, which is what makes a refused number a
    // real test of leaving m_name alone.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, 11, m_edit);
        DDX_Text(pDX, 11, m_name);
        if (GetDlgItem(12)) DDX_Text(pDX, 12, m_count);
        if (GetDlgItem(17)) DDX_Text(pDX, 17, m_number);
    }
};

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. Replies to message boxes and pickers come from hooks installed inside
// single tests.
class TestPlatformDialog : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and data row, also after a failed one. The hooks
    // capture locals of the test by reference, so one left installed would refer to variables that
    // no longer exist.
    void cleanup() {
        SetMessageBoxHook({});
        SetFileDialogHook({});
        SetFolderPickerHook({});
    }

    // Expected pixels are computed from the dialog's own font with the same conversion functions,
    // so the test does not depend on the metrics of the fonts on the machine.
    void controlsSitAtTheirDialogUnits() {
        // The list is global and other tests that build kTemplate add to it, so it must start
        // empty for the exact comparison below.
        g_icons_asked.clear();
        TestDialog dlg(kTemplate);
        const korvane::DialogBaseUnits base = BaseUnitsOf(dlg.font());
        QCOMPARE(dlg.BaseUnits().char_width, base.char_width);
        // Rules out degenerate base units, with which sizes could collapse towards zero and the
        // geometry comparisons would prove little.
        QVERIFY(base.char_width > 2 && base.char_height > 6);
        QCOMPARE(dlg.ClientArea()->size(), QSize(korvane::dialog_units_to_pixels_x(210, base),
                                                 korvane::dialog_units_to_pixels_y(110, base)));
        QCOMPARE(dlg.GetDlgItem(11)->geometry(), dlg.MapDialogRect(8, 24, 100, 14));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Test"));
        // The template asks for 宋体, yet the resulting font must also list this family.
        QVERIFY(dlg.font().families().contains(QStringLiteral("WenQuanYi Zen Hei")));

        auto* label = dlg.GetDlgItemAs<QLabel>(10);
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("a  b"));
        QVERIFY(!label->isEnabled());
        QVERIFY(dlg.GetDlgItemAs<QLineEdit>(11));
        QVERIFY(dlg.GetDlgItemAs<korvane::LargeTextView>(12));  // read-only multi-line box
        QVERIFY(dlg.GetDlgItemAs<QTreeWidget>(13));
        QVERIFY(dlg.GetDlgItemAs<QTreeView>(14));
        QVERIFY(dlg.GetDlgItemAs<QPushButton>(15));
        QVERIFY(!dlg.GetDlgItemAs<QLabel>(16)->pixmap().isNull());  // icon 128 from the lookup
        // The text "128" of the icon row has to arrive as the number 128, and the lookup is asked
        // exactly once; a second request would make the list {128, 128}.
        QCOMPARE(g_icons_asked, QList<int>({128}));
        QCOMPARE(dlg.GetDlgItem(99), nullptr);
        // The group box carries kStaticId instead of a number of its own, so it is looked up by
        // type.
        QCOMPARE(dlg.findChildren<QGroupBox*>().size(), 1);
    }

    void iconControlWithoutPicture_data() {
        QTest::addColumn<bool>("with_lookup");
        QTest::newRow("no lookup given") << false;
        QTest::newRow("lookup knows no such icon") << true;
    }
    // Both rows must end in the same place: the label exists but has no picture. In one there is
    // no lookup to ask, in the other TestIcon is asked for 7 and returns a null icon.
    void iconControlWithoutPicture() {
        QFETCH(bool, with_lookup);
        static constexpr ControlTemplate controls[] = {
            {ControlType::icon, 16, "7", 0, 0, 21, 21, 0}};
        static constexpr korvane::DialogTemplate tmpl{902, "Icon", "宋体", 9, 40, 40, 0, controls};
        TestDialog dlg(tmpl, with_lookup ? IconLookup(TestIcon) : IconLookup());
        auto* label = dlg.GetDlgItemAs<QLabel>(16);
        QVERIFY(label);
        QVERIFY(label->pixmap().isNull());
    }

    // First members to controls, then controls to members.
    void dataExchangeBothWays() {
        TestDialog dlg(kTemplate);
        dlg.m_name = QStringLiteral("名字");
        dlg.m_count = 42;
        dlg.InitDialog();  // runs the first exchange towards the controls, once
        // Calling it again must not initialise a second time, so the counter below stays at 1.
        dlg.InitDialog();
        QCOMPARE(dlg.m_init_calls, 1);
        QCOMPARE(dlg.m_edit, dlg.GetDlgItem(11));
        QCOMPARE(dlg.m_edit->text(), QStringLiteral("名字"));
        QCOMPARE(dlg.GetDlgItemAs<korvane::LargeTextView>(12)->text(), "42");

        dlg.m_edit->setText(QStringLiteral("changed"));
        // Blanks around the digits are accepted: " 7 " is read back as 7.
        dlg.GetDlgItemAs<korvane::LargeTextView>(12)->setText(" 7 ");
        dlg.UpdateData(true);
        QCOMPARE(dlg.m_name, QStringLiteral("changed"));
        QCOMPARE(dlg.m_count, 7);
    }

    void numberFieldRefusesOtherTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("digits then letters") << "12a";
        QTest::newRow("decimal point") << "1.5";
        // An int of 32 bits ends at 2147483647, so these eleven digits are a well-formed number
        // that still has to be refused instead of wrapping.
        QTest::newRow("beyond int") << "99999999999";
    }
    void numberFieldRefusesOtherTexts() {
        QFETCH(QString, text);
        QStringList messages;
        // Stands in for the real box, which would block the test, and keeps "caption/message". The
        // caption turns out to be the dialog's title, "Test".
        SetMessageBoxHook([&](QWidget*, const QString& message, const QString& caption, unsigned) {
            messages << caption + "/" + message;
            return kIdOk;
        });
        TestDialog dlg(kTemplate);
        dlg.m_name = QStringLiteral("before");
        dlg.m_number = 42;
        dlg.show();
        // The focus check further down needs an active window, not merely a visible one.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto* number = dlg.GetDlgItemAs<QLineEdit>(17);
        // No InitDialog() was called here: showing the dialog has already run the first exchange
        // and put 42 into the field.
        QCOMPARE(number->text(), QStringLiteral("42"));
        dlg.m_edit->setText(QStringLiteral("typed"));
        number->setText(text);

        // The exchange as a whole fails: one notice, and both members keep the values they had
        // before, although the text "typed" in control 11 is valid.
        QVERIFY(!dlg.UpdateData(true));
        QCOMPARE(dlg.m_number, 42);
        QCOMPARE(dlg.m_name, QStringLiteral("before"));  // the valid field is not taken alone
        QCOMPARE(messages, QStringList({"Test/请输入一个整数。"}));
        // The refused field gets the focus with its whole text selected, so that typing replaces
        // it. For the empty row the selection is empty too and still equals the text.
        QTRY_VERIFY(number->hasFocus());
        QCOMPARE(number->selectedText(), text);

        // Enter (OK) keeps the dialog open; once the field holds a number it ends it.
        QTest::keyClick(dlg.GetDlgItem(13), Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        // The second notice comes from Enter, which runs the same check again before the dialog
        // may end.
        QCOMPARE(messages.size(), 2);
        // A sign and surrounding blanks are fine: this reads as -3, and the count of notices stays
        // at 2.
        number->setText(QStringLiteral(" -3 "));
        QTest::keyClick(dlg.GetDlgItem(13), Qt::Key_Return);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), korvane::kIdOk);
        QCOMPARE(dlg.m_number, -3);
        QCOMPARE(dlg.m_name, QStringLiteral("typed"));
        QCOMPARE(messages.size(), 2);
    }

    // A widget supplied by the caller replaces the one built from the template: it takes over the
    // number, the rectangle and the parent.
    void subclassedControlTakesThePlace() {
        TestDialog dlg(kTemplate);
        const QRect place = dlg.GetDlgItem(12)->geometry();
        QWidget custom;
        // false is the direction towards the controls, the one used when a dialog is first filled;
        // UpdateData(true) is the opposite.
        CDataExchange dx{&dlg, false};
        DDX_Control(&dx, 12, custom);
        QCOMPARE(dlg.GetDlgItem(12), &custom);
        QCOMPARE(custom.geometry(), place);
        QCOMPARE(custom.parentWidget(), dlg.ClientArea());
        custom.setParent(nullptr);  // the stack object outlives the dialog's children
    }

    // The name is what m_name must hold afterwards. It starts empty and "typed" exists only in the
    // control, so an empty name proves that the ending did not read the controls.
    void standardEndings_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("name");
        QTest::newRow("OK button") << "ok" << korvane::kIdOk << "typed";
        QTest::newRow("Enter: default button") << "enter" << korvane::kIdOk << "typed";
        QTest::newRow("Cancel button") << "cancel" << korvane::kIdCancel << "";
        QTest::newRow("Esc") << "esc" << korvane::kIdCancel << "";
        QTest::newRow("close box") << "close" << korvane::kIdCancel << "";
    }
    void standardEndings() {
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(QString, name);
        TestDialog dlg(kOkCancelTemplate);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Must follow show(): before the first exchange m_edit is still null, and that exchange
        // would overwrite the text with the empty m_name.
        dlg.m_edit->setText(QStringLiteral("typed"));
        dlg.m_edit->setFocus();
        if (how == "ok") dlg.GetDlgItemAs<QPushButton>(korvane::kIdOk)->click();
        if (how == "cancel") dlg.GetDlgItemAs<QPushButton>(korvane::kIdCancel)->click();
        if (how == "enter") QTest::keyClick(dlg.m_edit, Qt::Key_Return);
        if (how == "esc") QTest::keyClick(dlg.m_edit, Qt::Key_Escape);
        if (how == "close") dlg.close();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), result);
        QCOMPARE(dlg.m_name, name);  // OK reads the controls into the members, Cancel does not
    }

    // Only a button the template marks as default is drawn as default, wherever the focus is.
    // Enter presses the focused push button, else the default one, else means OK. The first
    // cases are shaped like the PDF dialog: a read-only edit and two buttons.
    void defaultFrameOnlyOnTemplateDefault_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("framed");   // 0: no button drawn as default
        QTest::addColumn<int>("result");   // 0: the dialog stays open
        QTest::addColumn<int>("pressed");  // the button Enter pressed, 0: none
        // There is no OK button in this template, yet Enter ends the dialog with kIdOk and presses
        // nothing.
        QTest::newRow("no default, edit focused") << 0 << 11 << 0 << korvane::kIdOk << 0;
        // The focused button takes Enter for itself: 21 is clicked and the dialog stays open.
        QTest::newRow("no default, button focused") << 0 << 21 << 0 << 0 << 21;
        // Pressed is 0 although OK ends the dialog, because the test records clicks of 21, 22 and
        // Cancel but not of OK.
        QTest::newRow("OK default, edit focused")
            << 1 << 11 << int(korvane::kIdOk) << korvane::kIdOk << 0;
        // The focus decides what Enter presses, not which button is framed: Cancel is pressed
        // while OK keeps the default look.
        QTest::newRow("OK default, Cancel focused")
            << 1 << int(korvane::kIdCancel) << int(korvane::kIdOk) << korvane::kIdCancel
            << int(korvane::kIdCancel);
    }
    void defaultFrameOnlyOnTemplateDefault() {
        static constexpr ControlTemplate kBrowseControls[] = {
            {ControlType::edit, 11, "", 8, 8, 100, 14, style::read_only},
            {ControlType::push_button, 21, "浏览...", 112, 8, 37, 14, 0},
            {ControlType::push_button, 22, "检测", 152, 8, 37, 14, 0},
        };
        static constexpr korvane::DialogTemplate kBrowseTemplate{
            902, "Browse", "宋体", 9, 200, 30, 0, kBrowseControls};
        QFETCH(int, which);
        QFETCH(int, focus);
        QFETCH(int, framed);
        QFETCH(int, result);
        QFETCH(int, pressed);
        TestDialog dlg(which == 0 ? kBrowseTemplate : kOkCancelTemplate);
        QList<int> clicked;
        // The list covers both templates; numbers the chosen one does not have are skipped.
        for (int id : {21, 22, int(korvane::kIdCancel)})
            if (auto* b = dlg.GetDlgItemAs<QPushButton>(id))
                connect(b, &QPushButton::clicked, [&clicked, id] { clicked << id; });
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.GetDlgItem(focus)->setFocus();
        QTRY_VERIFY(dlg.GetDlgItem(focus)->hasFocus());
        for (QPushButton* b : dlg.ClientArea()->findChildren<QPushButton*>()) {
            // Controls are named "control_" plus their number, so "control_21" gives 21. With
            // framed at 0, neither 21 nor 22 may be default.
            const int id = b->objectName().mid(QStringLiteral("control_").size()).toInt();
            QVERIFY2(b->isDefault() == (id == framed), qPrintable(b->text()));
        }
        QTest::keyClick(dlg.GetDlgItem(focus), Qt::Key_Return);
        QCOMPARE(dlg.isVisible(), result == 0);
        if (result != 0) QCOMPARE(dlg.result(), result);
        // Comparing whole lists also catches a button clicked twice by a single Enter.
        QCOMPARE(clicked, pressed ? QList<int>{pressed} : QList<int>{});  // once, and no other
    }

    // The one push button of this template, 15, is neither default nor focused, so Enter falls
    // through to OK.
    void enterWithoutButtonsMeansOk() {
        TestDialog dlg(kTemplate);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClick(dlg.GetDlgItem(13), Qt::Key_Return);  // from the tree
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), korvane::kIdOk);
    }

    // A worker may ask a question: the box runs on the GUI thread and the worker gets the answer
    // back.
    void messageBoxFromWorkerRunsOnGuiThread() {
        QThread* gui = QThread::currentThread();
        QThread* ran_on = nullptr;
        QString seen;
        SetMessageBoxHook(
            [&](QWidget*, const QString& text, const QString& caption, unsigned type) {
                ran_on = QThread::currentThread();
                seen = caption + "/" + text + "/" + QString::number(type);
                return kIdYes;
            });
        int answer = 0;
        QThread* worker = QThread::create(
            [&] { answer = ShowMessageBox(nullptr, "问题", "提示", kMbYesNo | kMbDefButton2); });
        worker->start();
        // This wait processes events, which the request needs in order to reach the GUI thread. A
        // plain worker->wait() would block that thread while the worker waits for it, and neither
        // would go on. Once the thread has finished, answer can be read without a race.
        QTRY_VERIFY(worker->isFinished());  // the GUI thread keeps its events going meanwhile
        delete worker;
        QCOMPARE(answer, kIdYes);
        QCOMPARE(ran_on, gui);
        // The type flags must reach the hook unchanged, the default-button bit included.
        QCOMPARE(seen, QStringLiteral("提示/问题/%1").arg(kMbYesNo | kMbDefButton2));

        // The GUI thread's own call is answered directly, without waiting on itself.
        QCOMPARE(ShowMessageBox(nullptr, "x", "y", kMbOk), kIdYes);
    }

    // No hook is installed here, so a real QMessageBox opens.
    void realYesNoBoxDefaultsToNo() {
        QString caption, text;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // ShowMessageBox does not return until the box is closed, so the inspection is queued
        // beforehand and runs in the box's own event loop. The properties are copied out before
        // Enter closes the box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            default_button = box->standardButton(box->defaultButton());
            QTest::keyClick(box, Qt::Key_Return);  // Enter picks the default
        });
        const int answer = ShowMessageBox(nullptr, "确定要退出吗？", "提示",
                                          kMbYesNo | kMbDefButton2 | kMbIconError);
        QCOMPARE(caption, QStringLiteral("提示"));
        QCOMPARE(text, QStringLiteral("确定要退出吗？"));
        QCOMPARE(default_button, QMessageBox::No);
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(answer, kIdNo);
        // Without kMbDefButton2 the default is the first button, hence Yes here and No above.
        QCOMPARE(DefaultAnswer(kMbYesNo), kIdYes);
        QCOMPARE(DefaultAnswer(kMbOk), kIdOk);
    }

    void fileDialogFiltersExtensionAndPath() {
        QTemporaryDir dir;
        FileDialogRequest seen{};
        QString typed = dir.filePath("report");
        // typed is captured by reference, so changing it later changes what the same hook answers.
        SetFileDialogHook([&](const FileDialogRequest& r) -> std::optional<QString> {
            seen = r;
            return typed;
        });
        // The filter text alternates label and pattern, separated by bars and closed by two. Four
        // pairs give four name filters, made from the labels.
        CFileDialog open(true, ".pdf", "", kOfnHideReadOnly | kOfnPathMustExist,
                         "(*.pdf)|*.pdf|(*.doc)|*.doc|(*.exe)|*.exe|(*.*)|*.*||");
        QCOMPARE(open.DoModal(), korvane::kIdOk);
        // The chosen name has no extension, so the default one is added: "report" becomes
        // "report.pdf". That file does not exist, which is fine, since the flag concerns the
        // folder only.
        QCOMPARE(open.GetPathName(), dir.filePath("report.pdf"));
        QCOMPARE(seen.name_filters, QStringList({"(*.pdf)", "(*.doc)", "(*.exe)", "(*.*)"}));
        QVERIFY(seen.open);
        QCOMPARE(seen.flags, kOfnHideReadOnly | kOfnPathMustExist);

        // A folder that does not exist is refused with a notice.
        int notices = 0;
        SetMessageBoxHook(
            [&](QWidget*, const QString&, const QString&, unsigned) { return ++notices, kIdOk; });
        typed = dir.filePath("no-such-folder/x.bin");
        CFileDialog save(false, "", "", kOfnHideReadOnly | kOfnPathMustExist, "(*.*)|*.*||");
        // The parent folder is missing, so the choice counts as cancelled, one notice appears and
        // no path is kept.
        QCOMPARE(save.DoModal(), korvane::kIdCancel);
        QCOMPARE(notices, 1);
        QCOMPARE(save.GetPathName(), QString());

        // An empty optional means the user cancelled the picker.
        SetFileDialogHook([](const FileDialogRequest&) { return std::optional<QString>(); });
        QCOMPARE(save.DoModal(), korvane::kIdCancel);

        // The hook returns the title as the chosen folder, which shows both that the title is
        // passed on and that the answer comes back.
        SetFolderPickerHook(
            [&](QWidget*, const QString& title) { return std::optional<QString>(title); });
        QCOMPARE(BrowseForFolder(nullptr, "选择目标目录：").value_or(""),
                 QStringLiteral("选择目标目录："));
    }

    // The panes share one number, 10001, so they are addressed by position, from 0 to 2. The third
    // never gets a SetPaneInfo() call and still counts.
    void statusBarPanesHaveFixedWidths() {
        TestDialog dlg(kTemplate);
        CStatusBar bar;
        bar.Create(&dlg);
        const unsigned ids[] = {10001, 10001, 10001};
        bar.SetIndicators(ids, 3);
        bar.SetPaneInfo(0, 10001, kSbpsNormal, 120);
        bar.SetPaneInfo(1, 10001, kSbpsNormal, 60);
        bar.SetPaneText(0, " 文本");
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(bar.GetCount(), 3);
        QCOMPARE(bar.Pane(0)->width(), 120);
        QCOMPARE(bar.Pane(1)->width(), 60);
        QCOMPARE(bar.GetPaneText(0), QStringLiteral(" 文本"));
        QCOMPARE(bar.Pane(0)->frameShadow(), QFrame::Sunken);
        // Position 3 is one past the last pane: the call reports failure.
        QVERIFY(!bar.SetPaneText(3, "x"));
        // Along the bottom edge of the client area.
        QCOMPARE(bar.geometry().bottom(), dlg.ClientArea()->rect().bottom());
        bar.setParent(nullptr);
    }

    // The last argument decides which commands are shown. It rejects 3, the sole entry of "Tool",
    // so FindCommand() finds nothing for it while the title remains.
    void menusFromCommandTable() {
        static constexpr korvane::MenuCommand rows[] = {
            {"File", 1, "&Open"}, {"File", 2, "Exit"}, {"Tool", 3, "Hidden"}, {"Help", 4, "About"}};
        QWidget owner;
        QList<unsigned> commands;
        QMenuBar* bar = CreateMenuBar(
            &owner, rows, [&](unsigned c) { commands << c; }, [](unsigned c) { return c != 3; });
        QStringList titles;
        for (QAction* a : bar->actions()) titles << a->text();
        QCOMPARE(titles, QStringList({"File", "Tool", "Help"}));  // an emptied menu stays
        QCOMPARE(FindCommand(bar, 3), nullptr);
        QCOMPARE(FindCommand(bar, 1)->text(), QStringLiteral("&Open"));
        // Triggered in the opposite order to the table, so the expected {4, 1} shows that each
        // action reports its own command number.
        FindCommand(bar, 4)->trigger();
        FindCommand(bar, 1)->trigger();
        QCOMPARE(commands, QList<unsigned>({4, 1}));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_MAIN(TestPlatformDialog)
#include "test_dialog.moc"
