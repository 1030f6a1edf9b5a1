// The large read-only text view: line index, drawing only what is visible, tab stops, scrolling
// by bar, wheel and keys, selection by mouse and keys, copying, and its place in a dialog.
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "platform/ui/CDialog.h"
#include "platform/ui/DialogFont.h"
#include "platform/ui/LargeTextView.h"

using korvane::LargeTextView;

namespace {

// Drives LargeTextView with real key, mouse, wheel and paint events and reads the outcome back
// from its caret, selection, scroll bars and line index. Positions throughout are byte offsets
// into the text as it was set, so a CR LF counts as two and a Chinese character as three. Tests
// that paint or send input show the view and wait for its window to be exposed first. The last
// test reaches the view through a dialog template, where the text travels by dialog data exchange
// instead of direct calls.
std::string NumberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

// Centre of the character at pos, in viewport coordinates.
QPoint PointOf(const LargeTextView& view, std::size_t pos) {
    // The row is counted from the first visible line, so pos must be on screen. Horizontally the
    // point is one pixel inside the character's left edge, so that a click there resolves to pos
    // and not to the position after it.
    const int row = static_cast<int>(view.lineOf(pos)) - view.firstVisibleLine();
    return QPoint(static_cast<int>(view.xOfPosition(pos)) + 1,
                  row * view.lineHeight() + view.lineHeight() / 2);
}

// The two boxes differ in style by read_only alone, which is what decides whether a LargeTextView
// or an editor is made. The id 1015 and its rectangle are repeated in the dialog test and must
// change together with it.
constexpr korvane::ControlTemplate kListingControls[] = {
    {korvane::ControlType::edit, 1015, "", 9, 20, 200, 100,
     korvane::style::multi_line | korvane::style::read_only},
    {korvane::ControlType::edit, 1016, "", 9, 130, 200, 40, korvane::style::multi_line},
};
constexpr korvane::DialogTemplate kListingTemplate{951, "Listing", "宋体", 9,
                                                   220, 180,       0,      kListingControls};

class ListingDialog : public CDialog {
public:
    ListingDialog() : CDialog(kListingTemplate) {}
    std::string m_text;

protected:
    // One binding serves both directions: InitDialog fills the view from m_text, and
    // UpdateData(true) reads the view back into it.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, 1015, m_text); }
};

}  // namespace

