#pragma once
// The strings panel: ASCII and UTF-16LE runs of at least N printable characters with their
// offsets (GNU strings' rules), found on a worker thread, filtered as the user types; clicking a
// run selects it in the hex view.

#include <QAbstractTableModel>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <mutex>
#include <vector>

#include "hexview/string_runs.h"
#include "hexview/ui/BackgroundByteJob.h"
#include "hexview/ui/HexPanelHost.h"

namespace korvane {

class StringRunsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void Clear();
    void Append(std::vector<StringRun> runs);
    const StringRun& Run(int row) const { return m_runs[static_cast<std::size_t>(row)]; }

private:
    std::vector<StringRun> m_runs;
};

class CStringsPanel : public QWidget {
    Q_OBJECT

public:
    // Runs beyond this many are not listed (the label says so).
    static constexpr std::size_t kMaxRuns = 1'000'000;

    explicit CStringsPanel(HexPanelHost& host, QWidget* parent = nullptr);

    QSpinBox* Minimum() const { return m_minimum; }
    QComboBox* Encoding() const { return m_encoding; }
    QLineEdit* Filter() const { return m_filter; }
    QTableView* View() const { return m_view; }
    QLabel* Status() const { return m_status; }
    StringRunsModel& Runs() { return m_runs; }
    BackgroundByteJob& Job() { return m_job; }

    // Finds the runs again (after a change of N, the encoding or the bytes). While the panel is
    // hidden it only notes that the runs are stale, and finds them when it is shown.
    void Rescan();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TakeFound();
    void OnActivated(const QModelIndex& index);
    void ShowCount(bool working);

    HexPanelHost& m_host;
    QSpinBox* m_minimum;
    QComboBox* m_encoding;
    QLineEdit* m_filter;
    QTableView* m_view;
    QLabel* m_status;
    StringRunsModel m_runs;
    QSortFilterProxyModel m_filtered;
    BackgroundByteJob m_job;
    QTimer m_poll;    // takes what the worker found so far, while it works
    QTimer m_settle;  // a burst of edits starts one scan
    std::mutex m_found_lock;
    std::vector<StringRun> m_found;  // found by the worker, not yet in the model
    std::size_t m_total = 0;         // runs found by this scan
    bool m_stale = true;
};

}  // namespace korvane
