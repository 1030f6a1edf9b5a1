#include "hexview/ui/CHexView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "hexview/hex_clipboard.h"
#include "hexview/hex_find_texts.h"
#include "hexview/hex_layout.h"
#include "hexview/hex_texts.h"
#include "hexview/table_search.h"
#include "hexview/ui/CHexFindBar.h"
#include "hexview/ui/CHexGotoBar.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Translation.h"

namespace korvane {

namespace {

constexpr int kFontPixelHeight = 12;

QFont with_pixel_height(QFont font) {
    font.setPixelSize(kFontPixelHeight);
    font.setStyleHint(QFont::TypeWriter);
    font.setKerning(false);
    // Whole-pixel advances where the rasteriser offers them.
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// Advance of one character within a run, letter spacing included.
qreal cell_advance(const QFont& font) {
    return QFontMetricsF(font).horizontalAdvance(QString(64, QLatin1Char('0'))) / 64;
}

// "Courier New" where it exists, else a fixed-pitch face. The columns are
// placed by cell arithmetic, so every character must advance exactly one
// whole cell, the width of "0": a fractional advance is rounded by letter
// spacing.
QFont make_view_font() {
    QFont font = with_pixel_height(QFont(QStringLiteral("Courier New")));
    if (!QFontInfo(font).fixedPitch()) {
        font = with_pixel_height(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        if (!QFontInfo(font).fixedPitch())
            font = with_pixel_height(QFont(QStringLiteral("DejaVu Sans Mono")));
    }
    const qreal advance = cell_advance(font);
    const qreal cell = std::max<qreal>(1, std::round(advance));
    if (std::abs(cell - advance) > 1e-4)
        font.setLetterSpacing(QFont::AbsoluteSpacing, cell - advance);
    return font;
}

// The picture's pixels under `area` with the ground turned into the
// highlight and the ink into the highlighted text, shades between them
// (anti-aliased edges) in proportion.
QImage caret_block(const QImage& picture, const QRect& area, const QPalette& pal) {
    const qreal ratio = picture.devicePixelRatio();
    const QRect pixels =
        QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect();
    QImage block = picture.copy(pixels).convertToFormat(QImage::Format_RGB32);
    const QColor ground = pal.color(QPalette::Base), ink = pal.color(QPalette::Text);
    const QColor back = pal.color(QPalette::Highlight), fore = pal.color(QPalette::HighlightedText);
    const int range =
        std::max({std::abs(ink.red() - ground.red()), std::abs(ink.green() - ground.green()),
                  std::abs(ink.blue() - ground.blue()), 1});
    auto channel = [](int from, int to, int weight, int range) {
        return from + (to - from) * weight / range;
    };
    for (int y = 0; y < block.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(block.scanLine(y));
        for (int x = 0; x < block.width(); ++x) {
            const QRgb p = line[x];
            const int weight = std::min(range, std::max({std::abs(qRed(p) - ground.red()),
                                                         std::abs(qGreen(p) - ground.green()),
                                                         std::abs(qBlue(p) - ground.blue())}));
            line[x] = qRgb(channel(back.red(), fore.red(), weight, range),
                           channel(back.green(), fore.green(), weight, range),
                           channel(back.blue(), fore.blue(), weight, range));
        }
    }
    block.setDevicePixelRatio(ratio);
    return block;
}

// Row texts are ASCII; each run is drawn as one string whose cells are
// exactly m_char_width wide.
void draw_run(QPainter& painter, int x, int baseline, const char* text, int length) {
    if (length > 0) painter.drawText(QPoint(x, baseline), QString::fromLatin1(text, length));
}

// A key that runs one of the window's commands (an action with a window-wide shortcut).
bool IsWindowShortcut(const QKeyEvent& key, QWidget* window) {
    const QKeySequence pressed(key.keyCombination());
    for (const QAction* action : window->findChildren<QAction*>())
        if (action->shortcutContext() == Qt::WindowShortcut && action->isEnabled() &&
            action->shortcut() == pressed)
            return true;
    return false;
}

HexKey key_of(int key) {
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return HexKey::tab;  // Qt reports Shift+Tab as Backtab
    case Qt::Key_Left: return HexKey::left;
    case Qt::Key_Right: return HexKey::right;
    case Qt::Key_Up: return HexKey::up;
    case Qt::Key_Down: return HexKey::down;
    case Qt::Key_PageUp: return HexKey::page_up;
    case Qt::Key_PageDown: return HexKey::page_down;
    case Qt::Key_Home: return HexKey::home;
    case Qt::Key_End: return HexKey::end;
    case Qt::Key_Insert: return HexKey::insert;
    case Qt::Key_Delete: return HexKey::del;
    default: return HexKey::other;
    }
}

// The character codes a key press types, as a Windows keyboard produces
// them: Backspace 8 (127 with Ctrl, so Ctrl+Backspace types instead of
// deleting), Enter 13 (10 with Ctrl), Esc 27, Ctrl with a letter its control
// code 1 to 26, Ctrl with @ [ \ ] ^ _ the codes 0 and 27 to 31, other Ctrl
// and Alt combinations nothing, and any other text its UTF-8 bytes. The keys
// of the key table type nothing.
QByteArray typed_codes(const QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    if (key_of(key) != HexKey::other) return {};
    switch (key) {
    case Qt::Key_Backspace: return QByteArray(1, ctrl ? '\x7f' : '\b');
    case Qt::Key_Return:
    case Qt::Key_Enter: return QByteArray(1, ctrl ? '\n' : '\r');
    case Qt::Key_Escape: return QByteArray(1, '\x1b');
    default: break;
    }
    if (ctrl) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QByteArray(1, static_cast<char>(key - Qt::Key_A + 1));
        switch (key) {
        case Qt::Key_At: return QByteArray(1, '\0');
        case Qt::Key_BracketLeft: return QByteArray(1, '\x1b');
        case Qt::Key_Backslash: return QByteArray(1, '\x1c');
        case Qt::Key_BracketRight: return QByteArray(1, '\x1d');
        case Qt::Key_AsciiCircum: return QByteArray(1, '\x1e');
        case Qt::Key_Underscore: return QByteArray(1, '\x1f');
        default: return {};
        }
    }
    if (mods & Qt::AltModifier) return {};
    return event->text().toUtf8();
}

}  // namespace

CHexView::CHexView(QWidget* parent) : QAbstractScrollArea(parent), m_font(make_view_font()) {
    m_model.SetObserver(this);
    m_model.SetClipboard(&m_clipboard);
    setFont(m_font);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The whole viewport is painted from the off-screen picture: no erase.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setEnabled(false);
    horizontalScrollBar()->setEnabled(false);
    verticalScrollBar()->installEventFilter(this);
    horizontalScrollBar()->installEventFilter(this);
    // Every way the bar moves reaches Scroll: its requests (arrows, page
    // clicks, thumb drags, the Top/Bottom/Page/Scroll entries of its menu) as
    // actions, and a direct move of its value ("Scroll here") as thumb
    // tracking to that row. Scroll then sets the bar back to the view's row.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &CHexView::OnVScrollAction);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this, &CHexView::OnVScrollValue);
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this,
            [this] { Scroll(ThumbPosition, verticalScrollBar()->sliderPosition()); });
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &CHexView::OnHScrollAction);
    connect(horizontalScrollBar(), &QAbstractSlider::valueChanged, this, [this](int value) {
        if (value != 0) horizontalScrollBar()->setValue(0);
    });
    connect(&m_blink_timer, &QTimer::timeout, this, &CHexView::OnBlink);

    m_find_bar = new CHexFindBar(this);
    m_goto_bar = new CHexGotoBar(this);
    m_find_bar->hide();
    m_goto_bar->hide();
    connect(m_find_bar, &CHexFindBar::findRequested, this, &CHexView::FindFromBar);
    connect(m_find_bar, &CHexFindBar::closeRequested, this, &CHexView::CloseBars);
    connect(m_goto_bar, &CHexGotoBar::goRequested, this, &CHexView::GoFromBar);
    connect(m_goto_bar, &CHexGotoBar::closeRequested, this, &CHexView::CloseBars);
    connect(&m_search, &HexSearchRunner::finished, this, &CHexView::OnSearchFinished);
    connect(&m_progress_timer, &QTimer::timeout, this, [this] {
        if (!m_search.Running()) {  // stopped by an edit of the bytes: no result will come
            m_progress_timer.stop();
            m_find_bar->SetNote(QString());
            return;
        }
        m_find_bar->SetNote(UiText(kFindSearching) + QStringLiteral(" %1%").arg(static_cast<int>(
                                                         m_search.Progress() * 100)));
    });
    m_model.SetClientSize(viewport()->width(), viewport()->height());
}