// Each slot builds its own view, so the tests do not depend on their order. A slot ending in _data
// supplies the rows for the slot of the same name.
class TestLargeTextView : public QObject {
    Q_OBJECT
private slots:
    void linesEndAtLfOrCrLf_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        // There is always at least one line, even with no text.
        QTest::newRow("empty") << QByteArray("") << QStringList{""};
        QTest::newRow("no break") << QByteArray("abc") << QStringList{"abc"};
        QTest::newRow("crlf and lf") << QByteArray("a\r\nb\n\nc") << QStringList{"a", "b", "", "c"};
        // A break at the end opens an empty last line, so the line count is the number of LFs plus
        // one.
        QTest::newRow("final break") << QByteArray("a\r\n") << QStringList{"a", ""};
        QTest::newRow("lone cr stays") << QByteArray("a\rb\r\r\n") << QStringList{"a\rb\r", ""};
    }
    void linesEndAtLfOrCrLf() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        LargeTextView view;
        view.setText(text.toStdString());
        QCOMPARE(view.lineCount(), static_cast<std::size_t>(lines.size()));
        for (int i = 0; i < lines.size(); ++i) {
            const std::size_t b = view.lineBegin(i), e = view.lineEnd(i);
            // lineEnd stops before the break, so the half-open range from b to e is the bare line.
            // In "a\r\nb\n\nc" the lines are 0 to 1, 3 to 4, 5 to 5 and 6 to 7.
            QCOMPARE(QString::fromStdString(view.text().substr(b, e - b)), lines[i]);
            // This must hold for empty lines too, including a last one that begins at the very end
            // of the text.
            QCOMPARE(view.lineOf(b), static_cast<std::size_t>(i));
        }
    }

    void setTextMovesTheBytesIn() {
        LargeTextView view;
        std::string text(1 << 20, 'x');
        // Moving a string this long hands over its heap buffer, so the address stays the same. A
        // short string could live inside the string object itself, and its address would change
        // even when moved.
        const char* bytes = text.data();
        view.setText(std::move(text));
        QCOMPARE(view.text().data(), bytes);  // no copy of a large listing
    }

    void drawsOnlyTheVisibleLines() {
        LargeTextView view;
        view.resize(400, 300);
        view.setText(NumberedLines(2'000'000));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // repaint() draws at once, so the painted line count read below belongs to this state of
        // the view.
        view.viewport()->repaint();
        const int page = view.visibleLineCount();
        QVERIFY(page > 5);
        // One line beyond the full page is allowed, for a line cut off by the bottom edge.
        QVERIFY(view.lastPaintedLineCount() <= page + 1);
        QVERIFY(view.lastPaintedLineCount() >= page);
        QCOMPARE(view.lineCount(), std::size_t{2'000'001});
        // The bar's value is the top line, so its maximum leaves exactly one full page below it.
        // The total includes the empty line after the final break.
        QCOMPARE(view.verticalScrollBar()->maximum(), 2'000'001 - page);
        QCOMPARE(view.verticalScrollBar()->pageStep(), page);

        view.verticalScrollBar()->setValue(
            view.verticalScrollBar()->maximum());  // the last line is reachable
        view.viewport()->repaint();
        // At the maximum no further line exists to fill a partial row, so the count is exactly the
        // page.
        QCOMPARE(view.lastPaintedLineCount(), page);
    }

    void tabsStopEveryEightAverageCharacters() {
        LargeTextView view;
        view.setFont(DialogFont("宋体", 9));
        QCOMPARE(view.tabWidth(), 8 * BaseUnitsOf(view.font()).char_width);
        // A listing line: 30 characters before the tab, so the text starts at the fourth stop
        // in a font whose Latin letters share one cell width.
        const std::string line = "00401007:                C3   \tRETPop IP";
        // Three cases: a tab after 30 characters, a tab at the start of a line, and a tab after
        // eight digits, which may fill the first stop exactly.
        view.setText(line + "\r\n\tX\r\n12345678\tY");
        // Subtracting the x of position 0 removes any left margin, so the distances below can be
        // compared with multiples of the tab width.
        const qreal origin = view.xOfPosition(0);
        const qreal before_tab = view.xOfPosition(30) - origin;
        const qreal after_tab = view.xOfPosition(31) - origin;
        QVERIFY(after_tab > before_tab);
        QCOMPARE(std::fmod(after_tab, view.tabWidth()), 0.0);
        QVERIFY(after_tab - before_tab <= view.tabWidth());
        QCOMPARE(view.xOfPosition(view.lineBegin(1) + 1) - origin, qreal(view.tabWidth()));
        // Text that ends exactly on a stop or beyond it moves the tab on to a later stop.
        const qreal y_at = view.xOfPosition(view.lineBegin(2) + 9) - origin;
        // Offset 8 is the tab and 9 is the Y. The tab may never move the text backwards, and the Y
        // must still land on a stop.
        QVERIFY(y_at >= view.xOfPosition(view.lineBegin(2) + 8) - origin);
        QCOMPARE(std::fmod(y_at, view.tabWidth()), 0.0);
    }

    void manyTabsWidenTheHorizontalRange() {
        LargeTextView view;
        view.resize(200, 100);
        view.setText("short\n" + std::string(30, '\t') + "X");
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.viewport()->repaint();
        QScrollBar* bar = view.horizontalScrollBar();
        // The maximum plus the viewport width is the full width that can be reached. The line has
        // only 31 characters but spans 30 stops, so a range based on the character count would be
        // far too short.
        QVERIFY(bar->maximum() + view.viewport()->width() >= 30 * view.tabWidth());
        bar->setValue(bar->maximum());
        QVERIFY(view.xOfPosition(view.text().size() - 1) <
                view.viewport()->width());  // the X can be seen
    }

    void scrollsWithKeysAndWheel() {
        LargeTextView view;
        view.resize(300, 200);
        view.setText(NumberedLines(1000));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
        const int page = view.visibleLineCount();
        QScrollBar* bar = view.verticalScrollBar();

        QTest::keyClick(&view, Qt::Key_PageDown);
        // Paging keeps one line of the previous page in sight.
        QCOMPARE(bar->value(), page - 1);
        QTest::keyClick(&view, Qt::Key_PageUp);
        QCOMPARE(bar->value(), 0);
        for (int i = 0; i < page + 2; ++i)
            QTest::keyClick(&view, Qt::Key_Down);  // the caret pulls the view along
        QCOMPARE(bar->value(), 3);
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(view.caret(), view.text().size());
        QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);

        // An angle delta of -120 is one wheel notch towards the user; the pixel delta is left
        // empty so that only the notch counts.
        QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        QCOMPARE(bar->value(), QApplication::wheelScrollLines());
        bar->setValue(500);
        QCOMPARE(view.firstVisibleLine(), 500);
    }

    void selectsWithMouseAndShiftKeys() {
        LargeTextView view;
        view.resize(300, 200);
        view.setText("alpha beta\r\ngamma\r\ndelta epsilon");
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy changed(&view, &LargeTextView::selectionChanged);

        // Press on "beta", drag to "mma" on the next line.
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(view, 6));
        // The event is built by hand so that it reports the left button as held, which is what
        // makes the move a drag. The move itself names no button.
        QMouseEvent move(QEvent::MouseMove, QPointF(PointOf(view, 14)),
                         view.viewport()->mapToGlobal(QPointF(PointOf(view, 14))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(view, 14));
        // "beta" starts at 6, its break takes 10 and 11, and "gamma" starts at 12, so the range
        // from 6 to 14 ends after "ga".
        QCOMPARE(view.selectedText(), std::string("beta\r\nga"));
        QVERIFY(changed.count() >= 2);

        // Shift+click extends from the same anchor; Shift+keys go on from there.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, PointOf(view, 9));
        QCOMPARE(view.selectedText(), std::string("bet"));
        // The caret leaves column 9, but "gamma" has only five characters, so it stops at that
        // line's end.
        QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);  // the short line ends the column
        QCOMPARE(view.selectedText(), std::string("beta\r\ngamma"));
        QTest::keyClick(&view, Qt::Key_Down,
                        Qt::ShiftModifier);  // and the column comes back after it
        // The wanted column 9 outlives the short line: "delta epsilon" starts at 19, so the caret
        // lands at 28, after "eps".
        QCOMPARE(view.selectedText(), std::string("beta\r\ngamma\r\ndelta eps"));
        QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(view.selectedText(), std::string("beta\r\ngamma"));
        // The caret goes from 17 to 19; it must not stop between CR and LF.
        QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);  // over the line break at once
        QCOMPARE(view.selectedText(), std::string("beta\r\ngamma\r\n"));
        QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_Home, Qt::ShiftModifier);
        // Home puts the caret at 12, the start of "gamma", while the anchor is still at 6.
        QCOMPARE(view.selectedText(), std::string("beta\r\n"));
        QTest::keyClick(&view, Qt::Key_Right);  // a plain movement drops the selection
        QCOMPARE(view.selectedText(), std::string());

        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(view, 21));
        QCOMPARE(view.selectedText(), std::string("delta"));
    }

    void stepsOverWholeCharacters_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("stops");  // positions met by Right from 0
        QTest::newRow("chinese") << QByteArray("第1节") << QList<int>{0, 3, 4, 7};
        // The literals are split because a hex escape takes in every hex digit that follows, and
        // "a" and "b" are hex digits.
        QTest::newRow("four-byte") << QByteArray(
                                          "a\xF0\x9F\x98\x80"
                                          "b")
                                   << QList<int>{0, 1, 5, 6};
        // A lone continuation byte, a three-byte sequence cut short and an invalid byte are each
        // stepped over one byte at a time.
        QTest::newRow("stray bytes") << QByteArray(
                                            "\x80\xE7\xAC"
                                            "a\xFF")
                                     << QList<int>{0, 1, 2, 3, 4, 5};
        // The first three bytes form one character and the four continuation bytes after it stand
        // alone. Going left, the view must not attach them to the character before them.
        QTest::newRow("continuations") << QByteArray(
                                              "\xE7\xAC\xAC\x80\x80\x80\x80"
                                              "b")
                                       << QList<int>{0, 3, 4, 5, 6, 7, 8};
    }
    void stepsOverWholeCharacters() {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, stops);
        LargeTextView view;
        view.resize(300, 100);
        view.setText(text.toStdString());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (int i = 1; i < stops.size(); ++i) {
            QTest::keyClick(&view, Qt::Key_Right);
            QCOMPARE(view.caret(), static_cast<std::size_t>(stops[i]));
        }
        // The caret already stands on the last stop, so the way back begins one before it and must
        // meet the same stops as the way forward.
        for (int i = stops.size() - 2; i >= 0; --i) {
            QTest::keyClick(&view, Qt::Key_Left);
            QCOMPARE(view.caret(), static_cast<std::size_t>(stops[i]));
        }
    }

    void copiesTheSelection() {
        LargeTextView view;
        view.setText("第1节\r\n第10节");
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);  // nothing selected: clipboard kept
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("第1节\r\n第10节"));
        // Selects the second line without a break, so the copy shows that the range is respected.
        view.setSelection(view.lineBegin(1), view.lineEnd(1));
        QTest::keyClick(&view, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("第10节"));
    }

    void takesTheReadOnlyMultiLineBoxOfATemplate() {
        ListingDialog dlg;
        auto* view = dlg.GetDlgItemAs<LargeTextView>(1015);
        QVERIFY(view);
        // The typed lookup gives null for a control of another class.
        QVERIFY(!dlg.GetDlgItemAs<LargeTextView>(1016));  // an editable box stays an editor
        QCOMPARE(view->geometry(), dlg.MapDialogRect(9, 20, 200, 100));
        QCOMPARE(view->font().families(), dlg.font().families());  // the dialog's font
        dlg.m_text = "00401000:                C3   \tRETPop IP\r\n";
        dlg.InitDialog();
        QCOMPARE(view->text(), dlg.m_text);
        view->setText("changed");
        // Passing true moves data from the controls to the members, the opposite of what
        // InitDialog did above.
        dlg.UpdateData(true);
        QCOMPARE(dlg.m_text, std::string("changed"));

        // Enter and Esc pressed in the view still end the dialog.
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        view->setFocus();
        // The key goes to the view, not the dialog, so the view has to let it through for the
        // dialog to close.
        QTest::keyClick(view, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), korvane::kIdCancel);
    }
};

// Supplies main() with a QApplication, which the widgets need before any of them is created.
QTEST_MAIN(TestLargeTextView)
#include "test_large_text_view.moc"
