#pragma once
// A group box drawn the classic dialog way: the etched frame's top edge runs
// through the middle of the title, and the title interrupts it. Qt's own
// styles put the frame below the title, which would cut through controls
// that the dialog tables place just under a group box's title line (the hex
// view's column headings, for one).

#include <QGroupBox>

class GroupFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit GroupFrame(const QString& title, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
