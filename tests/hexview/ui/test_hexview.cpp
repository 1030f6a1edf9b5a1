// CHexView on the offscreen platform: data round trip, what a paint shows,
// the scroll bars, the caret and the keys the view keeps for itself.
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <vector>

#include "hex_view_setup.h"
#include "hexview/hex_layout.h"
#include "hexview/ui/CHexView.h"

using namespace korvane;

namespace {

// The block an adopted buffer reads from: the one handed over, not a copy.
inline const uint8_t* adopted_block(const korvane::HexBuffer& b) {
    // Stays null when nothing is visited or the visited piece is not backed by a MemorySource, so
    // comparing the result with a real block address then fails.
    const uint8_t* block = nullptr;
    b.Table().ForEach(0, b.Length(), [&](const korvane::Piece& p, int64_t) {
        if (auto* m = dynamic_cast<korvane::MemorySource*>(p.source)) block = m->Bytes();
        return false;
    });
    return block;
}

// make_view installs this as the Highlight role, so a pixel of exactly this colour marks a
// selected cell or the caret on an otherwise white page.
const QColor kHighlight(200, 0, 0);

// QRect's bottom() and right() are the last row and column inside the rectangle, hence <=. An
// empty area has nothing to check and gives true; the area must lie within the image.
bool all_white(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

// White everywhere except under the caret, which stands apart from the rows.
bool white_but_caret(CHexView& view, const QImage& image) {
    // A hidden caret gives a null rectangle, which contains no point, so every pixel must then be
    // white.
    const QRect caret = view.IsCaretShown() ? view.CaretRect() : QRect();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!caret.contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

// Only an exact match counts: a glyph edge blended with its background is passed over, so the
// colour must appear as at least one solid pixel inside the area.
bool contains_colour(const QImage& image, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == colour.rgb()) return true;
    return false;
}

// What the viewport shows after a real paint.
QImage grab_viewport(CHexView& view) {
    // grab() paints synchronously, which is why some tests call this right after SetData and drop
    // the picture. Callers index the image with viewport coordinates, which holds while the device
    // pixel ratio is 1.
    return view.viewport()->grab().toImage();
}

}  // namespace

// Qt Test runs the private slots as test cases, so make_view stays in the plain private section.
// Each case builds its own view, and no state passes from one to the next.
class TestHexView : public QObject {
    Q_OBJECT

private:
    // A shown view whose viewport holds exactly `rows` whole rows.
    std::unique_ptr<CHexView> make_view(int rows) {
        auto view = std::make_unique<CHexView>();
        // Starting from the view's own palette keeps the other roles, among them the white base
        // that the all_white checks count on.
        QPalette pal = view->palette();
        pal.setColor(QPalette::Highlight, kHighlight);
        pal.setColor(QPalette::HighlightedText, Qt::white);
        view->setPalette(pal);
        show_with_rows(*view, rows);
        return view;
    }

private slots:
    void roundTripCopiesAndAdopts() {
        CHexView view;
        QCOMPARE(view.GetLength(), 0);
        std::vector<uint8_t> source = counting(300);
        QVERIFY(view.SetData(source.data(), 300));
        source[0] = 0xAA;  // the view has its own copy
        QCOMPARE(view.GetLength(), 300);
        std::vector<uint8_t> out(400, 0xEE);
        // 400 bytes of room for 300 bytes of data: the result is 300, and out[300] keeps its 0xEE
        // filler because nothing is written past the data. Byte 299 holds 299 & 0xFF = 43.
        QCOMPARE(view.GetData(out.data(), 400), 300);
        QCOMPARE(out[0], uint8_t{0});
        QCOMPARE(out[299], uint8_t{299 & 0xFF});
        QCOMPARE(out[300], uint8_t{0xEE});
        // With room for only 2 bytes the result is still 300: it reports the length of the data,
        // not the number of bytes copied.
        QCOMPARE(view.GetData(out.data(), 2), 300);

        std::unique_ptr<uint8_t[]> block(new uint8_t[4]{1, 2, 3, 4});
        // Taken before the move, which leaves `block` empty; the address is what shows that the
        // buffer was adopted and not copied.
        const uint8_t* raw = block.get();
        QVERIFY(view.SetData(std::move(block), 4));
        QCOMPARE(adopted_block(view.Model().Buffer()), raw);
        QCOMPARE(view.GetLength(), 4);
        QCOMPARE(view.Model().CaretMode(), int{kCaretHigh});
        // A null block with a nonzero length is refused, and the check after it shows that the
        // earlier buffer is still in place.
        QVERIFY(!view.SetData(std::unique_ptr<uint8_t[]>(), 10));
        QCOMPARE(adopted_block(view.Model().Buffer()), raw);
    }

    void fontCellsAreWholeAndEqual() {
        CHexView view;
        const QFont& font = view.ViewFont();
        QCOMPARE(font.pixelSize(), 12);
        QVERIFY(QFontInfo(font).fixedPitch());
        const QFontMetricsF metrics(font);
        const qreal zero = metrics.horizontalAdvance(QStringLiteral("0"));
        // The layout places cells at whole multiples of the character width, so a fractional
        // advance would let the text drift away from the caret and highlight rectangles.
        QCOMPARE(zero, std::round(zero));
        // The printable ASCII range, space to tilde; one wider or narrower character would shift
        // everything after it in the row.
        for (int c = 0x20; c <= 0x7E; ++c)
            QCOMPARE(metrics.horizontalAdvance(QString(1, QLatin1Char(char(c)))), zero);
        // A whole row is exactly as wide as its cells.
        QCOMPARE(metrics.horizontalAdvance(QString(48, QLatin1Char('F'))), 48 * zero);
    }

    void withoutDataPaintsWhiteOnly() {
        auto view = make_view(10);
        const QImage before = grab_viewport(*view);
        QVERIFY(!before.isNull());
        QVERIFY(all_white(before, before.rect()));
        // A scroll, a click and a key are each sent to a view that never got data; none may draw
        // anything, show a caret or enable the bar.
        view->Scroll(CHexView::LineDown, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
        QTest::keyClick(view.get(), Qt::Key_Down);
        QVERIFY(all_white(grab_viewport(*view), before.rect()));
        QVERIFY(!view->IsCaretShown());
        QVERIFY(!view->verticalScrollBar()->isEnabled());
    }

    void reloadWithShorterDataDrawsOnlyTheNewBytes() {
        auto view = make_view(10);
        const std::vector<uint8_t> big = counting(4000);
        view->SetData(big.data(), 4000);
        grab_viewport(*view);
        view->Scroll(CHexView::ThumbTrack, 100);
        // The selection starts at byte 1600, the first byte of row 100 where the view was just
        // scrolled. Both the scroll position and the selection therefore lie far beyond the 5
        // bytes loaded next.
        view->ResetSelection(1600, 1700);
        grab_viewport(*view);

        const uint8_t small[5] = {1, 2, 3, 4, 5};
        QVERIFY(view->SetData(small, 5));
        const QImage image = grab_viewport(*view);
        const HexModel& m = view->Model();
        // Both must be reset by SetData: a top of 1600 or a selection up to 1700 would point
        // outside the new data. An anchor of -1 means no selection.
        QCOMPARE(m.Top(), 0);
        QCOMPARE(m.SelAnchor(), -1);
        QVERIFY(!view->verticalScrollBar()->isEnabled());
        QVERIFY(!all_white(image, QRect(0, 0, image.width(), m.LineHeight())));
        // Five bytes fill part of row 0 only, so everything from the second row down must have
        // lost the old picture.
        QVERIFY(all_white(
            image, QRect(0, m.LineHeight(), image.width(), image.height() - m.LineHeight())));
    }

    void emptyBufferShowsNoRows() {
        auto view = make_view(10);
        // Null with length 0 is a valid empty buffer, unlike the null block of length 10 that
        // roundTripCopiesAndAdopts sees refused.
        QVERIFY(view->SetData(nullptr, 0));
        const QImage image = grab_viewport(*view);
        QVERIFY(white_but_caret(*view, image));
        // RenderImage draws the rows without the caret, so here the whole picture can be required
        // to be white.
        const QImage rows = view->RenderImage();
        QVERIFY(all_white(rows, rows.rect()));
    }

    void setColumnsRepaintsWithTheNewLayout() {
        auto view = make_view(10);
        const std::vector<uint8_t> bytes = counting(64);
        view->SetData(bytes.data(), 64);
        QImage image = grab_viewport(*view);
        const HexModel& m = view->Model();
        const int cw = m.CharWidth();
        const int lh = m.LineHeight();
        // Eight offset digits and one blank cell come before the hex column.
        QCOMPARE(m.HexX(), 9 * cw);
        // 64 bytes at 16 a row make 4 rows, so the band starting at 4 * lh lies below the data.
        const QRect offset_cells(0, 0, 8 * cw, 4 * lh);
        const QRect beyond_rows(0, 4 * lh, view->viewport()->width(), 2 * lh);
        QVERIFY(!all_white(image, offset_cells));
        QVERIFY(all_white(image, beyond_rows));

        // Hex column first: its first cells now hold digits where the offsets
        // were, and the picture changes without any other call. The caret moves
        // with its byte.
        const QRect caret = view->CaretRect();
        view->SetColumns(false, true, true);
        const QImage moved = grab_viewport(*view);
        // Hiding the offsets takes away their 9 cells, so the caret's rectangle moves left by 9 *
        // cw and stays on the same row.
        QCOMPARE(view->CaretRect(), caret.translated(-9 * cw, 0));
        QCOMPARE(view->Model().CaretMode(), int{kCaretHigh});
        QCOMPARE(view->Model().HexX(), 0);
        // 16 bytes of three cells each, two digits and a space, put the characters at cell 48.
        QCOMPARE(view->Model().AsciiX(), 48 * cw);
        QVERIFY(moved != image);

        view->SetColumns(false, false, false);
        image = grab_viewport(*view);
        QVERIFY(white_but_caret(*view, image));
        QCOMPARE(view->horizontalScrollBar()->isEnabled(), false);
    }

    void highlightOnlyInTheCaretsColumn() {
        auto view = make_view(10);
        const std::vector<uint8_t> bytes = counting(64);
        view->SetData(bytes.data(), 64);
        grab_viewport(*view);
        const HexModel& m = view->Model();
        const int cw = m.CharWidth();
        const int lh = m.LineHeight();
        const QRect offsets(0, 0, 8 * cw, 4 * lh);
        const QRect hex(m.HexX(), 0, 48 * cw, 4 * lh);
        const QRect chars(m.AsciiX(), 0, 16 * cw, 4 * lh);

        // Anchor 20 and end 4: the higher bound is exclusive whichever way the selection runs.
        view->ResetSelection(20, 4);         // backwards: bytes 4 ... 19
        QImage image = view->RenderImage();  // the rows, without the caret
        QVERIFY(contains_colour(image, hex, kHighlight));
        QVERIFY(!contains_colour(image, chars, kHighlight));
        QVERIFY(!contains_colour(image, offsets, kHighlight));
        // Exactly the cells of bytes 4..15 in row 0 and 0..3 in row 1, each with
        // its trailing space.
        QCOMPARE(QColor(image.pixel(m.HexX() + 4 * 3 * cw, 1)), kHighlight);
        // Byte 4 starts at cell 4 * 3 = 12, so one pixel to the left is the space after byte 3,
        // which is not selected. The checks below do the same for the end of row 0 and for bytes 3
        // and 4 of row 1.
        QCOMPARE(QColor(image.pixel(m.HexX() + 4 * 3 * cw - 1, 1)), QColor(Qt::white));
        QCOMPARE(QColor(image.pixel(m.HexX() + 48 * cw - 1, 1)), kHighlight);
        QCOMPARE(QColor(image.pixel(m.HexX() + 4 * 3 * cw - 1, lh + 1)), kHighlight);
        QCOMPARE(QColor(image.pixel(m.HexX() + 4 * 3 * cw, lh + 1)), QColor(Qt::white));
        QVERIFY(!contains_colour(image, QRect(m.HexX(), 2 * lh, 48 * cw, 2 * lh), kHighlight));

        // The mode is changed on the model directly, so the view is told to redraw. The selection
        // itself stays as it was; only the column showing it changes.
        view->Model().SetCaretMode(kCaretChar);
        view->Redraw();
        image = view->RenderImage();
        QVERIFY(!contains_colour(image, hex, kHighlight));
        QVERIFY(contains_colour(image, chars, kHighlight));
        QCOMPARE(QColor(image.pixel(m.AsciiX() + 4 * cw, 1)), kHighlight);
        QCOMPARE(QColor(image.pixel(m.AsciiX() + 4 * cw - 1, 1)), QColor(Qt::white));

        view->Model().SetCaretMode(kCaretOffset);
        view->Redraw();
        image = view->RenderImage();
        QVERIFY(!contains_colour(image, image.rect(), kHighlight));

        // Back to the hex column before clearing: in offset mode no highlight is drawn even with a
        // selection, so the last check would prove nothing about the clearing.
        view->Model().SetCaretMode(kCaretHigh);
        view->ResetSelection(-1, -1);
        image = view->RenderImage();
        QVERIFY(!contains_colour(image, image.rect(), kHighlight));
    }

    void verticalBarFollowsTheScrollingRules() {
        auto view = make_view(20);
        const std::vector<uint8_t> bytes = counting(1000);
        view->SetData(bytes.data(), 1000);
        grab_viewport(*view);
        QCOMPARE(view->Model().PageLines(), 20);
        QScrollBar* bar = view->verticalScrollBar();
        QVERIFY(bar->isEnabled());
        QCOMPARE(bar->minimum(), 0);
        // 1000 bytes take 63 rows, the last holding 8 bytes; 63 - 20 = 43.
        QCOMPARE(bar->maximum(), 43);  // rows 0..62 with a page of 20
        QCOMPARE(bar->pageStep(), 20);
        QCOMPARE(bar->value(), 0);

        for (int i = 0; i < 3; ++i) view->Scroll(CHexView::PageDown, 0);
        // Two pages reach 640; the third stops at 1000 - 320 = 680 = 0x2A8. That is not a multiple
        // of 16, so the top can lie in the middle of a row's width, and the bar shows the quotient
        // rounded down, 42.
        QCOMPARE(view->Model().Top(), 0x2A8);
        QCOMPARE(bar->value(), 0x2A8 / 16);

        // The bar's own requests run through the same rules.
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        // One line up takes 16 from 680 and keeps the odd start: 664, which the bar shows as 41.
        QCOMPARE(view->Model().Top(), 0x298);
        QCOMPARE(bar->value(), 0x298 / 16);
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(view->Model().Top(), 0x298 - 320);
        // While the slider counts as held down, a new position is reported as a thumb drag. The
        // drag sets the top to a whole row, 7 * 16 = 112, dropping the uneven start left by the
        // paging.
        bar->setSliderDown(true);
        bar->setSliderPosition(7);  // dragging the thumb
        bar->setSliderDown(false);
        QCOMPARE(view->Model().Top(), 7 * 16);
        QCOMPARE(bar->value(), 7);
        bar->triggerAction(QAbstractSlider::SliderToMaximum);  // ignored
        QCOMPARE(view->Model().Top(), 7 * 16);
        QCOMPARE(bar->value(), 7);

        // The first drawn row follows m_top.
        view->Scroll(CHexView::ThumbTrack, 43);
        // 688 is past the 680 where paging down stopped: the thumb may go to the last row
        // position, where the page is not quite full.
        QCOMPARE(view->Model().Top(), 43 * 16);

        QScrollBar* hbar = view->horizontalScrollBar();
        QVERIFY(hbar->isVisible());
        hbar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // The horizontal bar is visible, but a request to page it leaves its value at 0.
        QCOMPARE(hbar->value(), 0);
    }

    void shortDataDisablesTheBarAndPageDownChangesNothing() {
        auto view = make_view(20);
        const std::vector<uint8_t> bytes = counting(20);
        view->SetData(bytes.data(), 20);
        grab_viewport(*view);
        // The page counts the rows the data needs, 2 for 20 bytes, and not the 20 that would fit.
        QCOMPARE(view->Model().PageLines(), 2);
        QVERIFY(view->Model().ShortPartial());
        QVERIFY(!view->verticalScrollBar()->isEnabled());
        QVERIFY(view->verticalScrollBar()->isVisible());
        view->Scroll(CHexView::PageDown, 0);
        QCOMPARE(view->Model().Top(), 0);
    }

    // A dark theme: the rows in the palette's text colour on its base colour, the selection and
    // the caret in its highlight, the digit under the caret in the highlighted text colour.
    void followsADarkPalette() {
        auto view = std::make_unique<CHexView>();
        QPalette pal = view->palette();
        // Four different colours, none of them white, so that each pixel found tells which palette
        // role painted it.
        const QColor ground(30, 30, 30), ink(230, 230, 230), mark(40, 90, 200), marked(255, 255, 0);
        pal.setColor(QPalette::Base, ground);
        pal.setColor(QPalette::Text, ink);
        pal.setColor(QPalette::Highlight, mark);
        pal.setColor(QPalette::HighlightedText, marked);
        view->setPalette(pal);
        show_with_rows(*view, 4);
        view->activateWindow();
        // A widget gets the keyboard focus only in an active window, and the caret is shown only
        // with the focus.
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setFocus();
        // Each digit is an "8", so there is certain to be a glyph under the caret wherever it
        // stands.
        const std::vector<uint8_t> bytes(64, 0x88);
        view->SetData(bytes.data(), 64);
        const HexModel& m = view->Model();
        QImage image = view->RenderImage();
        QCOMPARE(QColor(image.pixel(image.width() - 1, image.height() - 1)), ground);
        QVERIFY(contains_colour(image, QRect(m.HexX(), 0, 2 * m.CharWidth(), m.LineHeight()), ink));
        QVERIFY(!contains_colour(image, image.rect(), QColor(Qt::white)));

        QImage shown = grab_viewport(*view);
        const QRect caret = view->CaretRect();
        // The cell's corner lies outside the glyph, so it shows the caret's own fill and not the
        // digit's colour.
        QCOMPARE(QColor(shown.pixel(caret.topLeft())), mark);
        QVERIFY(contains_colour(shown, caret, marked));  // the "8" under it

        view->ResetSelection(0, 4);
        image = view->RenderImage();
        QCOMPARE(QColor(image.pixel(m.HexX(), 1)), mark);
        QVERIFY(
            contains_colour(image, QRect(m.HexX(), 0, 12 * m.CharWidth(), m.LineHeight()), marked));
    }

    void caretOnTheHighDigitOfByteZeroAfterTheFirstPaint() {
        auto view = make_view(10);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setFocus();
        QVERIFY(view->hasFocus());
        const std::vector<uint8_t> bytes = counting(1000);
        view->SetData(bytes.data(), 1000);
        grab_viewport(*view);
        const HexModel& m = view->Model();
        QVERIFY(view->IsCaretShown());
        QCOMPARE(view->CaretRect(), QRect(9 * m.CharWidth(), 0, m.CharWidth(), m.LineHeight()));
        // A solid block in the palette's highlight colour.
        QCOMPARE(grab_viewport(*view).pixel(view->CaretRect().topLeft()), kHighlight.rgb());

        // Scrolling moves the caret with the rows; a caret pushed off the page
        // is hidden.
        view->Scroll(CHexView::LineDown, 0);
        // The top goes from 0 to 16 and the caret goes with it, keeping its place on the page.
        QCOMPARE(m.Caret(), 16);
        QVERIFY(view->IsCaretShown());
        // With this flag on, scrolling leaves the caret's byte alone: the top goes on to 32 while
        // the caret stays at 16, now above the first row shown.
        view->Model().SetKeyboardScroll(true);
        view->Scroll(CHexView::LineDown, 0);
        view->Model().SetKeyboardScroll(false);
        QCOMPARE(m.Caret(), 16);
        QVERIFY(!view->IsCaretShown());

        // Losing the focus destroys the caret; regaining it without a selection
        // shows it again at its stored place, with a selection it stays hidden.
        view->PlaceCaret(40);
        QVERIFY(view->IsCaretShown());
        view->clearFocus();
        QVERIFY(!view->IsCaretShown());
        // CaretRect still gives the stored place while the caret is hidden, so this pixel can show
        // that its block was wiped.
        QCOMPARE(grab_viewport(*view).pixel(view->CaretRect().topLeft()), qRgb(255, 255, 255));
        view->setFocus();
        QVERIFY(view->IsCaretShown());
        // The top is 32, so byte 40 is the ninth in row 0 and its high digit is 3 * 8 cells into
        // the hex column.
        QCOMPARE(view->CaretRect().topLeft(), QPoint(m.HexX() + 3 * 8 * m.CharWidth(), 0));
        view->ResetSelection(3, 5);
        view->clearFocus();
        view->setFocus();
        QVERIFY(!view->IsCaretShown());
    }

    void wideCaretAtTheOffsetColumn() {
        auto view = make_view(10);
        const std::vector<uint8_t> bytes = counting(100);
        view->SetData(bytes.data(), 100);
        grab_viewport(*view);
        view->Model().SetCaretMode(kCaretOffset);
        view->PlaceCaret(16);
        const HexModel& m = view->Model();
        // Byte 16 is on row 1, and in offset mode the caret covers all 8 offset digits, not one
        // cell.
        QCOMPARE(view->CaretRect(), QRect(0, m.LineHeight(), 8 * m.CharWidth(), m.LineHeight()));
    }

    void theViewKeepsTabEnterAndEscape() {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* view = new CHexView(&dialog);
        // A second focusable widget gives Tab somewhere to go; without it the focus check in the
        // loop could pass for the wrong reason.
        auto* edit = new QLineEdit(&dialog);
        layout->addWidget(view);
        layout->addWidget(edit);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        view->setFocus();
        // A dialog normally takes Esc as a rejection and emits finished(), so the spy catches a
        // key that slipped through the view.
        QSignalSpy finished(&dialog, &QDialog::finished);
        for (Qt::Key key :
             {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(view, key);
            QVERIFY(view->hasFocus());
            QVERIFY(dialog.isVisible());
        }
        QCOMPARE(finished.count(), 0);
        // Outside the view Esc still ends the dialog.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
        // This also shows that the spy works, so the count of 0 above means something.
        QCOMPARE(finished.count(), 1);
    }

    void theWheelScrollsNothing() {
        auto view = make_view(10);
        const std::vector<uint8_t> bytes = counting(4000);
        view->SetData(bytes.data(), 4000);
        grab_viewport(*view);
        // The bar is tried on its own because a QScrollBar handles wheel events itself, apart from
        // the viewport.
        for (QWidget* target :
             {view->viewport(), static_cast<QWidget*>(view->verticalScrollBar())}) {
            // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
            QWheelEvent wheel(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(target, &wheel);
            QCOMPARE(view->Model().Top(), 0);
            QCOMPARE(view->verticalScrollBar()->value(), 0);
        }
    }

    void resizeDoesNotRecomputeTheLayout() {
        auto view = make_view(20);
        const std::vector<uint8_t> bytes = counting(4000);
        view->SetData(bytes.data(), 4000);
        grab_viewport(*view);
        QCOMPARE(view->Model().PageLines(), 20);
        view->resize(view->width(), view->height() / 2);
        // Lets any pending resize and layout events arrive before the picture is taken.
        QCoreApplication::processEvents();
        const QImage image = grab_viewport(*view);
        // The page keeps the 20 rows computed at the first layout, though only about half of them
        // now fit.
        QCOMPARE(view->Model().PageLines(), 20);
        // ... but only whole rows that fit are drawn.
        const int lh = view->Model().LineHeight();
        // Integer division drops a partly visible row; the strip left below the last whole row
        // must be blank. If the height divides evenly, the strip is empty and the check passes.
        const int rows = view->viewport()->height() / lh;
        QVERIFY(all_white(image, QRect(0, rows * lh, image.width(), image.height() - rows * lh)));
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestHexView)
#include "test_hexview.moc"
