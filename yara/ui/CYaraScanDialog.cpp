/*
 * Runs one YARA scan at a time on a background thread and shows its rows and counts without
 * letting that thread touch a widget. OnScan checks the input, compiles the rules, ends the
 * previous scan and starts the worker, which fills a Sink. The Sink queues DeliverRows on the GUI
 * thread, where the rows move into the model, while a timer polls the two counters. When the scan
 * returns, a queued OnWorkerFinished joins the thread and takes the last rows. m_stop and the Sink
 * are shared with the worker, so they may be reset or replaced only after it is joined.
 */
#include "yara/ui/CYaraScanDialog.h"
#include "platform/ui/Translation.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/ui/FileDialog.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/MessageBox.h"
#include "yara/ui/YaraResultModel.h"
#include "yara/yara_rules.h"
#include "yara/yara_scan.h"
#include "yara/yara_texts.h"

using namespace korvane;

namespace {

// Label and pattern pairs split by "|", the whole closed by "||".
constexpr char kRulesFilter[] = "(*.yar)|*.yar|(*.yara)|*.yara|(*.*)|*.*||";
constexpr char kTargetFilter[] = "(*.*)|*.*||";
constexpr int kProgressIntervalMs = 100;
constexpr int kMaxThreads = 256;
// A compile that fails says its first messages; the rest would only fill the screen.
constexpr std::size_t kShownCompileMessages = 10;

// The scan opens files by their 8-bit names, so the path is put in the file system's encoding, not
// simply in UTF-8.
std::string NativePath(const QString& text) {
    return QFile::encodeName(text).toStdString();
}

}  // namespace

// Gathers rows and counts on the scan's threads; the dialog takes them on the GUI thread.
// Nothing here touches a widget.
class CYaraScanDialog::Sink : public YaraScanSink {
public:
    Sink(CYaraScanDialog* dialog, bool in_view) : m_dialog(dialog), m_in_view(in_view) {}

    void file_matched(YaraFileResult&& result) override { Add(list_rows(result, m_in_view)); }
    // Every file the scan could not do has its line in the list: nothing is left out silently.
    void report_problem(YaraProblem problem, const std::string& path) override {
        YaraListRow row;
        row.path = path;
        row.in_view = m_in_view;
        row.rule = yara_problem_text(problem);
        Add({std::move(row)});
    }
    // Two separate stores: a reader between them may pair a new scanned count with an older
    // matched one, which only the progress line ever sees.
    void progress(std::uint64_t scanned, std::uint64_t matched) override {
        m_scanned.store(scanned);
        m_matched.store(matched);
    }

    // Empties the queue and clears the wake flag under one lock. A batch added after this
    // therefore posts a new wake, and one added before it is in the returned rows, so no batch is
    // left waiting without a wake.
    std::vector<YaraListRow> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wake_posted = false;
        return std::exchange(m_pending, {});
    }
    std::uint64_t Scanned() const { return m_scanned.load(); }
    std::uint64_t Matched() const { return m_matched.load(); }

private:
    // Posts at most one wake per Take. If two batches arrive before the GUI thread gets to run,
    // the first finds the flag false and posts, the second finds it true and only appends, and a
    // single DeliverRows takes both.
    void Add(std::vector<YaraListRow>&& rows) {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto& r : rows) m_pending.push_back(std::move(r));
            wake = !m_wake_posted;
            m_wake_posted = true;
        }
        // Posted outside the lock and queued, so a worker never waits for the GUI thread; StopScan
        // can join on that thread without a deadlock.
        if (wake)
            QMetaObject::invokeMethod(
                m_dialog, [d = m_dialog] { d->DeliverRows(); }, Qt::QueuedConnection);
    }

    CYaraScanDialog* m_dialog;
    bool m_in_view;
    std::mutex m_mutex;
    std::vector<YaraListRow> m_pending;
    bool m_wake_posted = false;
    std::atomic<std::uint64_t> m_scanned{0};
    std::atomic<std::uint64_t> m_matched{0};
};

CYaraScanDialog::CYaraScanDialog(QWidget* parent)
    : CDialog(kDialogYara, parent),
      m_threads(std::min(usable_cores(), kMaxThreads)),
      m_model(new YaraResultModel(this)) {
    connect(GetDlgItemAs<QPushButton>(kIdcYaraRulesFile), &QPushButton::clicked, this,
            &CYaraScanDialog::OnRulesFile);
    connect(GetDlgItemAs<QPushButton>(kIdcYaraRulesFolder), &QPushButton::clicked, this,
            &CYaraScanDialog::OnRulesFolder);
    connect(GetDlgItemAs<QPushButton>(kIdcYaraBrowse), &QPushButton::clicked, this,
            &CYaraScanDialog::OnBrowseTarget);
    connect(GetDlgItemAs<QPushButton>(kIdcYaraScan), &QPushButton::clicked, this,
            &CYaraScanDialog::OnScan);
    connect(GetDlgItemAs<QPushButton>(kIdcYaraCancel), &QPushButton::clicked, this,
            &CYaraScanDialog::OnCancelScan);
    m_progress_timer.setInterval(kProgressIntervalMs);
    connect(&m_progress_timer, &QTimer::timeout, this, &CYaraScanDialog::ShowProgress);
    GetDlgItemAs<QRadioButton>(kIdcYaraTargetFolder)->setChecked(true);
}