CHexView::~CHexView() {
    m_model.SetObserver(nullptr);
    m_model.SetClipboard(nullptr);
}

// --- data ------------------------------------------------------------------

bool CHexView::SetData(const uint8_t* source, int64_t n) {
    const bool ok = m_model.SetData(source, n);
    m_press_pending = false;
    m_place_caret_after_layout = ok;
    if (!ok) UpdateScrollBars();  // no data left: nothing to scroll
    Redraw();
    return ok;
}

bool CHexView::SetData(std::unique_ptr<uint8_t[]> data, int64_t n) {
    return SetData(korvane::FileBuffer::adopt(std::move(data), n > 0 ? static_cast<size_t>(n) : 0),
                   n);
}

bool CHexView::SetData(korvane::FileBuffer data, int64_t n) {
    if (!m_model.AdoptData(std::move(data), n)) return false;
    m_press_pending = false;
    m_place_caret_after_layout = true;
    Redraw();
    return true;
}

bool CHexView::SetSource(std::shared_ptr<FileSource> file) {
    if (!m_model.OpenSource(std::move(file))) return false;
    m_press_pending = false;
    m_place_caret_after_layout = true;
    Redraw();
    return true;
}

int64_t CHexView::GetData(uint8_t* destination, int64_t n) const {
    return m_model.GetData(destination, n);
}
int64_t CHexView::GetLength() const {
    return m_model.GetLength();
}
bool CHexView::HasData() const {
    return m_model.HasData();
}

// --- columns, selection, caret, commands -----------------------------------

void CHexView::SetColumns(bool offset, bool hex, bool ascii) {
    m_model.SetColumns(offset, hex, ascii);
    // The columns moved: a caret left where it was drawn would stand on another byte than the
    // one typing changes.
    m_place_caret_after_layout = true;
}

void CHexView::ResetSelection(int64_t anchor, int64_t end) {
    m_model.ResetSelection(anchor, end);
}

void CHexView::PlaceCaret(int64_t p) {
    if (m_model.HasData()) m_model.PlaceCaret(p);
}

void CHexView::Copy() {
    m_model.Copy();
}
void CHexView::Cut() {
    m_model.Cut();
}
void CHexView::SelectBytes(uint64_t p, uint64_t n) {
    const uint64_t length = static_cast<uint64_t>(GetLength());
    if (p > length || n > length - p) return;
    LayoutIfDirty();  // the rows of a file just loaded are not laid out yet
    m_model.SelectMatch(static_cast<int64_t>(p), static_cast<int64_t>(n));
}
void CHexView::CopyAsYaraHex() {
    const HexSelection sel = m_model.Selection();
    if (!m_model.HasData() || !sel.active || sel.hi <= sel.lo) return;
    if (static_cast<uint64_t>(sel.hi - sel.lo) > kYaraHexStringMaxBytes) {
        OnRefused(kHexYaraHexTooLong);
        return;
    }
    const std::vector<uint8_t> bytes = m_model.Bytes(sel.lo, sel.hi);
    const std::string text = yara_hex_string(bytes.data(), bytes.size());
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), text.size()));
}
void CHexView::Paste() {
    m_model.Paste();
}
void CHexView::Clear() {
    m_model.Clear();
}
void CHexView::SelectAll() {
    m_model.SelectAll();
}
void CHexView::Undo() {
    m_model.Undo();
}
void CHexView::Redo() {
    m_model.Redo();
}

