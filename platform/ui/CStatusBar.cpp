#include "platform/ui/CStatusBar.h"

#include <QCoreApplication>
#include <QLabel>

#include "platform/ui/CDialog.h"
#include "platform/ui/Translation.h"

namespace {

constexpr int kMinimalPaneWidth = 8;

}  // namespace

CStatusBar::CStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
}

bool CStatusBar::Create(QWidget* parent) {
    if (auto* dialog = qobject_cast<CDialog*>(parent)) {
        dialog->AttachStatusBar(this);
    } else {
        // setParent hides a widget, so show has to follow it.
        setParent(parent);
        show();
    }
    return true;
}

bool CStatusBar::SetIndicators(const unsigned* ids, int count) {
    // Each call starts over: the old labels are deleted, so pointers got from Pane earlier must
    // not be used afterwards. A count of 0 leaves the bar empty.
    for (QLabel* pane : m_panes) {
        removeWidget(pane);
        delete pane;
    }
    m_panes.clear();
    m_ids.clear();
    for (int i = 0; i < count; ++i) {
        auto* pane = new QLabel(this);
        pane->setObjectName(QStringLiteral("pane_%1").arg(i));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setTextFormat(Qt::PlainText);
        pane->setMinimumWidth(kMinimalPaneWidth);
        pane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        addWidget(pane, 0);
        m_panes.push_back(pane);
        m_ids.push_back(ids ? ids[i] : 0);
    }
    return true;
}

void CStatusBar::SetPaneInfo(int index, unsigned id, unsigned style, int width) {
    QLabel* pane = Pane(index);
    if (!pane) return;
    m_ids[index] = id;
    pane->setFrameStyle((style & kSbpsNoBorders) ? QFrame::NoFrame
                                                 : (QFrame::Panel | QFrame::Sunken));
    if (style & kSbpsStretch) {
        pane->setMinimumWidth(width);
        pane->setMaximumWidth(QWIDGETSIZE_MAX);
        pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        removeWidget(pane);
        insertWidget(index, pane, 1);
    } else {
        // A width of 0 or less becomes 8 pixels, so the pane keeps a visible cell.
        pane->setFixedWidth(width > 0 ? width : kMinimalPaneWidth);
    }
}

bool CStatusBar::SetPaneText(int index, const QString& text) {
    QLabel* pane = Pane(index);
    if (!pane) return false;
    pane->setText(QCoreApplication::translate(kTextContext, text.toUtf8().constData()));
    return true;
}

QString CStatusBar::GetPaneText(int index) const {
    QLabel* pane = Pane(index);
    return pane ? pane->text() : QString();
}

QLabel* CStatusBar::Pane(int index) const {
    return (index >= 0 && index < m_panes.size()) ? m_panes[index] : nullptr;
}