// The join has to happen here: destroying a std::thread that is still joinable ends the program,
// and the worker uses m_stop and the Sink until it returns.
CYaraScanDialog::~CYaraScanDialog() {
    StopScan();
}

void CYaraScanDialog::SetOpenFile(const std::string& path, ViewBytes bytes) {
    m_open_path = path;
    m_open_bytes = std::move(bytes);
    auto* open = GetDlgItemAs<QRadioButton>(kIdcYaraTargetOpen);
    open->setEnabled(static_cast<bool>(m_open_bytes));
    if (m_open_bytes) open->setChecked(true);
}

bool CYaraScanDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_list) {
        // The model goes in first, since the header has no sections to size until the model
        // supplies the columns.
        m_list->setModel(m_model);
        m_list->setItemDelegate(new GridDelegate(m_list));
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setRootIsDecorated(false);
        QHeaderView* header = m_list->header();
        for (int c = 0; c < static_cast<int>(kYaraColumnCount); ++c)
            header->resizeSection(c, kYaraColumnWidths[c]);
        connect(m_list, &QTreeView::doubleClicked, this, &CYaraScanDialog::OnActivated);
    }
    // Covers a dialog for which SetOpenFile was not called or was given no bytes.
    if (!m_open_bytes) GetDlgItemAs<QRadioButton>(kIdcYaraTargetOpen)->setEnabled(false);
    return true;
}

void CYaraScanDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, kIdcYaraList, m_list);
    DDX_Text(pDX, kIdcYaraRules, m_rules);
    DDX_Text(pDX, kIdcYaraTarget, m_target);
    DDX_Text(pDX, kIdcYaraThreads, m_threads);
}

int CYaraScanDialog::TargetKind() const {
    if (GetDlgItemAs<QRadioButton>(kIdcYaraTargetOpen)->isChecked()) return 0;
    if (GetDlgItemAs<QRadioButton>(kIdcYaraTargetFile)->isChecked()) return 1;
    return 2;
}

void CYaraScanDialog::Notice(const char* text) {
    ShowMessageBox(this, QString::fromUtf8(text), UiText(kYaraNoticeCaption));
}

// The fields are read into the members before browsing and written back after. Without the first
// step the write back would replace what was typed in the other fields with older values.
void CYaraScanDialog::OnRulesFile() {
    UpdateData(true);
    CFileDialog dlg(true, QString(), QString(), kOfnHideReadOnly | kOfnFileMustExist,
                    QString::fromLatin1(kRulesFilter), this);
    if (dlg.DoModal() == kIdOk) m_rules = dlg.GetPathName();
    UpdateData(false);
}

void CYaraScanDialog::OnRulesFolder() {
    UpdateData(true);
    if (auto folder = BrowseForFolder(this, UiText(kYaraChooseRulesFolderPrompt)))
        m_rules = *folder;
    UpdateData(false);
}

void CYaraScanDialog::OnBrowseTarget() {
    UpdateData(true);
    switch (TargetKind()) {
    case 1: {
        CFileDialog dlg(true, QString(), QString(), kOfnHideReadOnly | kOfnFileMustExist,
                        QString::fromLatin1(kTargetFilter), this);
        if (dlg.DoModal() == kIdOk) m_target = dlg.GetPathName();
        break;
    }
    case 2:
        if (auto folder = BrowseForFolder(this, UiText(kYaraChooseTargetPrompt)))
            m_target = *folder;
        break;
    default: break;  // the open file needs no path
    }
    UpdateData(false);
}

