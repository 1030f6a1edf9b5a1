// The hex view's column headings, drawn with the view's own font at the view's own cell
// positions: "offset" over the offsets, each byte's column number centred over its two digits,
// "Ascii" over the characters. They follow the View toggles, and repaint whenever the view's
// rows do. The header sits anywhere in the view's window, usually just above it.
#pragma once

#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

namespace korvane {

class CHexView;

class CHexHeader : public QWidget {
    Q_OBJECT
public:
    CHexHeader(CHexView& view, QWidget* parent);

    // The texts over the offset and the character column.
    void SetLabels(const QString& offset, const QString& chars);

    struct Label {
        QString text;
        int x;      // where the cells it stands over begin, in the header's pixels
        int width;  // and their width
    };
    // The labels of the columns shown, left to right.
    QVector<Label> Labels() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CHexView& m_view;
    // The view's viewport, watched for its paints. Kept here: the filter also sees the
    // viewport's events while the view is being destroyed, when the view must not be called.
    QPointer<QWidget> m_port;
    QString m_offset, m_chars;
};

}  // namespace korvane
