// The PDF folder scanner (dialog 150, "PDF分析工具"): pick a folder, press "检测", and one row per
// PDF file beneath it appears on top of the list while a worker thread walks the tree.
//
// The dialog owns the worker. Closing the dialog (close box, Esc, Enter) stops the walk and
// waits for it - within one file, since the worker polls its stop flag before every file and
// while it reads one - so the worker never outlives the dialog it reports to. Pressing "检测"
// during a scan stops the running walk first, then starts the new one on an emptied list. While a
// walk runs "检测" is disabled, "停止" ends the walk keeping the rows found so far, and a line
// under the list counts the PDF files checked and the folders listed.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <memory>

#include "platform/ui/CDialog.h"

class QMenu;
class QTimer;
class QTreeView;
class PdfScanListModel;
class CPdfScriptsWindow;
namespace korvane {
class PdfScanWorker;
}

class CPdfScanDialog : public CDialog {
    Q_OBJECT
public:
    explicit CPdfScanDialog(QWidget* parent = nullptr);
    ~CPdfScanDialog() override;

    using CDialog::DoModal;

    PdfScanListModel* Model() const { return m_model; }
    bool IsScanning() const;

    // The list header's context menu: one checkable entry per decoded column (hidden at first).
    QMenu* MakeHeaderMenu();
    // A row's context menu: its action opens the row's scripts (ShowScripts).
    QMenu* MakeRowMenu(int row);
    // Opens the window listing the scripts of the file of `row` (0 is the top); it closes itself.
    CPdfScriptsWindow* ShowScripts(int row);

signals:
    // A walk has ended (completely, or stopped); its rows are all in the list.
    void ScanFinished();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

private slots:
    void OnBrowseFolder();
    void OnScan();
    void OnStop();

private:
    class Sink;
    void StartScan(const std::string& folder);
    void StopScan();
    void DeliverRows();
    void ScheduleDelivery();
    void SayUnreadableFolders();
    void ShowProgress();
    void ShowScanning(bool scanning);

    QTreeView* m_list = nullptr;
    QString m_folder;
    PdfScanListModel* m_model;
    std::unique_ptr<Sink> m_sink;
    QElapsedTimer m_since_delivery;
    bool m_delivery_timer_set = false;
    QTimer* m_progress_timer;
    // Declared last: destroyed (stopped and joined) before the sink and the model it feeds.
    std::unique_ptr<korvane::PdfScanWorker> m_worker;
};
