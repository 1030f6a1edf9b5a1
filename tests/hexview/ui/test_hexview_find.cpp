// The find and go-to bars of CHexView driven by real keys: opening them
// from every column, finding next and previous with Enter, Shift+Enter and
// F3, the wrap note, text with and without case, malformed input, a search
// off the GUI thread and its cancelling, and the go-to forms and refusals.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <cstring>
#include <memory>
#include <vector>

#include "hexview/hex_find_texts.h"
#include "hexview/ui/CHexFindBar.h"
#include "hexview/ui/CHexGotoBar.h"
#include "hexview/ui/CHexView.h"

using namespace korvane;

class TestHexViewFind : public QObject {
    Q_OBJECT

    std::unique_ptr<CHexView> m_view;

    // A shown, active view holding `bytes`, 20 rows a page.
    CHexView& view_with(const std::vector<uint8_t>& bytes) {
        m_view = std::make_unique<CHexView>();
        m_view->resize(720, 330);
        m_view->show();
        m_view->activateWindow();
        if (!QTest::qWaitForWindowActive(m_view.get())) qWarning("view not active");
        m_view->SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
        m_view->RenderImage();
        m_view->setFocus();
        return *m_view;
    }
    static std::vector<uint8_t> with_marks(size_t n, std::initializer_list<size_t> at,
                                           const char* mark) {
        std::vector<uint8_t> bytes(n, 0x2E);
        for (size_t a : at) std::memcpy(bytes.data() + a, mark, std::strlen(mark));
        return bytes;
    }
    QString note() const { return m_view->FindBar()->Note(); }

private slots:
    void cleanup() { m_view.reset(); }

    void ctrlFOpensTheBarInsteadOfTyping() {
        CHexView& view = view_with(with_marks(4096, {100, 3000}, "MZ\x90"));
        QTest::keyClick(&view, Qt::Key_Tab);  // the character column, where Ctrl+F would type 06
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(view.FindBar()->isVisible());
        QVERIFY(view.FindBar()->Field()->hasFocus());
        QCOMPARE(view.At(0), uint8_t{0x2E});
        // The bar sits under the rows, which keep the rest of the area.
        QVERIFY(view.FindBar()->geometry().top() >= view.viewport()->geometry().bottom());
        // Other Ctrl codes still type in the character column, Shift+Ctrl+F and
        // Shift+Ctrl+G included (Ctrl+A selects all).
        QTest::keyClick(view.FindBar()->Field(), Qt::Key_Escape);
        QTest::keyClick(&view, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(view.At(0), uint8_t{5});
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!view.FindBar()->isVisible() && !view.GotoBar()->isVisible());
        QCOMPARE(view.At(1), uint8_t{6});
        QCOMPARE(view.At(2), uint8_t{7});
    }

