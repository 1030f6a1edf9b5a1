// The main window: what it shows, the View toggles, the exit question, Enter/Esc and the wheel.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include "app/ui/CMainDialog.h"
#include "main_dialog_driver.h"
#include "message_recorder.h"
#include "platform/ui/MenuBar.h"
#include "res/main_resources.h"

using namespace korvane;

namespace {

QStringList MenuTitles(QMenuBar* bar) {
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text();
    return titles;
}

// The items of one menu as "command text", in menu order.
QStringList Items(QMenuBar* bar, const QString& title) {
    QStringList items;
    for (QAction* a : bar->actions())
        if (a->text() == title)
            for (QAction* item : a->menu()->actions())
                items << QStringLiteral("%1 %2").arg(item->data().toUInt()).arg(item->text());
    return items;
}

QByteArray Bytes(int n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i) b[i] = static_cast<char>(i * 7);
    return b;
}

void Fill(CMainDialog& dlg, const QByteArray& bytes) {
    dlg.HexView().SetData(reinterpret_cast<const uint8_t*>(bytes.constData()),
                          static_cast<int32_t>(bytes.size()));
}

}  // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void showsMenusHeadingsTreeAndPanes() {
        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Korvane"));
        QVERIFY(!dlg.windowIcon().isNull());

        QMenuBar* bar = dlg.GetMenu();
        QVERIFY(bar);
        QCOMPARE(MenuTitles(bar), QStringList({"File", "Edit", "View", "Tool", "Help"}));
        QCOMPARE(Items(bar, "File"), QStringList({"32771 &Open File", "32789 &Save",
                                                  "32790 Save as...", "32772 Exit"}));
        QCOMPARE(Items(bar, "Edit"),
                 QStringList({"32794 Undo", "32795 Redo", "32781 Copy", "32782 Paste", "32786 Cut",
                              "32787 Clear", "32788 Select All", "32792 复制为YARA十六进制串",
                              "32801 添加书签", "32810 &Find...", "32811 &Go to..."}));
        QCOMPARE(Items(bar, "View"),
                 QStringList({"32783 Offset", "32784 Hex", "32785 Ascii", "32796 数据检查器",
                              "32797 字符串", "32798 熵图", "32799 字节统计", "32800 书签"}));
        // Only the tools whose dialogs are built have items.
        QCOMPARE(Items(bar, "Tool"), QStringList({"32774 Ostrel", "32775 Dislet", "32776 DeCode",
                                                  "32791 Korvane", "32793 YARA"}));
        QCOMPARE(Items(bar, "Help"), QStringList({"32812 使用说明", "32773 关于"}));

        const struct {
            int id;
            const char* text;
        } headings[] = {{kIdcHeadingOffset, "offset"},
                        {kIdcHeadingHex, "0   1  2   3  4   5   6  7  8   9  A   B  C  D   E   F "},
                        {kIdcHeadingAscii, "Ascii"}};
        for (const auto& h : headings) {
            auto* label = dlg.GetDlgItemAs<QLabel>(h.id);
            QVERIFY(label);
            QCOMPARE(label->text(), QString::fromUtf8(h.text));
            QVERIFY(!label->isEnabled());
            QVERIFY(!label->isVisible());  // the view's header draws them over their columns
        }
        QVERIFY(dlg.HexHeader() && dlg.HexHeader()->isVisible());
        QVERIFY(dlg.HexHeader()->Labels().isEmpty());  // no bytes, no columns to stand over
        Fill(dlg, Bytes(16));
        QStringList shown;
        for (const CHexHeader::Label& l : dlg.HexHeader()->Labels()) shown << l.text;
        QCOMPARE(shown, QStringList({"offset", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                     "A", "B", "C", "D", "E", "F", "Ascii"}));

        QCOMPARE(dlg.GetDlgItem(kIdcHexView), static_cast<QWidget*>(&dlg.HexView()));
        QCOMPARE(dlg.HexView().geometry(), dlg.MapDialogRect(157, 15, 352, 324));
        QCOMPARE(dlg.Tree(), dlg.GetDlgItem(kIdcTree));
        QCOMPARE(dlg.Tree()->topLevelItemCount(), 1);
        QCOMPARE(dlg.Root()->text(0), QStringLiteral("我的电脑"));
        QVERIFY(dlg.Root()->isExpanded());
        QVERIFY(!dlg.Root()->icon(0).isNull());

        CStatusBar& status = dlg.StatusBar();
        QCOMPARE(status.GetCount(), 4);
        QCOMPARE(status.Pane(0)->width(), 220);
        QCOMPARE(status.Pane(1)->width(), 450);
        QCOMPARE(status.Pane(2)->width(), 90);
        QVERIFY(status.Pane(3)->width() < 90);
        QCOMPARE(status.GetPaneText(0), QStringLiteral(" PDF文件分析辅助工具 Korvane V1.0"));
        QCOMPARE(status.GetPaneText(1), QStringLiteral(" 版本日期: 2010-10-12"));
        QVERIFY(!status.GetPaneText(2).isEmpty());
        QCOMPARE(status.GetPaneText(3), QString());
        QVERIFY(status.isVisible());
    }

    void viewTogglesSetTheColumns() {
        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        Fill(dlg, Bytes(64));
        const HexModel& m = dlg.HexView().Model();
        auto columns = [&] { return QList<bool>({m.ShowOffset(), m.ShowHex(), m.ShowAscii()}); };
        QCOMPARE(columns(), QList<bool>({true, true, true}));

        FindCommand(dlg.GetMenu(), kCmdViewOffset)->trigger();
        QCOMPARE(columns(), QList<bool>({false, true, true}));
        QCOMPARE(m.HexX(), 0);  // redrawn at once with the new layout
        FindCommand(dlg.GetMenu(), kCmdViewAscii)->trigger();
        QCOMPARE(columns(), QList<bool>({false, true, false}));
        FindCommand(dlg.GetMenu(), kCmdViewHex)->trigger();
        QCOMPARE(columns(), QList<bool>({false, false, false}));
        FindCommand(dlg.GetMenu(), kCmdViewOffset)->trigger();
        QCOMPARE(columns(), QList<bool>({true, false, false}));
        QCOMPARE(m.AsciiX(), 9 * m.CharWidth());  // the character column beside the offsets
        // The headings follow the columns shown: here the offsets and the characters beside them.
        FindCommand(dlg.GetMenu(), kCmdViewAscii)->trigger();
        const QVector<CHexHeader::Label> labels = dlg.HexHeader()->Labels();
        QCOMPARE(labels.size(), 2);
        QCOMPARE(labels[1].text, QStringLiteral("Ascii"));
        QCOMPARE(labels[1].x - labels[0].x, m.AsciiX());
    }

    void exitQuestion_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<int>("answer");
        QTest::newRow("Exit, No") << true << kIdNo;
        QTest::newRow("Exit, Yes") << true << kIdYes;
        QTest::newRow("close box, No") << false << kIdNo;
        QTest::newRow("close box, Yes") << false << kIdYes;
    }
    void exitQuestion() {
        QFETCH(bool, fromMenu);
        QFETCH(int, answer);
        MessageRecorder boxes;
        boxes.answer = answer;
        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        Fill(dlg, Bytes(100));
        dlg.SetPath("/tmp/some-file");
        dlg.HexView().ResetSelection(3, 9);

        if (fromMenu)
            FindCommand(dlg.GetMenu(), kCmdExit)->trigger();
        else
            dlg.close();

        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].text, QStringLiteral("确定要退出吗？"));
        QCOMPARE(boxes.boxes[0].caption, QStringLiteral("提示"));
        QCOMPARE(boxes.boxes[0].type, kMbYesNo | kMbDefButton2);
        QCOMPARE(dlg.isVisible(), answer == kIdNo);
        if (answer == kIdNo) {  // everything as it was
            QCOMPARE(ViewBytes(dlg), Bytes(100));
            QCOMPARE(dlg.HexView().Model().SelAnchor(), 3);
            QCOMPARE(dlg.HexView().Model().SelEnd(), 9);
            QCOMPARE(dlg.Path(), std::string("/tmp/some-file"));
            QCOMPARE(dlg.Tree()->topLevelItemCount(), 1);
        }
    }

    // Outside the hex view Esc asks the exit question as the close box does, and Enter ends
    // nothing; inside it both are the view's own keys.
    void enterAndEscOutsideTheHexView_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("stays");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(kIdYes) << 0 << true;
        QTest::newRow("Esc, No") << int(Qt::Key_Escape) << int(kIdNo) << 1 << true;
        QTest::newRow("Esc, Yes") << int(Qt::Key_Escape) << int(kIdYes) << 1 << false;
    }
    void enterAndEscOutsideTheHexView() {
        QFETCH(int, key);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(bool, stays);
        MessageRecorder boxes;
        boxes.answer = answer;
        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        Fill(dlg, Bytes(100));

        dlg.HexView().setFocus();
        QTest::keyClick(&dlg.HexView(), Qt::Key(key));
        QVERIFY(dlg.isVisible());  // the hex view keeps its keys
        QVERIFY(boxes.boxes.isEmpty());

        dlg.Tree()->setFocus();
        QTest::keyClick(dlg.Tree(), Qt::Key(key));
        QCOMPARE(boxes.boxes.size(), questions);
        if (questions) QCOMPARE(boxes.last(), QStringLiteral("确定要退出吗？"));
        QCOMPARE(dlg.isVisible(), stays);
        if (stays) QCOMPARE(ViewBytes(dlg), Bytes(100));
    }

    void aboutBoxFromHelpMenu() {
        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QString title;
        QStringList texts;
        bool icon_drawn = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            title = modal->windowTitle();
            for (QLabel* l : modal->findChildren<QLabel*>()) {
                texts << l->text();
                icon_drawn = icon_drawn || !l->pixmap().isNull();  // icon 128
            }
            QTest::keyClick(modal, Qt::Key_Return);  // the default button, "确定"
        });
        FindCommand(dlg.GetMenu(), kCmdAbout)->trigger();
        QCOMPARE(title, QStringLiteral("关于 Korvane"));
        QVERIFY(texts.contains(QStringLiteral("Korvane V1.0 版")));
        QVERIFY(icon_drawn);
        QVERIFY(texts.contains(QStringLiteral("有任何意见或建议，请联系:  ") +
                               QString::fromUtf8(kContactAddress)));
        QVERIFY(dlg.isVisible());
    }

    // Each tool opens modally, with no parent, and leaves the window as it was.
    void toolRunsModallyAndChangesNothing_data() {
        QTest::addColumn<unsigned>("command");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::newRow("PE inspector") << kCmdToolPe << "Ostrel"
                                      << "PE分析工具";
        QTest::newRow("PDF scanner") << kCmdToolPdfScan << "Korvane"
                                     << "PDF分析工具";
        QTest::newRow("shellcode tool") << kCmdToolShellcode << "Dislet"
                                        << "ShellCode辅助工具";
        QTest::newRow("decoder") << kCmdToolDecode << "DeCode"
                                 << "加密解密工具";
        QTest::newRow("YARA scan") << kCmdToolYara << "YARA"
                                   << "YARA规则扫描";
    }
    void toolRunsModallyAndChangesNothing() {
        QFETCH(unsigned, command);
        QFETCH(QString, item);
        QFETCH(QString, caption);
        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        Fill(dlg, Bytes(100));
        QAction* tool = FindCommand(dlg.GetMenu(), command);
        QVERIFY(tool);
        QCOMPARE(tool->text(), item);
        QString title;
        QWidget* parent = &dlg;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            title = modal->windowTitle();
            parent = modal->parentWidget();
            modal->close();
        });
        tool->trigger();
        QCOMPARE(title, caption);
        QCOMPARE(parent, nullptr);
        QVERIFY(dlg.isVisible());
        QCOMPARE(ViewBytes(dlg), Bytes(100));
        QCOMPARE(dlg.Tree()->topLevelItemCount(), 1);
    }

    void mouseWheelIsDiscarded() {
        CMainDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        Fill(dlg, Bytes(64 * 1024));
        QCoreApplication::processEvents();
        // Enough rows in the tree that a wheel turn over it would scroll it.
        for (int i = 0; i < 300; ++i)
            new QTreeWidgetItem(dlg.Root(), QStringList(QString::number(i)));
        QCoreApplication::processEvents();
        QScrollBar* bar = dlg.HexView().verticalScrollBar();
        QScrollBar* tree_bar = dlg.Tree()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QVERIFY(tree_bar->maximum() > 0);
        for (QWidget* target : {dlg.HexView().viewport(), static_cast<QWidget*>(bar),
                                static_cast<QWidget*>(&dlg.HexView()), dlg.Tree()->viewport(),
                                static_cast<QWidget*>(tree_bar)}) {
            const QPointF at(10, 10);
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(target, &wheel);
        }
        QCOMPARE(bar->value(), 0);
        QCOMPARE(dlg.HexView().Model().Top(), 0);
        QCOMPARE(tree_bar->value(), 0);
    }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
