// The YARA scan (dialog 152, "YARA规则扫描"): choose the rules (a file or a folder of .yar), a
// target (the open file as it is in the view, a file, or a folder), the worker threads, and
// "扫描". Hits arrive in the list while worker threads scan; the progress line counts the files,
// "取消" stops the scan within one file per thread. Double-clicking a string hit hands it to
// the handler the main window sets, which shows it selected in the hex view.
//
// The dialog owns its scan: closing it stops the scan and waits for it, so no worker outlives
// the dialog it reports to.
#pragma once

#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/CDialog.h"
#include "yara/yara_dialog.h"

class QTreeView;
class QModelIndex;
class YaraResultModel;

class CYaraScanDialog : public CDialog {
    Q_OBJECT
public:
    // The open file's bytes as the view holds them, copied when a scan of it starts.
    using ViewBytes = std::function<std::vector<std::uint8_t>()>;
    using HitHandler = std::function<void(const korvane::YaraListRow&)>;

    explicit CYaraScanDialog(QWidget* parent = nullptr);
    ~CYaraScanDialog() override;

    using CDialog::DoModal;

    // The file open in the main window (none: `bytes` empty). It becomes the default target.
    void SetOpenFile(const std::string& path, ViewBytes bytes);
    void SetHitHandler(HitHandler handler) { m_hit_handler = std::move(handler); }

    YaraResultModel* Model() const { return m_model; }
    bool IsScanning() const { return m_thread.joinable(); }
    QString ProgressText() const;

signals:
    // A scan has ended (completely, or cancelled); its rows are all in the list.
    void ScanFinished();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

private slots:
    void OnRulesFile();
    void OnRulesFolder();
    void OnBrowseTarget();
    void OnScan();
    void OnCancelScan();
    void OnActivated(const QModelIndex& index);

private:
    class Sink;
    int TargetKind() const;  // 0 the open file, 1 a file, 2 a folder
    void StopScan();
    void DeliverRows();
    void OnWorkerFinished(unsigned scan);
    void ShowProgress();
    void Notice(const char* text);

    QString m_rules;
    QString m_target;
    int m_threads = 1;
    std::string m_open_path;
    ViewBytes m_open_bytes;
    HitHandler m_hit_handler;
    QTreeView* m_list = nullptr;
    YaraResultModel* m_model;
    QTimer m_progress_timer;
    unsigned m_scan = 0;  // numbers the scans, so that a late notice of an old one is ignored
    std::unique_ptr<Sink> m_sink;
    std::atomic<bool> m_stop{false};
    // Declared last: joined before the sink it feeds is destroyed.
    std::thread m_thread;
};
