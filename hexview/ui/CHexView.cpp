#include "hexview/ui/CHexView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "hexview/hex_layout.h"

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
    if (!QFontInfo(font).fixedPitch()) font = with_pixel_height(QFont(QStringLiteral("DejaVu Sans Mono")));
  }
  const qreal advance = cell_advance(font);
  const qreal cell = std::max<qreal>(1, std::round(advance));
  if (std::abs(cell - advance) > 1e-4) font.setLetterSpacing(QFont::AbsoluteSpacing, cell - advance);
  return font;
}

// Row texts are ASCII; each run is drawn as one string whose cells are
// exactly m_char_width wide.
void draw_run(QPainter& painter, int x, int baseline, const char* text, int length) {
  if (length > 0) painter.drawText(QPoint(x, baseline), QString::fromLatin1(text, length));
}

}  // namespace

CHexView::CHexView(QWidget* parent) : QAbstractScrollArea(parent), m_font(make_view_font()) {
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
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &CHexView::OnVScrollAction);
  connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
    Scroll(ThumbPosition, verticalScrollBar()->sliderPosition());
  });
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, &CHexView::OnHScrollAction);
  connect(&m_blink_timer, &QTimer::timeout, this, &CHexView::OnBlink);
}

CHexView::~CHexView() = default;

// --- data ------------------------------------------------------------------

bool CHexView::SetData(const uint8_t* source, int32_t n) {
  const bool ok = m_model.SetData(source, n);
  // The selection is cleared only once length and top belong to the new
  // block, so the redraw it causes never reads past the block's end.
  ResetSelection(-1, -1);
  m_place_caret_after_layout = ok;
  if (!ok) UpdateScrollBars();  // no data left: nothing to scroll
  Redraw();
  return ok;
}

bool CHexView::SetData(std::unique_ptr<uint8_t[]> data, int32_t n) {
  return SetData(korvane::FileBuffer::adopt(std::move(data), n > 0 ? static_cast<size_t>(n) : 0), n);
}

bool CHexView::SetData(korvane::FileBuffer data, int32_t n) {
  if (!m_model.AdoptData(std::move(data), n)) return false;
  ResetSelection(-1, -1);
  m_place_caret_after_layout = true;
  Redraw();
  return true;
}

int32_t CHexView::GetData(uint8_t* destination, int32_t n) const { return m_model.GetData(destination, n); }
int32_t CHexView::GetLength() const { return m_model.GetLength(); }
const uint8_t* CHexView::Data() const { return m_model.Data(); }
bool CHexView::HasData() const { return m_model.HasData(); }

// --- columns, selection, caret ---------------------------------------------

void CHexView::SetColumns(bool offset, bool hex, bool ascii) {
  m_model.SetColumns(offset, hex, ascii);
  Redraw();
}

void CHexView::ResetSelection(int32_t anchor, int32_t end) {
  DestroyCaret();
  m_model.StoreSelection(anchor, end);
  Redraw();
  if (m_model.HasData()) CreateCaret(m_model.CaretWideAtStoredPlace(), m_model.m_caret_x, m_model.m_caret_y);
}

void CHexView::PlaceCaret(int32_t p) {
  DestroyCaret();
  if (!m_model.HasData()) return;
  const HexCaretPlacement placed = m_model.PlaceCaret(p, viewport()->width(), viewport()->height());
  m_caret_wide = placed.wide;
  if (placed.visible) CreateCaret(placed.wide, placed.x, placed.y);
}

QRect CHexView::CaretRect() const {
  const int cells = m_caret_wide ? 8 : 1;
  return QRect(m_model.m_caret_x, m_model.m_caret_y, cells * m_model.m_char_width, m_model.m_line_height);
}

void CHexView::CreateCaret(bool wide, int x, int y) {
  m_caret_wide = wide;
  m_model.m_caret_x = x;
  m_model.m_caret_y = y;
  m_caret_shown = true;
  m_blink_on = true;
  const int flash = QApplication::cursorFlashTime();
  if (flash > 0) m_blink_timer.start(flash / 2);
  viewport()->update(CaretRect());
}

void CHexView::DestroyCaret() {
  if (!m_caret_shown) return;
  m_caret_shown = false;
  m_blink_timer.stop();
  viewport()->update(CaretRect());
}

void CHexView::OnBlink() {
  m_blink_on = !m_blink_on;
  viewport()->update(CaretRect());
}

// --- scrolling ---------------------------------------------------------------

void CHexView::Scroll(int request, int position) {
  if (!m_model.HasData()) return;
  if (m_model.Scroll(request, position)) Redraw();
  const int row = vertical_scroll_bar(m_model).position;
  // Inside the bar's own request the slider applies our position when the
  // handler returns; elsewhere set it directly (that triggers no request).
  if (m_in_bar_action)
    verticalScrollBar()->setSliderPosition(row);
  else
    verticalScrollBar()->setValue(row);
  PlaceCaret(m_model.m_caret);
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
  Scroll(request, verticalScrollBar()->sliderPosition());
  m_in_bar_action = false;
}

void CHexView::OnHScrollAction(int) {
  // Horizontal requests are ignored: the bar shows the row width only.
  horizontalScrollBar()->setSliderPosition(0);
}

