// A status bar of fixed-width sunken panes, numbered from 0 as indicators are installed.
//
//   m_status_bar.Create(this);                      // this: a CDialog; the bar sits at its bottom
//   m_status_bar.SetIndicators(ids, 4);
//   m_status_bar.SetPaneInfo(0, ids[0], kSbpsNormal, 220);
//   m_status_bar.SetPaneText(0, "...");
#pragma once

#include <QStatusBar>
#include <QVector>

class QLabel;

inline constexpr unsigned kSbpsNormal = 0x0000;
inline constexpr unsigned kSbpsNoBorders = 0x0100;
inline constexpr unsigned kSbpsStretch = 0x0800;

class CStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CStatusBar(QWidget* parent = nullptr);

    // Becomes a child of parent; a CDialog keeps it along the bottom of its client area.
    bool Create(QWidget* parent);
    bool SetIndicators(const unsigned* ids, int count);
    void SetPaneInfo(int index, unsigned id, unsigned style, int width);
    bool SetPaneText(int index, const QString& text);
    QString GetPaneText(int index) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    QLabel* Pane(int index) const;

private:
    QVector<QLabel*> m_panes;
    QVector<unsigned> m_ids;
};
