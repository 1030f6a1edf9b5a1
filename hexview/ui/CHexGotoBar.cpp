/*
 * A one-line bar that passes the typed text on unparsed through goRequested, or asks to be closed.
 * Making sense of the text is up to the receiver, which can answer through SetNote. The field's
 * event filter handles Enter and Esc.
 */
#include "hexview/ui/CHexGotoBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "hexview/hex_find_texts.h"
#include "platform/ui/Translation.h"

namespace korvane {

CHexGotoBar::CHexGotoBar(QWidget* parent)
    : QWidget(parent), m_field(new QLineEdit(this)), m_note(new QLabel(this)) {
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(new QLabel(UiText(kGotoLabel), this));
    m_field->setMaxLength(40);
    layout->addWidget(m_field);
    layout->addWidget(m_note, 1);
    m_field->installEventFilter(this);
    // textEdited fires for the user's typing but not for setText, so a message about the former
    // input goes away once that input is edited.
    connect(m_field, &QLineEdit::textEdited, this, [this] { m_note->clear(); });
}

void CHexGotoBar::SetNote(const QString& note) {
    m_note->setText(note);
}
QString CHexGotoBar::Note() const {
    return m_note->text();
}

void CHexGotoBar::FocusField() {
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

bool CHexGotoBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool ours = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
        // The key comes twice: accepting the override keeps shortcuts from taking it, and the
        // KeyPress that follows does the work. Emitting here too would send the request twice.
        if (ours && event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (ours) {
            if (key == Qt::Key_Escape)
                emit closeRequested();
            else
                emit goRequested(m_field->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvane
