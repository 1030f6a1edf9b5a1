#include "pdfscan/ui/CPdfScanDialog.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "pdfscan/pdf_file_loader.h"
#include "pdfscan/pdf_folder_walk.h"
#include "pdfscan/pdf_scan_worker.h"
#include "pdfscan/pdf_texts.h"
#include "pdfscan/ui/CPdfScriptsWindow.h"
#include "pdfscan/ui/PdfScanListModel.h"
#include "platform/text_escape.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Translation.h"
#include "res/icon_table.h"
#include "res/ui/Resources.h"

namespace {

constexpr int kIdFolderEdit = 1008;
constexpr int kIdBrowse = 1009;
constexpr int kIdList = 1038;
constexpr int kIdScan = 1039;
constexpr int kIdStop = 1040;
constexpr int kIdProgress = 1041;
// The count under the list is brought up to date this often while a walk runs.
constexpr int kProgressIntervalMs = 200;
// Rows reach the list at most this often; between deliveries the dialog answers the user.
constexpr int kDeliveryIntervalMs = 40;

using T = korvane::ControlType;
namespace s = korvane::style;
using korvane::kPdfScanCaption;
using korvane::kStaticId;

constexpr korvane::ControlTemplate kControls[] = {
    {T::group_box, kStaticId, korvane::kGroupScanFolder, 2, 2, 394, 34, 0},
    {T::static_text, kStaticId, korvane::kScanFolderLabel, 14, 17, 37, 8, 0},
    {T::edit, kIdFolderEdit, "", 59, 15, 228, 14, s::read_only},
    {T::push_button, kIdBrowse, korvane::kPdfBrowseButton, 297, 14, 37, 14, s::tab_stop},
    {T::push_button, kIdScan, korvane::kScanButton, 342, 14, 37, 14, s::tab_stop},
    {T::group_box, kStaticId, korvane::kGroupScanResults, 2, 38, 394, 214, 0},
    {T::list_view, kIdList, "", 8, 49, 382, 197, s::border},
    {T::static_text, kIdProgress, "", 8, 259, 320, 8, 0},
    {T::push_button, kIdStop, korvane::kStopButton, 342, 256, 37, 14, s::tab_stop | s::disabled},
};
constexpr korvane::DialogTemplate kDialog150{
    150, kPdfScanCaption, "宋体", 9, 399, 274, s::system_menu | s::minimize_box, kControls};

}  // namespace

// Receives the worker's rows on the worker's threads and hands them to the GUI thread in
// batches through queued calls. Nothing here touches a widget.
class CPdfScanDialog::Sink : public korvane::PdfScanSink {
public:
    explicit Sink(CPdfScanDialog* dialog) : m_dialog(dialog) {}

    void add_row(korvane::PdfScanRow&& row) override {
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.push_back(std::move(row));
            wake = !m_wake_posted;
            m_wake_posted = true;
        }
        if (wake)
            QMetaObject::invokeMethod(
                m_dialog, [d = m_dialog] { d->ScheduleDelivery(); }, Qt::QueuedConnection);
    }

    // The box must not hold up the walk, nor the dialog's stopping of it: it is shown from the
    // GUI thread's queue, and dropped with the dialog if that is gone by then.
    void report_error(const std::string&, const char* text, const char* caption) override {
        QMetaObject::invokeMethod(
            m_dialog,
            [text = QString::fromUtf8(text), caption = QString::fromUtf8(caption)] {
                ShowMessageBox(nullptr, text, caption, kMbOk | kMbIconError);
            },
            Qt::QueuedConnection);
    }

    // Folders that cannot be read are counted, and said once when the scan has ended (a box per
    // folder would bury the results); files that cannot be read keep their empty rows.
    void report_problem(korvane::ScanProblem problem, const std::string& path) override {
        if (problem != korvane::ScanProblem::folder_unreadable) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_unreadable_folders++ == 0) m_first_unreadable = path;
    }

    void folder_listed() override { m_folders.fetch_add(1, std::memory_order_relaxed); }
    int FoldersListed() const { return m_folders.load(std::memory_order_relaxed); }

    void finished(bool stopped) override {
        QMetaObject::invokeMethod(
            m_dialog,
            [d = m_dialog, walk = m_walk, stopped] {
                if (walk != d->m_sink->Walk()) return;  // a walk that was replaced
                d->DeliverRows();
                d->ShowScanning(false);
                if (!stopped) d->SayUnreadableFolders();
                emit d->ScanFinished();
            },
            Qt::QueuedConnection);
    }

    // The rows' tooltips list the keyword counts; the decoded ones fill the columns the user
    // may show.
    bool wants_keywords() const override { return true; }
    bool wants_decoded() const override { return true; }

    // Numbers the walks; set on the GUI thread while no worker runs.
    void NextWalk() {
        ++m_walk;
        m_folders.store(0);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_unreadable_folders = 0;
        m_first_unreadable.clear();
    }
    unsigned Walk() const { return m_walk; }

    // How many folders of the walk could not be read, and the first of them.
    std::pair<int, std::string> UnreadableFolders() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return {m_unreadable_folders, m_first_unreadable};
    }

    std::vector<korvane::PdfScanRow> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_wake_posted = false;
        return std::exchange(m_pending, {});
    }

    // Rows of a walk that has been stopped are not shown.
    void Discard() { Take(); }