QRect CHexView::CaretRect() const {
    const int cells = m_model.CaretWide() ? m_model.OffsetDigits() : 1;
    return QRect(m_model.CaretX(), m_model.CaretY(), cells * m_model.CharWidth(),
                 m_model.LineHeight());
}

void CHexView::OnBlink() {
    m_blink_on = !m_blink_on;
    viewport()->update(CaretRect());
}

// --- model notices -----------------------------------------------------------

void CHexView::OnBytesChanged(const HexChange& change) {
    if (change.removed != change.inserted) UpdateScrollBars();
    Redraw();
    emit bytesChanged(change.position, change.removed, change.inserted);
}

void CHexView::OnRedraw() {
    Redraw();
}

void CHexView::OnCaretChanged() {
    viewport()->update(m_drawn_caret);
    if (m_model.CaretShown()) {
        m_blink_on = true;
        const int flash = QApplication::cursorFlashTime();
        if (flash > 0) m_blink_timer.start(flash / 2);
        m_drawn_caret = CaretRect();
        viewport()->update(m_drawn_caret);
    } else {
        m_blink_timer.stop();
    }
    emit caretChanged();
}

void CHexView::OnSelectionChanged() {
    emit selectionChanged();
}

void CHexView::OnScrollPosition() {
    const int row = m_model.ScrollRow();
    m_setting_bar = true;
    // Inside the bar's own request the slider applies our position when the
    // handler returns; elsewhere set it directly (that triggers no request).
    if (m_in_bar_action)
        verticalScrollBar()->setSliderPosition(row);
    else
        verticalScrollBar()->setValue(row);
    m_setting_bar = false;
}

void CHexView::OnRefused(const char* message) {
    ShowMessageBox(this, QString::fromUtf8(message), QString::fromUtf8(kHexNotice));
}

void CHexView::OnReadOnlyNote(const char* note) {
    emit editRefused(QString::fromUtf8(note));
}

// --- scrolling ---------------------------------------------------------------

void CHexView::Scroll(int request, int position) {
    m_model.Scroll(request, position);
}

void CHexView::OnVScrollAction(int action) {
    int request = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: request = LineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: request = LineDown; break;
    case QAbstractSlider::SliderPageStepSub: request = PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: request = PageDown; break;
    case QAbstractSlider::SliderMove: request = ThumbTrack; break;
    case QAbstractSlider::SliderToMinimum: request = Top; break;
    case QAbstractSlider::SliderToMaximum: request = Bottom; break;
    default: return;
    }
    m_in_bar_action = true;
    if (m_model.HasData())
        Scroll(request, verticalScrollBar()->sliderPosition());
    else
        verticalScrollBar()->setSliderPosition(0);
    m_in_bar_action = false;
}

void CHexView::OnVScrollValue(int value) {
    if (m_setting_bar || m_in_bar_action) return;
    if (!m_model.HasData()) {
        if (value != 0) verticalScrollBar()->setValue(0);
        return;
    }
    if (value != m_model.ScrollRow()) Scroll(ThumbTrack, value);
}

void CHexView::OnHScrollAction(int) {
    // Horizontal requests are ignored: the bar shows the row width only.
    horizontalScrollBar()->setSliderPosition(0);
}

void CHexView::scrollContentsBy(int, int) {
    // The picture follows m_top alone, never the bars' values.
}

void CHexView::UpdateScrollBars() {
    m_setting_bar = true;
    if (!m_model.HasData()) {
        for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
            bar->setRange(0, 0);
            bar->setEnabled(false);
        }
        m_setting_bar = false;
        return;
    }
    const HexScrollBarSetting v = vertical_scroll_bar(m_model);
    QScrollBar* vbar = verticalScrollBar();
    vbar->setRange(0, v.thumb_max);
    vbar->setPageStep(std::max(v.page, 1));
    vbar->setSingleStep(1);
    vbar->setValue(v.position);
    vbar->setEnabled(v.enabled);

    const HexScrollBarSetting h = horizontal_scroll_bar(m_model);
    QScrollBar* hbar = horizontalScrollBar();
    hbar->setRange(0, h.thumb_max);
    hbar->setPageStep(1);
    hbar->setValue(0);
    hbar->setEnabled(h.enabled);
    m_setting_bar = false;
}

