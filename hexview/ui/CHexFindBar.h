#pragma once
// The find bar under the hex view: a field, hex bytes or text, "match case"
// for text, previous and next, and a note. Enter and F3 ask for the next
// match, Shift+Enter and Shift+F3 for the previous one, Esc closes the bar.

#include <QWidget>

#include "hexview/byte_search.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvane {

class CHexFindBar : public QWidget {
    Q_OBJECT

public:
    explicit CHexFindBar(QWidget* parent = nullptr);

    // The pattern the bar holds; false (with the reason in the note) when the
    // hex input is malformed or the field is empty.
    bool Pattern(SearchPattern& pattern);
    void SetNote(const QString& note);
    QString Note() const;
    void FocusField();

    QLineEdit* Field() const { return m_field; }
    QComboBox* Kind() const { return m_kind; }  // 0 hex bytes, 1 text
    QCheckBox* MatchCase() const { return m_match_case; }
    QPushButton* Previous() const { return m_previous; }
    QPushButton* Next() const { return m_next; }

signals:
    void findRequested(bool forward);
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Enter, F3 and Esc wherever the focus is in the bar; true when handled.
    bool HandleKey(QKeyEvent* event);

    QLineEdit* m_field;
    QComboBox* m_kind;
    QCheckBox* m_match_case;
    QPushButton* m_previous;
    QPushButton* m_next;
    QLabel* m_note;
};

}  // namespace korvane
