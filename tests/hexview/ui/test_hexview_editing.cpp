// CHexView driven by real key, mouse and context-menu events: typing, the
// key table, selections by keys and mouse, the clipboard commands through
// QClipboard, menu 146 and its greying, the change signals, the refusal
// message, and the vertical bar's own context menu.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "hex_view_setup.h"
#include "hexview/hex_clipboard.h"
#include "hexview/hex_texts.h"
#include "hexview/ui/CHexView.h"
#include "platform/ui/MessageBox.h"

using namespace korvane;

namespace {

std::vector<uint8_t> bytes_of(const CHexView& view) {
    return view.Bytes(0, view.GetLength());
}

QByteArray binary_mime() {
    return QByteArray(kHexBinaryMime);
}

// Runs `pick` on the next pop-up menu once it is shown, then closes it if
// `pick` left it open.
void on_next_popup(std::function<void(QMenu*)> pick) {
    QTimer::singleShot(0, [pick] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        pick(menu);
        if (menu->isVisible()) menu->close();
    });
}

QAction* action_named(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Chooses an entry as the user does, so that exec() returns it.
bool choose(QMenu* menu, const QString& text) {
    QAction* a = action_named(menu, text);
    if (!a) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    return true;
}

void send_move(QWidget* target, QPoint p, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = {}) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), target->mapToGlobal(QPointF(p)), Qt::NoButton,
                     buttons, mods);
    QApplication::sendEvent(target, &move);
}

}  // namespace

class TestHexViewEditing : public QObject {
    Q_OBJECT

    std::unique_ptr<CHexView> m_view;

    CHexView& view_with(int n, int rows = 20) {
        m_view = std::make_unique<CHexView>();
        show_with_rows(*m_view, rows);
        const std::vector<uint8_t> bytes = counting(n);
        m_view->SetData(bytes.data(), n);
        m_view->RenderImage();  // first layout
        m_view->setFocus();
        return *m_view;
    }
    // Viewport points of a byte's high digit and its character, row `r`.
    QPoint high(int byte, int r = 0) const {
        const HexModel& m = m_view->Model();
        return QPoint(m.HexX() + 3 * byte * m.CharWidth() + 1, r * m.LineHeight() + 2);
    }
    QPoint chr(int byte, int r = 0) const {
        const HexModel& m = m_view->Model();
        return QPoint(m.AsciiX() + byte * m.CharWidth() + 1, r * m.LineHeight() + 2);
    }

private slots:
    void init() { QGuiApplication::clipboard()->clear(); }
    void cleanup() { m_view.reset(); }

    void typingHexDigitsAndCharacters() {
        CHexView& view = view_with(64);
        QSignalSpy changed(&view, &CHexView::bytesChanged);
        QTest::keyClicks(&view, "4dD");  // upper-case D is no digit
        QCOMPARE(view.At(0), uint8_t{0x4D});
        QCOMPARE(view.Model().Caret(), 1);
        QCOMPARE(view.Model().CaretMode(), int{kCaretHigh});
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed[0][0].toInt(), 0);
        QCOMPARE(view.GetLength(), 64);

        // Tab to the characters; Enter, Esc and Ctrl+E are typed as bytes there, Ctrl+A
        // selects everything and Ctrl+B asks for a bookmark, and both type nothing.
        QTest::keyClick(&view, Qt::Key_Tab);
        QCOMPARE(view.Model().CaretMode(), int{kCaretChar});
        QTest::keyClicks(&view, "Hi");
        QTest::keyClick(&view, Qt::Key_Return);
        QTest::keyClick(&view, Qt::Key_Escape);
        QTest::keyClick(&view, Qt::Key_E, Qt::ControlModifier);
        QSignalSpy bookmark(&view, &CHexView::bookmarkRequested);
        QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(bookmark.count(), 1);
        QTest::keyClick(&view, Qt::Key_Left);
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view.Model().Selection().lo, 0);
        QCOMPARE(view.Model().Selection().hi, 64);
        QTest::keyClick(&view, Qt::Key_Right);  // clears the selection: back at byte 6
        const std::vector<uint8_t> bytes = bytes_of(view);
        QCOMPARE(std::vector<uint8_t>(bytes.begin() + 1, bytes.begin() + 7),
                 (std::vector<uint8_t>{'H', 'i', 13, 27, 5, 6}));
        // Shift+Tab is Tab (Shift is not looked at): back to the high digit.
        QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(view.Model().CaretMode(), int{kCaretHigh});
        QCOMPARE(view.Model().Caret(), 6);
        // Delete types nothing; it removes the caret's byte.
        QTest::keyClick(&view, Qt::Key_Delete);
        QCOMPARE(view.GetLength(), 63);
        QCOMPARE(view.At(6), uint8_t{7});
    }

    // In the character column a Ctrl key types the code a Windows keyboard
    // gives it; only the code 8 is Backspace. -1: the byte before the caret
    // was removed instead.
    void ctrlKeysTypeTheirCodesInTheCharacterColumn_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("typed");
        QTest::newRow("Ctrl+Enter") << int{Qt::Key_Return} << 10;
        QTest::newRow("Ctrl+[") << int{Qt::Key_BracketLeft} << 27;
        QTest::newRow("Ctrl+Backspace") << int{Qt::Key_Backspace} << 0x7F;
        QTest::newRow("Ctrl+H") << int{Qt::Key_H} << -1;
    }
    void ctrlKeysTypeTheirCodesInTheCharacterColumn() {
        QFETCH(int, key);
        QFETCH(int, typed);
        CHexView& view = view_with(16);
        QTest::keyClick(&view, Qt::Key_Tab);
        QTest::keyClick(&view, Qt::Key_Right);  // byte 1
        QTest::keyClick(&view, static_cast<Qt::Key>(key), Qt::ControlModifier);
        if (typed < 0) {
            QCOMPARE(view.GetLength(), 15);
            QCOMPARE(view.Model().Caret(), 0);
            QCOMPARE(view.At(0), uint8_t{1});
        } else {
            QCOMPARE(view.GetLength(), 16);
            QCOMPARE(view.At(1), static_cast<uint8_t>(typed));
            QCOMPARE(view.Model().Caret(), 2);
        }
    }

    void keysInsideADialogStayWithTheView() {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* view = new CHexView(&dialog);
        layout->addWidget(view);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const std::vector<uint8_t> bytes = counting(32);
        view->SetData(bytes.data(), 32);
        view->RenderImage();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab);
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        QCOMPARE(view->At(0), uint8_t{13});
        QCOMPARE(view->At(1), uint8_t{27});
    }

    void arrowsPagesAndShiftSelections() {
        CHexView& view = view_with(1000);
        QSignalSpy selection(&view, &CHexView::selectionChanged);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(view.Model().SelAnchor(), 0);
        QCOMPARE(view.Model().SelEnd(), 1);  // exactly byte 0
        QVERIFY(selection.count() > 0);
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(view.Model().SelEnd(), 17);
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
        QCOMPARE(view.Model().Caret(), 999);
        QCOMPARE(view.Model().SelEnd(), 1000);  // the last byte included
        QCOMPARE(view.Model().Top(), 688);
        QCOMPARE(view.verticalScrollBar()->value(), 688 / 16);
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(view.Model().Caret(), 0);
        QCOMPARE(view.Model().SelAnchor(), -1);
        QCOMPARE(view.Model().Top(), 0);
        QTest::keyClick(&view, Qt::Key_PageDown);
        QCOMPARE(view.Model().Top(), 320);
        QCOMPARE(view.Model().Caret(), 320);
        QCOMPARE(view.verticalScrollBar()->value(), 20);
        QVERIFY(view.IsCaretShown());
    }

    void insertAndBackspace() {
        CHexView& view = view_with(16);
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Right);  // byte 1, high digit
        QTest::keyClick(&view, Qt::Key_Insert);
        QCOMPARE(view.GetLength(), 17);
        QCOMPARE(view.At(1), uint8_t{0});
        QCOMPARE(view.At(2), uint8_t{1});
        QCOMPARE(view.Model().Caret(), 1);
        QTest::keyClick(&view, Qt::Key_Backspace);
        QCOMPARE(view.GetLength(), 16);
        QCOMPARE(view.At(0), uint8_t{0});
        QCOMPARE(view.At(1), uint8_t{1});
        QCOMPARE(view.Model().Caret(), 0);
    }

    void clicksShiftClicksAndDrags() {
        CHexView& view = view_with(64);
        // A click on the third character.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, chr(2));
        QCOMPARE(view.Model().Caret(), 2);
        QCOMPARE(view.Model().CaretMode(), int{kCaretChar});
        QVERIFY(view.hasFocus());
        // Shift+click on a high digit: from the caret's byte through the clicked one.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, high(5, 1));
        QCOMPARE(view.Model().SelAnchor(), 2);
        QCOMPARE(view.Model().SelEnd(), 22);
        QVERIFY(!view.IsCaretShown());
        // A plain click clears it.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, high(7));
        QCOMPARE(view.Model().SelAnchor(), -1);
        QCOMPARE(view.Model().Caret(), 7);
        QVERIFY(view.IsCaretShown());

        // A drag over hex digits: press, move past the drag distance, release.
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, high(2));
        send_move(view.viewport(), high(9), Qt::LeftButton);
        QVERIFY(view.Model().Dragging());
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, high(9));
        QVERIFY(!view.Model().Dragging());
        QCOMPARE(view.Model().SelAnchor(), 2);
        QCOMPARE(view.Model().SelEnd(), 10);
        QVERIFY(!view.IsCaretShown());

        // A double-click's second press is ignored: the caret stays where the
        // first click put it.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, high(4));
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, high(6));
        QCOMPARE(view.Model().Caret(), 4);
        QCOMPARE(view.Model().SelAnchor(), -1);

        // Beyond the data nothing moves.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, high(3, 10));
        QCOMPARE(view.Model().Caret(), 4);
    }

    void aDragBelowTheAreaScrolls() {
        CHexView& view = view_with(4000, 10);
        QTest::mousePress(view.viewport(), Qt::LeftButton, {}, high(0));
        send_move(view.viewport(), QPoint(high(0).x(), view.viewport()->height() + 20),
                  Qt::LeftButton);
        QCOMPARE(view.Model().Top(), 16);
        QCOMPARE(view.verticalScrollBar()->value(), 1);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, high(0));
        QVERIFY(view.Model().SelEnd() > 160);
    }

    // Twenty whole rows and half a row shown. Typing on the last whole row's last byte moves the
    // caret to the half row: the view scrolls a line so the caret stays in view; a click on the
    // half row picks nothing.
    void typingPastTheLastRowScrollsAndTheHalfRowIsNotPicked() {
        CHexView& view = view_with(1000);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, high(15, 19));
        QCOMPARE(view.Model().Caret(), 319);
        QTest::keyClicks(&view, "ab");
        QCOMPARE(view.At(319), uint8_t{0xAB});
        QCOMPARE(view.Model().Caret(), 320);
        QCOMPARE(view.Model().Top(), 16);
        QCOMPARE(view.verticalScrollBar()->value(), 1);
        QVERIFY(view.IsCaretShown());
        QVERIFY(view.Model().CaretY() + view.Model().LineHeight() <= view.viewport()->height());

        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, high(3, 20));
        QCOMPARE(view.Model().Caret(), 320);  // nothing picked on the half row
        QTest::keyClick(&view, Qt::Key_1);
        QCOMPARE(view.At(16 + 20 * 16 + 3), uint8_t{(16 + 20 * 16 + 3) & 0xFF});
    }

    // Tab takes the highlight to the other column at once, the picture included, so Copy gives
    // what is seen; Shift+End selects through the row's last byte.
    void tabRedrawsTheHighlightAndShiftEndTakesTheLastByte() {
        CHexView& view = view_with(64);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);  // bytes 0 and 1 selected
        const HexModel& m = view.Model();
        const QColor highlight = view.palette().color(QPalette::Highlight);
        const QPoint hex_gap(m.HexX() + 2 * m.CharWidth() + m.CharWidth() / 2, m.LineHeight() / 2);
        const QPoint char_cell(m.AsciiX() + 1, 1);
        QImage shown = view.viewport()->grab().toImage();
        QCOMPARE(shown.pixelColor(hex_gap), highlight);
        QVERIFY(shown.pixelColor(char_cell) != highlight);

        QTest::keyClick(&view, Qt::Key_Tab);
        shown = view.viewport()->grab().toImage();
        QVERIFY(shown.pixelColor(hex_gap) != highlight);
        QCOMPARE(shown.pixelColor(char_cell), highlight);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(".."));  // the characters

        QTest::keyClick(&view, Qt::Key_Down);
        QTest::keyClick(&view, Qt::Key_Home);  // byte 16, in the characters
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(m.Selection().lo, 16);
        QCOMPARE(m.Selection().hi, 32);  // byte 31 included
        QTest::keyClick(&view, Qt::Key_Tab);
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(m.Selection().hi, 32);
    }

    // With the hex column hidden the caret on a hex digit cannot be seen: typing changes
    // nothing; Tab brings it to the characters, which type.
    void typingInAHiddenColumnChangesNothing() {
        CHexView& view = view_with(64);
        view.SetColumns(true, false, true);
        view.RenderImage();
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Right);  // byte 1, where no caret is seen
        QTest::keyClicks(&view, "ab");
        QTest::keyClick(&view, Qt::Key_Backspace);
        QTest::keyClick(&view, Qt::Key_Delete);
        QTest::keyClick(&view, Qt::Key_Insert);
        QCOMPARE(bytes_of(view), counting(64));
        QTest::keyClick(&view, Qt::Key_Home);
        QTest::keyClick(&view, Qt::Key_Tab);
        QTest::keyClicks(&view, "Z");
        QCOMPARE(view.At(0), uint8_t{'Z'});
    }

    // A column shown or hidden moves the others: the caret moves with its byte, so that what
    // is typed lands where the caret is seen, and one in a hidden column is not shown at all.
    void caretFollowsItsByteWhenColumnsChange() {
        CHexView& view = view_with(64);
        for (int i = 0; i < 6; ++i) QTest::keyClick(&view, Qt::Key_Right);  // byte 3, high digit
        const HexModel& m = view.Model();
        view.SetColumns(false, true, true);
        view.RenderImage();
        QCOMPARE(view.CaretRect().topLeft(), QPoint(m.HexX() + 9 * m.CharWidth(), 0));
        QTest::keyClicks(&view, "f");
        QCOMPARE(view.At(3), uint8_t{0xF3});

        view.SetColumns(false, false, true);
        view.RenderImage();
        QVERIFY(!view.IsCaretShown());
        QTest::keyClicks(&view, "a");  // changes nothing, and still shows no caret
        QVERIFY(!view.IsCaretShown());
        view.SetColumns(true, true, true);
        view.RenderImage();
        QVERIFY(view.IsCaretShown());
        QCOMPARE(view.CaretRect().topLeft(), QPoint(m.HexX() + 10 * m.CharWidth(), 0));
    }

    void clipboardCarriesBothFormsAndPastePrefersTheBytes() {
        CHexView& view = view_with(16);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);  // bytes 0 and 1
        QCOMPARE(view.Model().SelEnd(), 2);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime);
        QCOMPARE(mime->data(QString::fromLatin1(binary_mime())), QByteArray("\x00\x01", 2));
        QCOMPARE(mime->text(), QStringLiteral("00 01 "));

        // The exact bytes win over a text form offered beside them.
        auto* both = new QMimeData;
        both->setData(QString::fromLatin1(binary_mime()), QByteArray("\xAA\x00\xBB", 3));
        both->setText(QStringLiteral("ignored"));
        QGuiApplication::clipboard()->setMimeData(both);
        QTest::keyClick(&view, Qt::Key_Right);  // clears the selection; byte 2, high digit
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        std::vector<uint8_t> bytes = bytes_of(view);
        QCOMPARE(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6),
                 (std::vector<uint8_t>{0, 1, 0xAA, 0, 0xBB, 2}));

        // A text paste: its UTF-8 bytes, no zero after them.
        QGuiApplication::clipboard()->setText(QStringLiteral("é!"));
        QTest::keyClick(&view, Qt::Key_Home);
        QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
        bytes = bytes_of(view);
        QCOMPARE(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5),
                 (std::vector<uint8_t>{0xC3, 0xA9, '!', 0, 1}));
        QCOMPARE(view.GetLength(), 16 + 3 + 3);

        // Copy in the character column.
        view.Model().SetCaretMode(kCaretChar);
        view.ResetSelection(0, 4);
        view.Copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("..!."));
    }

    void contextMenuGreyingAndCommands() {
        CHexView& view = view_with(16);
        // A clipboard that holds only a picture offers nothing to paste.
        auto* picture = new QMimeData;
        picture->setData(QStringLiteral("image/png"), QByteArray("\x89PNG", 4));
        QGuiApplication::clipboard()->setMimeData(picture);
        std::unique_ptr<QMenu> menu(view.CreateContextMenu());
        QStringList texts;
        QList<bool> enabled;
        for (QAction* a : menu->actions()) {
            texts << a->text();
            enabled << a->isEnabled();
        }
        // Menu 146, then a separator and the copy as a YARA hex string.
        QCOMPARE(texts, QStringList({"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Clea&r",
                                     "Sel&All", "", "复制为YARA十六进制串"}));
        QCOMPARE(enabled,
                 QList<bool>({false, false, false, false, false, false, true, true, false}));

        view.ResetSelection(3, 3);  // an empty selection still counts
        QGuiApplication::clipboard()->setText(QStringLiteral("x"));
        menu.reset(view.CreateContextMenu());
        enabled.clear();
        for (QAction* a : menu->actions()) enabled << a->isEnabled();
        // An empty selection has no bytes for a YARA string.
        QCOMPARE(enabled, QList<bool>({false, false, true, true, true, true, true, true, false}));

        // Three bytes selected: the YARA item is on and puts them on the clipboard as text.
        view.ResetSelection(4, 1);
        menu.reset(view.CreateContextMenu());
        QAction* yara = menu->findChild<QAction*>(QStringLiteral("command_copy_yara_hex"));
        QVERIFY(yara && yara->isEnabled());
        yara->trigger();
        const std::vector<uint8_t> held = bytes_of(view);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromStdString(yara_hex_string(held.data() + 1, 3)));
        QVERIFY(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("{ ")));

        // A real context-menu event pops the menu up; its command reaches the view.
        view.ResetSelection(-1, -1);
        bool shown = false;
        on_next_popup([&](QMenu* popup) {
            shown = true;
            QCOMPARE(popup->pos(), view.viewport()->mapToGlobal(QPoint(5, 5)));
            QVERIFY(choose(popup, QStringLiteral("Sel&All")));
        });
        QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(-1, -1), QPoint(-1, -1));
        QApplication::sendEvent(&view, &keyboard);
        QVERIFY(shown);
        QCOMPARE(view.Model().SelAnchor(), 0);
        QCOMPARE(view.Model().SelEnd(), 16);

        // Without data the menu still appears; its commands do nothing.
        CHexView empty;
        empty.show();
        shown = false;
        on_next_popup([&](QMenu* popup) {
            shown = true;
            QVERIFY(choose(popup, QStringLiteral("Sel&All")));
        });
        QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(10, 10),
                                empty.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(empty.viewport(), &mouse);
        QVERIFY(shown);
        QCOMPARE(empty.Model().SelAnchor(), -1);
    }

    void refusedEditsSayWhyAndChangeNothing() {
        CHexView& view = view_with(16);
        QStringList said;
        SetMessageBoxHook([&](QWidget*, const QString& text, const QString& caption, unsigned) {
            said << caption + QLatin1Char('|') + text;
            return kIdOk;
        });
        QVERIFY(!view.Model().InsertGap(0, kHexMaxLength - 4));
        QCOMPARE(said, QStringList({QString::fromUtf8(kHexNotice) + QLatin1Char('|') +
                                    QString::fromUtf8(kHexTooLong)}));
        QCOMPARE(bytes_of(view), counting(16));

        // A selection past the YARA copy's limit is said, and the clipboard keeps what it had.
        said.clear();
        CHexView& big = view_with(static_cast<int>(kYaraHexStringMaxBytes) + 1);
        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        big.SelectAll();
        big.CopyAsYaraHex();
        QCOMPARE(said, QStringList({QString::fromUtf8(kHexNotice) + QLatin1Char('|') +
                                    QString::fromUtf8(kHexYaraHexTooLong)}));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
        big.ResetSelection(0, static_cast<int32_t>(kYaraHexStringMaxBytes));  // at the limit
        big.CopyAsYaraHex();
        QCOMPARE(QGuiApplication::clipboard()->text().size(),
                 qsizetype(3 * kYaraHexStringMaxBytes + 3));
        SetMessageBoxHook({});
    }

    // Every entry of the vertical bar's own context menu leaves the bar on the
    // row the view shows. Top and Bottom are requests the view ignores, so the
    // thumb stays; "Scroll here" tracks the thumb to the pointed row.
    void theBarsContextMenuAgreesWithTheRows_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("top_after");  // -1: the row under the pointer
        QTest::newRow("Scroll here") << QStringLiteral("Scroll here") << -1;
        QTest::newRow("Top") << QStringLiteral("Top") << 160;
        QTest::newRow("Bottom") << QStringLiteral("Bottom") << 160;
        QTest::newRow("Page up") << QStringLiteral("Page up") << 0;
        QTest::newRow("Page down") << QStringLiteral("Page down") << 160 + 320;
        QTest::newRow("Scroll up") << QStringLiteral("Scroll up") << 144;
        QTest::newRow("Scroll down") << QStringLiteral("Scroll down") << 176;
    }
    void theBarsContextMenuAgreesWithTheRows() {
        QFETCH(QString, entry);
        QFETCH(int, top_after);
        CHexView& view = view_with(64 * 1024);
        view.Scroll(CHexView::ThumbTrack, 10);
        QScrollBar* bar = view.verticalScrollBar();
        QCOMPARE(bar->value(), 10);
        const QPoint point(bar->width() / 2, bar->height() * 3 / 4);
        bool found = false;
        on_next_popup([&](QMenu* popup) { found = choose(popup, entry); });
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, bar->mapToGlobal(point));
        QApplication::sendEvent(bar, &event);
        QVERIFY2(found, qPrintable(entry));
        const int top = view.Model().Top();
        if (top_after >= 0)
            QCOMPARE(top, top_after);
        else
            QVERIFY(top > 160 * 16);  // three quarters down a bar of 4096 rows
        QCOMPARE(bar->value(), top / 16);
        QCOMPARE(bar->sliderPosition(), top / 16);
        QCOMPARE(view.Model().ScrollRow(), bar->value());
    }

    void settingTheBarsValueIsRoutedToo() {
        CHexView& view = view_with(64 * 1024);
        view.verticalScrollBar()->setValue(300);
        QCOMPARE(view.Model().Top(), 300 * 16);
        view.horizontalScrollBar()->setValue(5);
        QCOMPARE(view.horizontalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(TestHexViewEditing)
#include "test_hexview_editing.moc"
