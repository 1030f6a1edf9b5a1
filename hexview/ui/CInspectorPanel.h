#pragma once
// The data inspector: the bytes at the caret as integers of 8 to 64 bits in both byte orders,
// floats, times, a GUID, an x86 instruction and a character. A value typed into a writable row
// is written at the caret as one edit the user can take back.

#include <QLabel>
#include <QTableWidget>
#include <QWidget>

#include "hexview/ui/HexPanelHost.h"

namespace korvane {

class CInspectorPanel : public QWidget {
    Q_OBJECT

public:
    explicit CInspectorPanel(HexPanelHost& host, QWidget* parent = nullptr);

    QTableWidget* Table() const { return m_table; }
    QLabel* Note() const { return m_note; }
    // The row of a field by its key ("u32le", "x86_32"), -1 for none.
    int RowOf(const QString& key) const;

    void Refresh();

private:
    void OnItemChanged(QTableWidgetItem* item);

    HexPanelHost& m_host;
    QTableWidget* m_table;
    QLabel* m_note;
    bool m_filling = false;
};

}  // namespace korvane