private:
    CPdfScanDialog* m_dialog;
    std::mutex m_mutex;
    std::vector<korvane::PdfScanRow> m_pending;
    int m_unreadable_folders = 0;
    std::string m_first_unreadable;
    bool m_wake_posted = false;
    unsigned m_walk = 0;
    std::atomic<int> m_folders{0};
};

CPdfScanDialog::CPdfScanDialog(QWidget* parent)
    : CDialog(kDialog150, parent),
      m_model(new PdfScanListModel(this)),
      m_sink(std::make_unique<Sink>(this)),
      m_progress_timer(new QTimer(this)),
      m_worker(std::make_unique<korvane::PdfScanWorker>()) {
    m_since_delivery.start();
    connect(GetDlgItemAs<QPushButton>(kIdBrowse), &QPushButton::clicked, this,
            &CPdfScanDialog::OnBrowseFolder);
    connect(GetDlgItemAs<QPushButton>(kIdScan), &QPushButton::clicked, this,
            &CPdfScanDialog::OnScan);
    connect(GetDlgItemAs<QPushButton>(kIdStop), &QPushButton::clicked, this,
            &CPdfScanDialog::OnStop);
    m_progress_timer->setInterval(kProgressIntervalMs);
    connect(m_progress_timer, &QTimer::timeout, this, &CPdfScanDialog::ShowProgress);
}

CPdfScanDialog::~CPdfScanDialog() {
    StopScan();
}

bool CPdfScanDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(LoadIconResource(korvane::kIconPdfScan), true);
    if (m_list) {
        m_list->setModel(m_model);
        m_list->setItemDelegate(new GridDelegate(m_list));
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        QHeaderView* header = m_list->header();
        header->setDefaultAlignment(Qt::AlignCenter);
        for (int c = 0; c < PdfScanListModel::kColumns; ++c)
            header->resizeSection(c, PdfScanListModel::kWidths[c]);
        for (int c = PdfScanListModel::kColumns; c < PdfScanListModel::kAllColumns; ++c) {
            header->resizeSection(c, PdfScanListModel::kDecodedWidth);
            header->setSectionHidden(c, true);
        }
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            QMenu* menu = MakeHeaderMenu();
            menu->popup(m_list->header()->mapToGlobal(at));
        });
        m_list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            const QModelIndex index = m_list->indexAt(at);
            if (!index.isValid()) return;
            QMenu* menu = MakeRowMenu(index.row());
            menu->popup(m_list->viewport()->mapToGlobal(at));
        });
    }
    return true;
}

void CPdfScanDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, kIdList, m_list);
    DDX_Text(pDX, kIdFolderEdit, m_folder);
}

QMenu* CPdfScanDialog::MakeHeaderMenu() {
    auto* menu = new QMenu(UiText(korvane::kShowColumnsMenu), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QHeaderView* header = m_list->header();
    for (int c = PdfScanListModel::kColumns; c < PdfScanListModel::kAllColumns; ++c) {
        QAction* action = menu->addAction(m_model->headerData(c, Qt::Horizontal).toString());
        action->setCheckable(true);
        action->setChecked(!header->isSectionHidden(c));
        connect(action, &QAction::toggled, header,
                [header, c](bool shown) { header->setSectionHidden(c, !shown); });
    }
    return menu;
}

QMenu* CPdfScanDialog::MakeRowMenu(int row) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* action = menu->addAction(UiText(korvane::kShowScriptsAction));
    connect(action, &QAction::triggered, this, [this, row] { ShowScripts(row); });
    return menu;
}