void CHexView::scrollContentsBy(int, int) {
  // The picture follows m_top alone, never the bars' values.
}

void CHexView::UpdateScrollBars() {
  if (!m_model.HasData()) {
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
      bar->setRange(0, 0);
      bar->setEnabled(false);
    }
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
}

// --- painting ----------------------------------------------------------------

void CHexView::Redraw() {
  m_picture_dirty = true;
  viewport()->update();
}

bool CHexView::LayoutIfDirty() {
  const QFontMetrics metrics(m_font, viewport());
  if (!m_model.Layout(metrics.horizontalAdvance(QStringLiteral("0")), metrics.height(), viewport()->height()))
    return false;
  m_picture_dirty = true;
  UpdateScrollBars();
  if (m_place_caret_after_layout) {
    m_place_caret_after_layout = false;
    PlaceCaret(m_model.m_caret);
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
  image.fill(Qt::white);
  if (!m_model.HasData()) return;
  const QSize size = image.deviceIndependentSize().toSize();
  const int rows = drawn_row_count(m_model, size.height());
  if (rows == 0) return;

  QPainter painter(&image);
  painter.setFont(m_font);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(m_font, &image);
  const int ascent = metrics.ascent();
  const int cw = m_model.m_char_width;
  const int line = m_model.m_bytes_per_line;
  const HexSelection selection = m_model.Selection();
  const int highlight = m_model.HighlightColumn();
  const QPalette& pal = palette();

  // Draws one column's row in three runs: before the selection black on
  // white, the selection in the highlight colours, after it in the window
  // colours. `cell` is the number of cells per byte.
  auto draw_highlighted = [&](int x, int baseline, int top, const char* text, int count, int cell,
                              const HexSpan& span) {
    draw_run(painter, x, baseline, text, span.first * cell);
    const QRect selected(x + span.first * cell * cw, top, (span.last - span.first) * cell * cw,
                         m_model.m_line_height);
    painter.fillRect(selected, pal.color(QPalette::Highlight));
    painter.setPen(pal.color(QPalette::HighlightedText));
    draw_run(painter, selected.x(), baseline, text + span.first * cell, (span.last - span.first) * cell);
    const QRect after(x + span.last * cell * cw, top, (count - span.last) * cell * cw, m_model.m_line_height);
    painter.fillRect(after, pal.color(QPalette::Base));
    painter.setPen(pal.color(QPalette::Text));
    draw_run(painter, after.x(), baseline, text + span.last * cell, (count - span.last) * cell);
    painter.setPen(Qt::black);
  };

  char offset_text[kHexOffsetChars];
  char hex_text[kHexCellsChars];
  char char_text[kHexMaxBytesPerLine];
  const uint8_t* data = m_model.Data();
  for (int r = 0; r < rows; ++r) {
    const HexRow row = drawn_row(m_model, r);
    const uint8_t* bytes = data + row.offset;
    const int baseline = row.y + ascent;
    const HexSpan span = selected_in_row(selection, row);
    if (m_model.m_show_offset) {
      format_offset(static_cast<uint32_t>(row.offset), offset_text);
      draw_run(painter, 0, baseline, offset_text, kHexOffsetChars);
    }
    if (m_model.m_show_hex) {
      const int n = format_hex_cells(bytes, row.count, line, hex_text);
      if (highlight == 2)
        draw_highlighted(m_model.m_hex_x, baseline, row.y, hex_text, row.count, 3, span);
      else
        draw_run(painter, m_model.m_hex_x, baseline, hex_text, n);
    }
    if (m_model.m_show_ascii) {
      const int n = format_char_cells(bytes, row.count, char_text);
      if (highlight == 1)
        draw_highlighted(m_model.m_ascii_x, baseline, row.y, char_text, row.count, 1, span);
      else
        draw_run(painter, m_model.m_ascii_x, baseline, char_text, n);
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
  if (m_caret_shown && m_blink_on && m_model.HasData()) {
    // A solid block that inverts what lies under it, like a system caret.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    painter.fillRect(CaretRect(), Qt::white);
  }
}

// --- input -------------------------------------------------------------------

bool CHexView::event(QEvent* event) {
  // The view takes every key itself: Tab must not move the focus, and
  // Enter and Esc must not reach the dialog's default and cancel buttons.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Escape:
        if (event->type() == QEvent::ShortcutOverride) {
          event->accept();
        } else {
          keyPressEvent(key);
        }
        return true;
      default:
        break;
    }
  }
  return QAbstractScrollArea::event(event);
}

void CHexView::keyPressEvent(QKeyEvent* event) {
  // Caret keys and typing are handled by the editing layer; no key leaves
  // the view.
  event->accept();
}

void CHexView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  event->accept();
}

void CHexView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void CHexView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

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
  if (m_model.HasData() && m_model.m_sel_anchor == -1)
    CreateCaret(m_model.CaretWideAtStoredPlace(), m_model.m_caret_x, m_model.m_caret_y);
  QAbstractScrollArea::focusInEvent(event);
}

void CHexView::focusOutEvent(QFocusEvent* event) {
  DestroyCaret();
  QAbstractScrollArea::focusOutEvent(event);
}

void CHexView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) Redraw();
  QAbstractScrollArea::changeEvent(event);
}
