#pragma once
// The go-to field under the hex view: an offset in hex (with or without
// 0x), decimal after "#", or relative with "+" or "-". Enter goes there; a
// refusal is said beside the field; Esc closes the bar.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace korvane {

class CHexGotoBar : public QWidget {
    Q_OBJECT

public:
    explicit CHexGotoBar(QWidget* parent = nullptr);

    void SetNote(const QString& note);
    QString Note() const;
    void FocusField();
    QLineEdit* Field() const { return m_field; }

signals:
    void goRequested(const QString& text);
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_field;
    QLabel* m_note;
};

}  // namespace korvane