CPdfScriptsWindow* CPdfScanDialog::ShowScripts(int row) {
    if (row < 0 || row >= m_model->rowCount()) return nullptr;
    auto* window = new CPdfScriptsWindow(m_model->Row(row).path.text(), this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

bool CPdfScanDialog::IsScanning() const {
    return m_worker->running();
}

void CPdfScanDialog::OnBrowseFolder() {
    if (std::optional<QString> folder = BrowseForFolder(this, UiText(korvane::kBrowseFolderPrompt)))
        m_folder = *folder;
    UpdateData(false);
}

void CPdfScanDialog::OnScan() {
    UpdateData(true);
    if (m_folder.isEmpty()) {
        ShowMessageBox(this, QString::fromUtf8(korvane::kChooseFolderText),
                       QString::fromUtf8(korvane::kPdfNoticeCaption));
        return;
    }
    const std::string folder = QFile::encodeName(m_folder).toStdString();
    if (!korvane::is_existing_folder(folder)) {
        ShowMessageBox(this, QString::fromUtf8(korvane::kWrongFolderText),
                       QString::fromUtf8(korvane::kPdfNoticeCaption));
        return;
    }
    StartScan(folder);
}

void CPdfScanDialog::StartScan(const std::string& folder) {
    StopScan();  // one walk per list: the old one ends before the list is emptied
    m_model->Clear();
    m_sink->NextWalk();
    m_worker->start(folder, *m_sink, korvane::pdf_check_threads());
    ShowScanning(true);
}

// Ends the walk and keeps what it found: the rows still on their way are shown too.
void CPdfScanDialog::OnStop() {
    m_worker->stop();
    DeliverRows();
    ShowScanning(false);
}

void CPdfScanDialog::ShowScanning(bool scanning) {
    if (auto* scan = GetDlgItemAs<QPushButton>(kIdScan)) scan->setEnabled(!scanning);
    if (auto* stop = GetDlgItemAs<QPushButton>(kIdStop)) stop->setEnabled(scanning);
    if (scanning)
        m_progress_timer->start();
    else
        m_progress_timer->stop();
    ShowProgress();
}

void CPdfScanDialog::ShowProgress() {
    if (auto* label = GetDlgItemAs<QLabel>(kIdProgress))
        label->setText(UiText(korvane::kScanProgressFormat)
                           .arg(m_model->rowCount())
                           .arg(m_sink->FoldersListed()));
}

void CPdfScanDialog::StopScan() {
    m_worker->stop();
    m_sink->Discard();
}

void CPdfScanDialog::ScheduleDelivery() {
    const qint64 elapsed = m_since_delivery.elapsed();
    if (elapsed >= kDeliveryIntervalMs) {
        DeliverRows();
        return;
    }
    if (m_delivery_timer_set) return;
    m_delivery_timer_set = true;
    QTimer::singleShot(static_cast<int>(kDeliveryIntervalMs - elapsed), this, [this] {
        m_delivery_timer_set = false;
        DeliverRows();
    });
}

void CPdfScanDialog::DeliverRows() {
    m_since_delivery.restart();
    m_model->AddRowsOnTop(m_sink->Take());
    ShowProgress();
}

// The folder's name is escaped as the list escapes file names: it comes from the scanned tree.
void CPdfScanDialog::SayUnreadableFolders() {
    const auto [count, first] = m_sink->UnreadableFolders();
    if (count == 0) return;
    const QString text =
        UiText(korvane::kUnreadableFoldersFormat)
            .replace(QStringLiteral("%d"), QString::number(count))
            .replace(QStringLiteral("%s"), QString::fromUtf8(korvane::escape_text(first)));
    ShowMessageBox(this, text, QString::fromUtf8(korvane::kPdfNoticeCaption));
}

void CPdfScanDialog::OnOK() {
    StopScan();
    CDialog::OnOK();
}

void CPdfScanDialog::OnCancel() {
    StopScan();
    CDialog::OnCancel();
}