    void enterAndF3FindNextAndPreviousWithAWrapNote() {
        CHexView& view = view_with(with_marks(4096, {100, 3000}, "MZ\x90"));
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        CHexFindBar* bar = view.FindBar();
        QTest::keyClicks(bar->Field(), "4D 5A ??");
        QTest::keyClick(bar->Field(), Qt::Key_Return);
        QCOMPARE(view.Model().SelAnchor(), 100);
        QCOMPARE(view.Model().SelEnd(), 103);
        QCOMPARE(view.Model().Caret(), 100);
        QCOMPARE(view.Model().CaretMode(), int{kCaretHigh});
        QCOMPARE(note(), QString::fromUtf8("共 2 处"));
        QTest::keyClick(bar->Field(), Qt::Key_F3);
        QCOMPARE(view.Model().SelAnchor(), 3000);
        // Shown: the match's row lies on the page.
        QVERIFY(view.Model().Top() <= 3000 &&
                3000 < view.Model().Top() + view.Model().PageLines() * 16);
        QCOMPARE(view.verticalScrollBar()->value(), view.Model().Top() / 16);
        // Past the last match the search wraps to the first, saying so in the bar.
        QTest::keyClick(bar->Field(), Qt::Key_Return);
        QCOMPARE(view.Model().SelAnchor(), 100);
        QVERIFY(note().startsWith(QString::fromUtf8(kFindWrappedToStart)));
        // Shift+Enter and Shift+F3 go back, wrapping at the start.
        QTest::keyClick(bar->Field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(view.Model().SelAnchor(), 3000);
        QVERIFY(note().startsWith(QString::fromUtf8(kFindWrappedToEnd)));
        QTest::keyClick(bar->Field(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(view.Model().SelAnchor(), 100);
        // The buttons do the same.
        bar->Next()->click();
        QCOMPARE(view.Model().SelAnchor(), 3000);
        // Esc closes the bar and gives the focus back; nothing was edited.
        QTest::keyClick(bar->Field(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QVERIFY(view.hasFocus());
        QCOMPARE(view.GetLength(), 4096);
        QCOMPARE(view.At(100), uint8_t{'M'});
    }

    // At the width the main window gives the view, the longest note (a wrap
    // and a count) shows whole and the field keeps room for a pattern.
    void theBarFitsTheMainWindowsView() {
        m_view = std::make_unique<CHexView>();
        m_view->resize(531, 650);
        m_view->show();
        const std::vector<uint8_t> bytes = with_marks(4096, {100}, "MZ");
        m_view->SetData(bytes.data(), 4096);
        m_view->RenderImage();
        m_view->setFocus();
        CHexView& view = *m_view;
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        CHexFindBar* bar = view.FindBar();
        QTest::keyClicks(bar->Field(), "4D 5A");
        QTest::keyClick(bar->Field(), Qt::Key_Return);
        QTest::keyClick(bar->Field(), Qt::Key_Return);
        QVERIFY(note().startsWith(QString::fromUtf8(kFindWrappedToStart)));
        QApplication::processEvents();
        const QLabel* shown = nullptr;
        for (const QLabel* label : bar->findChildren<QLabel*>())
            if (label->text() == note()) shown = label;
        QVERIFY(shown);
        QVERIFY2(shown->width() >= shown->sizeHint().width(),
                 qPrintable(QString::number(shown->width())));
        QCOMPARE(bar->height(), bar->sizeHint().height());
        QVERIFY(bar->geometry().bottom() <
                view.horizontalScrollBar()->mapTo(&view, QPoint(0, 0)).y());
        const int pattern_width =
            bar->Field()->fontMetrics().horizontalAdvance(QStringLiteral("4D 5A ?? 00 FF"));
        QVERIFY2(bar->Field()->width() >= pattern_width,
                 qPrintable(QString::number(bar->Field()->width())));
    }

    void textCaseAndMalformedInput() {
        CHexView& view = view_with(with_marks(256, {10}, "Hello"));
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        CHexFindBar* bar = view.FindBar();
        QTest::keyClicks(bar->Field(), "4D 5");
        QTest::keyClick(bar->Field(), Qt::Key_Return);
        QCOMPARE(note(), QString::fromUtf8(pattern_error_text(PatternError::odd_digit)));
        QCOMPARE(view.Model().SelAnchor(), -1);

        bar->Kind()->setCurrentIndex(1);
        QVERIFY(bar->MatchCase()->isEnabled());
        bar->Field()->clear();
        QTest::keyClicks(bar->Field(), "hello");
        QTest::keyClick(bar->Field(), Qt::Key_Return);
        QCOMPARE(view.Model().SelAnchor(), 10);
        QCOMPARE(view.Model().SelEnd(), 15);
        bar->MatchCase()->setChecked(true);
        view.ResetSelection(-1, -1);
        QTest::keyClick(bar->Field(), Qt::Key_Return);
        QCOMPARE(note(), QString::fromUtf8(kFindNotFound));
    }

    void aLargeBufferIsSearchedOffTheGuiThread() {
        const size_t n = HexSearchRunner::kThreadFrom + (size_t{1} << 20);
        std::vector<uint8_t> bytes(n, 0);
        std::memcpy(bytes.data() + n - 4, "\xDE\xAD\xBE\xEF", 4);
        CHexView& view = view_with(bytes);
        QSignalSpy finished(&view.Search(), &HexSearchRunner::finished);
        QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(view.FindBar()->Field(), "DE AD BE EF");
        QTest::keyClick(view.FindBar()->Field(), Qt::Key_Return);
        QVERIFY(view.Search().Running() || finished.count() == 1);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(view.Model().SelAnchor(), static_cast<int32_t>(n - 4));
        QVERIFY(!view.Search().Running());

        // Esc cancels a search: its result, even one already on its way, is dropped.
        view.ResetSelection(-1, -1);
        view.Model().SetCaret(0);
        QTest::keyClick(view.FindBar()->Field(), Qt::Key_Return);
        QTest::keyClick(view.FindBar()->Field(), Qt::Key_Escape);
        QVERIFY(!view.Search().Running());
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(view.Model().SelAnchor(), -1);

        // An edit while a search runs stops the search before the bytes change.
        view.OpenFindBar();
        QTest::keyClick(view.FindBar()->Field(), Qt::Key_Return);
        view.Model().InsertGap(0, 3);
        QVERIFY(!view.Search().Running());
        QCOMPARE(view.GetLength(), static_cast<int32_t>(n + 3));
        // ... and the bar stops saying it is searching.
        QTRY_VERIFY(!note().startsWith(QString::fromUtf8(kFindSearching)));
    }

    // A match shown on the last rows while a bar takes part of the area: when
    // the bar closes the page grows, and the bar's thumb must still stand on
    // the row the view shows first.
    void closingABarKeepsTheScrollBarOnTheRows() {
        for (bool by_find : {true, false}) {
            CHexView& view = view_with(with_marks(1000, {996}, "MZ"));
            QTest::keyClick(&view, by_find ? Qt::Key_F : Qt::Key_G, Qt::ControlModifier);
            QLineEdit* field = by_find ? view.FindBar()->Field() : view.GotoBar()->Field();
            QTest::keyClicks(field, by_find ? "4D 5A" : "3E4");
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(view.Model().Caret(), 996);
            if (by_find) QTest::keyClick(field, Qt::Key_Escape);
            view.RenderImage();
            QVERIFY(!view.FindBar()->isVisible() && !view.GotoBar()->isVisible());
            const int32_t top = view.Model().Top();
            QVERIFY(top <= 996 && 996 < top + view.Model().PageLines() * 16);
            QCOMPARE(view.verticalScrollBar()->value(), top / 16);
            QCOMPARE(view.Model().ScrollRow(), top / 16);
            QCOMPARE(view.Model().Caret(), 996);
        }
    }

    void gotoFormsAndRefusals() {
        CHexView& view = view_with(std::vector<uint8_t>(0x4000, 0));
        QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier);
        CHexGotoBar* bar = view.GotoBar();
        QVERIFY(bar->isVisible());
        QVERIFY(bar->Field()->hasFocus());
        QTest::keyClicks(bar->Field(), "0x1F0");
        QTest::keyClick(bar->Field(), Qt::Key_Return);
        QCOMPARE(view.Model().Caret(), 0x1F0);
        QVERIFY(!bar->isVisible());
        QVERIFY(view.hasFocus());

        struct Case {
            const char* text;
            int32_t caret;  // -1: refused, the caret stays
            GotoError error;
        };
        const Case cases[] = {
            {"#100", 100, GotoError::none},    {"+10", 116, GotoError::none},
            {"-#16", 100, GotoError::none},    {"3FF0", 0x3FF0, GotoError::none},
            {"4000", -1, GotoError::past_end}, {"-99999", -1, GotoError::before_start},
            {"zz", -1, GotoError::bad_number}, {"", -1, GotoError::empty},
        };
        for (const Case& c : cases) {
            const int32_t before = view.Model().Caret();
            QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier);
            bar->Field()->clear();
            QTest::keyClicks(bar->Field(), c.text);
            QTest::keyClick(bar->Field(), Qt::Key_Return);
            if (c.caret >= 0) {
                QCOMPARE(view.Model().Caret(), c.caret);
                QVERIFY(!bar->isVisible());
                const int32_t top = view.Model().Top();
                QVERIFY2(top <= c.caret && c.caret < top + view.Model().PageLines() * 16, c.text);
            } else {
                QCOMPARE(view.Model().Caret(), before);
                QVERIFY(bar->isVisible());  // refused in the field's own line
                QCOMPARE(bar->Note(), QString::fromUtf8(goto_error_text(c.error)));
                QTest::keyClick(bar->Field(), Qt::Key_Escape);
                QVERIFY(!bar->isVisible());
            }
        }
    }
};

QTEST_MAIN(TestHexViewFind)
#include "test_hexview_find.moc"