// --- painting ----------------------------------------------------------------

void CHexView::Redraw() {
    m_picture_dirty = true;
    viewport()->update();
}

bool CHexView::LayoutIfDirty() {
    const QFontMetrics metrics(m_font, viewport());
    if (!m_model.Layout(metrics.horizontalAdvance(QStringLiteral("0")), metrics.height(),
                        viewport()->height()))
        return false;
    m_picture_dirty = true;
    UpdateScrollBars();
    if (m_bar_changed_page) {
        m_bar_changed_page = false;
        // A bar that closed gave the rows a longer page. Rows starting past the
        // thumb's last position come back to it, the caret staying on its byte,
        // so that the thumb still stands on the first row shown.
        const int64_t last = last_top_row(m_model);
        if (m_model.Top() / m_model.BytesPerLine() > last) m_model.ScrollToRowKeepingCaret(last);
    }
    if (m_place_caret_after_layout) {
        m_place_caret_after_layout = false;
        PlaceCaret(m_model.Caret());
    }
    return true;
}

QImage CHexView::RenderImage() {
    LayoutIfDirty();
    const qreal ratio = viewport()->devicePixelRatioF();
    QImage image(viewport()->size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    Render(image);
    return image;
}

void CHexView::Render(QImage& image) const {
    // The palette's colours: the ground and text of an edit field, a dark theme's too.
    const QPalette& pal = palette();
    const QColor ground = pal.color(QPalette::Base);
    const QColor ink = pal.color(QPalette::Text);
    image.fill(ground);
    if (!m_model.HasData()) return;
    const QSize size = image.deviceIndependentSize().toSize();
    const int rows = drawn_row_count(m_model, size.height());
    if (rows == 0) return;

    QPainter painter(&image);
    painter.setFont(m_font);
    painter.setPen(ink);
    const QFontMetrics metrics(m_font, &image);
    const int ascent = metrics.ascent();
    const int cw = m_model.CharWidth();
    const int lh = m_model.LineHeight();
    const int line = m_model.BytesPerLine();
    const HexSelection selection = m_model.Selection();
    const int highlight = m_model.HighlightColumn();

    // Draws one column's row in three runs: before the selection in the
    // text colours, the selection in the highlight colours, after it in the
    // text colours again. `cell` is the number of cells per byte.
    auto draw_highlighted = [&](int x, int baseline, int top, const char* text, int count, int cell,
                                const HexSpan& span) {
        draw_run(painter, x, baseline, text, span.first * cell);
        const QRect selected(x + span.first * cell * cw, top, (span.last - span.first) * cell * cw,
                             lh);
        painter.fillRect(selected, pal.color(QPalette::Highlight));
        painter.setPen(pal.color(QPalette::HighlightedText));
        draw_run(painter, selected.x(), baseline, text + span.first * cell,
                 (span.last - span.first) * cell);
        const QRect after(x + span.last * cell * cw, top, (count - span.last) * cell * cw, lh);
        painter.fillRect(after, ground);
        painter.setPen(ink);
        draw_run(painter, after.x(), baseline, text + span.last * cell, (count - span.last) * cell);
    };

    char offset_text[kHexOffsetChars];
    char hex_text[kHexCellsChars];
    char char_text[kHexMaxBytesPerLine];
    const int digits = m_model.OffsetDigits();
    // The shown rows' bytes in one read through the pieces.
    const HexRow first_row = drawn_row(m_model, 0);
    const HexRow last_row = drawn_row(m_model, rows - 1);
    const std::vector<uint8_t> shown =
        m_model.Bytes(first_row.offset, last_row.offset + last_row.count);
    for (int r = 0; r < rows; ++r) {
        const HexRow row = drawn_row(m_model, r);
        const uint8_t* bytes = shown.data() + (row.offset - first_row.offset);
        const int baseline = row.y + ascent;
        const HexSpan span = selected_in_row(selection, row);
        if (m_model.ShowOffset()) {
            const int n = format_offset(static_cast<uint64_t>(row.offset), offset_text, digits);
            draw_run(painter, 0, baseline, offset_text, n);
        }
        if (m_model.ShowHex()) {
            const int n = format_hex_cells(bytes, row.count, line, hex_text);
            if (highlight == 2)
                draw_highlighted(m_model.HexX(), baseline, row.y, hex_text, row.count, 3, span);
            else
                draw_run(painter, m_model.HexX(), baseline, hex_text, n);
        }
        if (m_model.ShowAscii()) {
            const int n = format_char_cells(bytes, row.count, char_text);
            if (highlight == 1)
                draw_highlighted(m_model.AsciiX(), baseline, row.y, char_text, row.count, 1, span);
            else
                draw_run(painter, m_model.AsciiX(), baseline, char_text, n);
        }
    }
}

void CHexView::paintEvent(QPaintEvent*) {
    QWidget* port = viewport();
    LayoutIfDirty();
    const qreal ratio = port->devicePixelRatioF();
    const QSize pixels = port->size() * ratio;
    if (m_picture.size() != pixels || m_picture.devicePixelRatio() != ratio) {
        m_picture = QImage(pixels, QImage::Format_RGB32);
        m_picture.setDevicePixelRatio(ratio);
        m_picture_dirty = true;
    }
    if (m_picture_dirty) {
        Render(m_picture);
        m_picture_dirty = false;
    }
    QPainter painter(port);
    painter.drawImage(0, 0, m_picture);  // one block transfer
    if (m_model.CaretShown() && m_blink_on && m_model.HasData()) {
        // A solid block one row high in the highlight colours, what lies under
        // it redrawn in the highlighted text colour: eight cells in the offset
        // column, one elsewhere.
        m_drawn_caret = CaretRect();
        painter.drawImage(m_drawn_caret.topLeft(),
                          caret_block(m_picture, m_drawn_caret, palette()));
    }
}

void CHexView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    LayoutBars(false);
    // The layout is not recomputed on a resize; only the caret's visibility
    // test follows the new client area.
    m_model.SetClientSize(viewport()->width(), viewport()->height());
}