void CYaraScanDialog::OnScan() {
    if (!UpdateData(true)) return;  // the thread count is no number: the field says so
    if (m_rules.isEmpty()) return Notice(kYaraChooseRulesText);
    const int kind = TargetKind();
    if (kind == 0 && !m_open_bytes) return Notice(kYaraNoOpenFileText);
    if (kind != 0 && m_target.isEmpty()) return Notice(kYaraChooseTargetText);

    std::vector<YaraCompileMessage> messages;
    // Compiling comes before StopScan, so rules that do not compile leave a running scan and its
    // list as they were.
    const auto rules = YaraRules::build({NativePath(m_rules)}, {}, messages);
    if (!rules) {
        QString text;
        std::size_t shown = 0;
        for (const YaraCompileMessage& m : messages) {
            if (m.warning) continue;
            // Warnings were skipped above without being counted. Ten errors pass with shown at 0
            // to 9; the eleventh finds it at 10 and ends the loop.
            if (shown++ == kShownCompileMessages) break;
            text += QString::fromUtf8(describe(m)) + QLatin1Char('\n');
        }
        ShowMessageBox(this, text.trimmed(), UiText(kYaraCompileErrorCaption),
                       kMbOk | kMbIconError);
        return;
    }

    // Must precede the lines below: clearing m_stop while the old worker ran would let it carry
    // on, replacing m_sink would destroy the object it writes to, and assigning to a joinable
    // m_thread would end the program.
    StopScan();  // one scan per list
    m_model->Clear();
    m_stop.store(false);
    // A typed 0 becomes 1 and 1000 becomes 256; the UpdateData call after it shows the number
    // really used.
    m_threads = std::clamp(m_threads, 1, kMaxThreads);
    UpdateData(false);
    YaraScanOptions options;
    options.threads = m_threads;
    options.settings.collect_strings = true;
    m_sink = std::make_unique<Sink>(this, kind == 0);
    const unsigned scan = ++m_scan;
    Sink* sink = m_sink.get();
    // Runs on the worker as its last step. The scan number is captured by value, so a notice still
    // queued when the next scan starts carries the old number and is dropped.
    auto finished = [this, scan] {
        QMetaObject::invokeMethod(
            this, [this, scan] { OnWorkerFinished(scan); }, Qt::QueuedConnection);
    };
    if (kind == 0) {
        // The bytes as they are in the view, edits included, copied now: the view may change
        // while the scan runs.
        m_thread = std::thread(
            [this, rules, options, sink, finished, bytes = m_open_bytes(), path = m_open_path] {
                yara_scan_buffer(rules, path, bytes.data(), bytes.size(), options, *sink, m_stop);
                finished();
            });
    } else {
        m_thread =
            std::thread([this, rules, options, sink, finished, target = NativePath(m_target)] {
                yara_scan_paths(rules, {target}, options, *sink, m_stop);
                finished();
            });
    }
    GetDlgItem(kIdcYaraCancel)->setEnabled(true);
    m_progress_timer.start();
    ShowProgress();
}

void CYaraScanDialog::OnCancelScan() {
    m_stop.store(true);  // the worker ends within one file per thread and then says so
}

// Blocks the GUI thread until the worker returns, and does nothing harmful when no scan is
// running. A scan ended this way emits no ScanFinished, because its queued notice then finds the
// thread joined or the number changed.
void CYaraScanDialog::StopScan() {
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
    m_progress_timer.stop();
}

// May be called by a wake from an earlier Sink; it then just takes the current Sink's rows early,
// or none.
void CYaraScanDialog::DeliverRows() {
    if (m_sink) m_model->AddRows(m_sink->Take());
}

void CYaraScanDialog::OnWorkerFinished(unsigned scan) {
    if (scan != m_scan || !m_thread.joinable()) return;  // a scan that was replaced
    m_thread.join();
    m_progress_timer.stop();
    // Takes whatever is still pending, so that the list is complete before ScanFinished is
    // emitted. A wake still queued after this finds nothing to add.
    DeliverRows();
    ShowProgress();
    GetDlgItem(kIdcYaraCancel)->setEnabled(false);
    emit ScanFinished();
}

QString CYaraScanDialog::ProgressText() const {
    return GetDlgItemAs<QLabel>(kIdcYaraProgress)->text();
}

void CYaraScanDialog::ShowProgress() {
    if (!m_sink) return;
    char text[160];
    // Each translation must keep two unsigned long long conversions, scanned before matched, as
    // the compiler cannot check a format chosen at run time.
    const QByteArray format = UiText(kYaraProgressFormat).toUtf8();  // the chosen language's
    std::snprintf(text, sizeof text, format.constData(),
                  static_cast<unsigned long long>(m_sink->Scanned()),
                  static_cast<unsigned long long>(m_sink->Matched()));
    QString shown = QString::fromUtf8(text);
    // While a cancelled worker is still finishing, the thread is joinable and the suffix stays
    // off; it appears with the update after the join.
    if (!m_thread.joinable() && m_stop.load()) shown += UiText(kYaraCancelledSuffix);
    GetDlgItemAs<QLabel>(kIdcYaraProgress)->setText(shown);
}

void CYaraScanDialog::OnActivated(const QModelIndex& index) {
    if (!index.isValid()) return;
    // The list shows m_model directly, with no sorting proxy between, so the view's row number is
    // also the model's.
    const YaraListRow& row = m_model->Row(index.row());
    if (!row.has_offset || !m_hit_handler) return;  // a rule or problem line has no place
    m_hit_handler(row);
}

void CYaraScanDialog::OnOK() {
    StopScan();
    CDialog::OnOK();
}

void CYaraScanDialog::OnCancel() {
    StopScan();
    CDialog::OnCancel();
}
