/*
 * Turns the field into a search pattern and reports the user's wishes as signals; the searching
 * itself is left to whoever receives findRequested. Buttons and keys end in the same two signals,
 * with the keys going through HandleKey. The receiver calls Pattern to get the bytes to look for,
 * and the note line shows why that failed or any text given to SetNote. The event filter sits on
 * the field, the kind box and the check box, so the keys work from each of them.
 */
#include "hexview/ui/CHexFindBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "hexview/hex_find_texts.h"
#include "platform/ui/Translation.h"

namespace korvane {

CHexFindBar::CHexFindBar(QWidget* parent)
    : QWidget(parent),
      m_field(new QLineEdit(this)),
      m_kind(new QComboBox(this)),
      m_match_case(new QCheckBox(UiText(kFindMatchCase), this)),
      m_previous(new QPushButton(UiText(kFindPrevious), this)),
      m_next(new QPushButton(UiText(kFindNext), this)),
      m_note(new QLabel(this)) {
    setAutoFillBackground(true);
    // The note has a line of its own: beside the controls, the main window's
    // narrow view left it clipped and squeezed the field to a few pixels.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* layout = new QHBoxLayout;
    rows->addLayout(layout);
    layout->addWidget(new QLabel(UiText(kFindLabel), this));
    // Room for a short hex pattern in the current font, so the layout cannot squeeze the field
    // below that.
    m_field->setMinimumWidth(
        m_field->fontMetrics().horizontalAdvance(QStringLiteral("4D 5A ?? 00 FF")));
    layout->addWidget(m_field, 1);
    m_kind->addItem(UiText(kFindKindHex));
    m_kind->addItem(UiText(kFindKindText));
    layout->addWidget(m_kind);
    layout->addWidget(m_match_case);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    rows->addWidget(m_note);
    // As high as a note (its glyphs may come from a taller fallback font) while
    // empty too, so the bar keeps the height it was laid out with.
    m_note->setText(UiText(kFindWrappedToStart));
    m_note->setMinimumHeight(m_note->sizeHint().height());
    m_note->clear();
    m_match_case->setEnabled(false);  // hex bytes have no case
    for (QPushButton* b : {m_previous, m_next}) {
        b->setAutoDefault(false);
        // Clicking a button leaves the focus in the field, so typing and Enter go on working
        // there.
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_kind, &QComboBox::currentIndexChanged, this,
            [this](int kind) { m_match_case->setEnabled(kind == 1); });
    connect(m_previous, &QPushButton::clicked, this, [this] { emit findRequested(false); });
    connect(m_next, &QPushButton::clicked, this, [this] { emit findRequested(true); });
    for (QWidget* w : {static_cast<QWidget*>(m_field), static_cast<QWidget*>(m_kind),
                       static_cast<QWidget*>(m_match_case)})
        w->installEventFilter(this);
}

// On failure `pattern` is left as it was and the reason stands in the note; on success the note is
// not touched.
bool CHexFindBar::Pattern(SearchPattern& pattern) {
    const QByteArray text = m_field->text().toUtf8();
    // The view borrows the bytes of `text`, which therefore has to outlive the parsing below.
    const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
    if (m_kind->currentIndex() == 1) {
        // Only text input is tested for emptiness here; hex input gets its errors from the parser.
        if (text.isEmpty()) {
            SetNote(UiText(pattern_error_text(PatternError::empty)));
            return false;
        }
        pattern = text_pattern(view, m_match_case->isChecked());
        return true;
    }
    ParsedPattern parsed = parse_hex_pattern(view);
    if (parsed.error != PatternError::none) {
        SetNote(UiText(pattern_error_text(parsed.error)));
        return false;
    }
    pattern = std::move(parsed.pattern);
    return true;
}

void CHexFindBar::SetNote(const QString& note) {
    m_note->setText(note);
}
QString CHexFindBar::Note() const {
    return m_note->text();
}

void CHexFindBar::FocusField() {
    m_field->setFocus(Qt::ShortcutFocusReason);
    // With the old pattern selected, typing replaces it at once.
    m_field->selectAll();
}

bool CHexFindBar::HandleKey(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    // Shift turns the direction round: F3 emits findRequested(true), Shift+F3
    // findRequested(false).
    case Qt::Key_F3: emit findRequested(!shift); return true;
    case Qt::Key_Escape: emit closeRequested(); return true;
    default: return false;
    }
}

bool CHexFindBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event))) return true;
    // Qt asks with ShortcutOverride before it tries shortcuts. Accepting makes the key arrive as
    // an ordinary KeyPress, handled above; otherwise a window shortcut on F3 or Esc could take it
    // first.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_F3 || key == Qt::Key_Return ||
            key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CHexFindBar::keyPressEvent(QKeyEvent* event) {
    // Covers keys that reach the bar itself rather than a filtered child; the rest go on to the
    // base class.
    if (!HandleKey(event)) QWidget::keyPressEvent(event);
}

}  // namespace korvane