// --- input -------------------------------------------------------------------

bool CHexView::event(QEvent* event) {
    // The view takes every key itself: Tab must not move the focus, Enter and
    // Esc must not reach the dialog's default and cancel buttons, and Ctrl
    // combinations are the view's, not a window shortcut's. Alt combinations
    // stay with the menu bar.
    // Only the keys of the window's own commands (F1, Ctrl+O) pass.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::AltModifier) && !IsWindowShortcut(*key, window())) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: keyPressEvent(key); return true;
        default: break;
        }
    }
    return QAbstractScrollArea::event(event);
}

void CHexView::keyPressEvent(QKeyEvent* event) {
    // No key leaves the view.
    event->accept();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Ctrl+F and Ctrl+G open the bars everywhere in the view, the character
    // column included (where they would otherwise type 06 and 07). With Shift
    // they are other keys and type as before.
    if (ctrl && !alt && !shift && (event->key() == Qt::Key_F || event->key() == Qt::Key_G)) {
        if (event->key() == Qt::Key_F)
            OpenFindBar();
        else
            OpenGotoBar();
        return;
    }
    // Ctrl+B names the selection as a bookmark (the window keeps bookmarks, not the view); in
    // the character column it would otherwise type 02.
    if (ctrl && !alt && !shift && event->key() == Qt::Key_B) {
        emit bookmarkRequested();
        return;
    }
    // A key a bar's field did not use stays in the view without editing it.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this && isAncestorOf(focus)) return;
    // A key press is the key's own handling, then the characters it types.
    OnKeyDown(event);
    for (const char code : typed_codes(event)) OnChar(static_cast<uint8_t>(code), ctrl);
}

void CHexView::OnKeyDown(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers();
    m_model.OnKeyDown(key_of(event->key()), mods & Qt::ShiftModifier, mods & Qt::ControlModifier);
}

void CHexView::OnChar(int ch, bool ctrl) {
    m_model.OnChar(ch, ctrl);
}

void CHexView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    event->accept();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->modifiers(), event->position().toPoint());
}

void CHexView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    OnMouseMove(event->buttons(), event->position().toPoint());
}

void CHexView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) OnLButtonUp();
}

// Drag detection: a press becomes a drag once the pointer moves the
// platform's drag distance with the button held, and a plain click when the
// button comes up first.
void CHexView::OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point) {
    m_press_pending = m_model.OnLButtonDown(point.x(), point.y(), modifiers & Qt::ShiftModifier);
    m_press_pos = point;
}

void CHexView::OnMouseMove(Qt::MouseButtons buttons, const QPoint& point) {
    const bool left = buttons & Qt::LeftButton;
    if (m_press_pending) {
        if (!left) return;
        if ((point - m_press_pos).manhattanLength() < QApplication::startDragDistance()) return;
        m_press_pending = false;
        m_model.OnDragStart();
    }
    m_model.OnMouseMove(point.x(), point.y(), left);
}

void CHexView::OnLButtonUp() {
    if (m_press_pending) {
        m_press_pending = false;
        m_model.OnPlainClick();
    }
    m_model.OnLButtonUp();
}

void CHexView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double-click's second press is ignored.
    event->accept();
}

QMenu* CHexView::CreateContextMenu() {
    auto* menu = new QMenu(this);
    const std::vector<bool> enabled = m_model.ContextMenuEnabled(m_clipboard.Offers());
    size_t i = 0;
    for (const MenuCommand& item : kHexContextMenu) {
        QAction* action = menu->addAction(UiText(item.text));
        action->setObjectName(QStringLiteral("command_%1").arg(item.command));
        action->setEnabled(enabled[i++]);
        const unsigned command = item.command;
        connect(action, &QAction::triggered, this, [this, command] { m_model.OnCommand(command); });
    }
    menu->addSeparator();
    QAction* yara = menu->addAction(UiText(kHexCopyYaraHexText));
    yara->setObjectName(QStringLiteral("command_copy_yara_hex"));
    const HexSelection sel = m_model.Selection();
    yara->setEnabled(m_model.HasData() && sel.active && sel.hi > sel.lo);
    connect(yara, &QAction::triggered, this, &CHexView::CopyAsYaraHex);
    return menu;
}

void CHexView::OnContextMenu(const QPoint& global) {
    std::unique_ptr<QMenu> menu(CreateContextMenu());
    menu->exec(global);
}

void CHexView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // From the keyboard's menu key: at the client area's top-left corner plus 5, 5.
    const QPoint global = event->reason() == QContextMenuEvent::Keyboard
                              ? viewport()->mapToGlobal(QPoint(5, 5))
                              : event->globalPos();
    OnContextMenu(global);
}

// --- find and go-to bars ------------------------------------------------------

void CHexView::LayoutBars(bool bar_changed) {
    QWidget* bar = m_find_bar && m_find_bar->isVisible()   ? static_cast<QWidget*>(m_find_bar)
                   : m_goto_bar && m_goto_bar->isVisible() ? static_cast<QWidget*>(m_goto_bar)
                                                           : nullptr;
    const int height = bar ? bar->sizeHint().height() : 0;
    const bool strip = m_side_strip && !m_side_strip->isHidden();
    const int strip_width = strip ? m_side_strip->sizeHint().width() : 0;
    setViewportMargins(0, 0, strip_width, height);
    const QRect port = viewport()->geometry();
    if (bar) bar->setGeometry(port.left(), port.bottom() + 1, port.width(), height);
    if (strip) m_side_strip->setGeometry(port.right() + 1, port.top(), strip_width, port.height());
    m_model.SetClientSize(viewport()->width(), viewport()->height());
    // A bar opening or closing changes the page for good, unlike a resize.
    if (bar_changed) {
        m_model.InvalidateLayout();
        m_bar_changed_page = true;
    }
}

void CHexView::SetSideStrip(QWidget* strip) {
    m_side_strip = strip;
    if (strip) strip->setParent(this);
    ShowSideStrip(strip && !strip->isHidden());
}

void CHexView::ShowSideStrip(bool show) {
    if (!m_side_strip) return;
    m_side_strip->setVisible(show);
    LayoutBars(true);
    Redraw();
}

void CHexView::OpenFindBar() {
    m_goto_bar->hide();
    const bool changed = !m_find_bar->isVisible();
    m_find_bar->show();
    LayoutBars(changed);
    m_find_bar->FocusField();
}

void CHexView::OpenGotoBar() {
    m_search.Cancel();
    m_progress_timer.stop();
    m_find_bar->hide();
    m_goto_bar->SetNote(QString());
    const bool changed = !m_goto_bar->isVisible();
    m_goto_bar->show();
    LayoutBars(changed);
    m_goto_bar->FocusField();
}

void CHexView::CloseBars() {
    m_search.Cancel();
    m_progress_timer.stop();
    const bool changed = m_find_bar->isVisible() || m_goto_bar->isVisible();
    m_find_bar->hide();
    m_goto_bar->hide();
    LayoutBars(changed);
    setFocus(Qt::OtherFocusReason);
}

void CHexView::FindFromBar(bool forward) {
    LayoutIfDirty();  // the page the match is shown on
    SearchPattern pattern;
    if (!m_find_bar->Pattern(pattern)) return;
    m_count_note.clear();
    const int64_t size = m_model.GetLength();
    // Counting is cheap for a small buffer: a few milliseconds.
    constexpr int64_t kCountUpTo = int64_t{16} << 20;
    constexpr size_t kCountLimit = 10000;
    if (m_model.HasData() && size <= kCountUpTo) {
        const size_t n = count_in_table(m_model.Buffer().Table(), pattern, kCountLimit);
        m_count_note = UiText(n >= kCountLimit ? kFindCountMoreBefore : kFindCountBefore) +
                       QString::number(n) + UiText(kFindCountAfter);
    }
    const int64_t at = forward ? m_model.NextSearchStart() : m_model.Caret();
    m_last_forward = forward;
    m_search.Start(std::move(pattern), forward, at);
    if (m_search.Running()) {
        m_find_bar->SetNote(UiText(kFindSearching));
        m_progress_timer.start(100);
    }
}

void CHexView::OnSearchFinished(qint64 offset, qint64 length, bool wrapped) {
    m_progress_timer.stop();
    if (offset == kNoMatch) {
        m_find_bar->SetNote(UiText(kFindNotFound));
        return;
    }
    m_model.SelectMatch(offset, length);
    // Wrapping is said in the bar, never in a message box.
    QString note = m_count_note;
    if (wrapped)
        note = UiText(m_last_forward ? kFindWrappedToStart : kFindWrappedToEnd) +
               (note.isEmpty() ? QString() : QStringLiteral("  ") + note);
    m_find_bar->SetNote(note);
}

void CHexView::GoFromBar(const QString& text) {
    LayoutIfDirty();
    const QByteArray utf8 = text.toUtf8();
    const GotoTarget target =
        parse_goto(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                   m_model.Caret(), m_model.GetLength());
    if (target.error != GotoError::none) {
        m_goto_bar->SetNote(UiText(goto_error_text(target.error)));
        return;
    }
    m_model.GoTo(target.offset);
    CloseBars();
}

void CHexView::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls nothing in this window.
    event->ignore();
}

bool CHexView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel &&
        (watched == verticalScrollBar() || watched == horizontalScrollBar())) {
        event->ignore();
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void CHexView::focusInEvent(QFocusEvent* event) {
    m_model.OnSetFocus();
    QAbstractScrollArea::focusInEvent(event);
}

void CHexView::focusOutEvent(QFocusEvent* event) {
    m_model.OnKillFocus();
    QAbstractScrollArea::focusOutEvent(event);
}

void CHexView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) Redraw();
    QAbstractScrollArea::changeEvent(event);
}

}  // namespace korvane
