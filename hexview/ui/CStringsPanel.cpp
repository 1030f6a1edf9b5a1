/*
 * Scans the host's bytes for text runs on a background job and lists them in a filterable table.
 * Rescan sets up the scanners and starts the job; each block is fed to them, and finished runs are
 * merged by offset into m_found. A timer calls TakeFound, which moves that batch into the model,
 * from where the proxy filters it for the view. m_found_lock guards the hand-over between the job
 * and the panel. A new scan cancels the running job before the results are reset.
 */
#include "hexview/ui/CStringsPanel.h"
#include "platform/ui/Translation.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <deque>
#include <memory>

#include "hexview/hex_panel_texts.h"
#include "platform/text_escape.h"

namespace korvane {

// The table is flat: a valid parent is a cell, and cells have no children.
int StringRunsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_runs.size());
}

int StringRunsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

// The user role gives the offset column's raw number for code, while the display role gives
// upper-case hex padded to eight digits, so 6699 shows as 00001A2B. The other two columns answer
// both roles with the same text.
QVariant StringRunsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::UserRole)) return {};
    const StringRun& run = m_runs[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case 0:
        if (role == Qt::UserRole) return QVariant::fromValue<qulonglong>(run.offset);
        return QStringLiteral("%1").arg(run.offset, 8, 16, QLatin1Char('0')).toUpper();
    case 1: return UiText(run.encoding == StringEncoding::ascii ? kStringsAscii : kStringsUtf16);
    default: return QString::fromUtf8(escape_text(run.text));
    }
}

QVariant StringRunsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const char* names[] = {kStringsOffsetColumn, kStringsEncodingColumn, kStringsTextColumn};
    return section >= 0 && section < 3 ? UiText(names[section]) : QVariant();
}

void StringRunsModel::Clear() {
    beginResetModel();
    m_runs.clear();
    endResetModel();
}

// Adds a batch at the end. An empty batch must return early, because the last row passed to
// beginInsertRows is inclusive and would fall before the first. With 5 rows present and 3 new
// ones, the range is 5 to 7.
void StringRunsModel::Append(std::vector<StringRun> runs) {
    if (runs.empty()) return;
    const int first = static_cast<int>(m_runs.size());
    beginInsertRows({}, first, first + static_cast<int>(runs.size()) - 1);
    for (StringRun& r : runs) m_runs.push_back(std::move(r));
    endInsertRows();
}

CStringsPanel::CStringsPanel(HexPanelHost& host, QWidget* parent)
    : QWidget(parent),
      m_host(host),
      m_minimum(new QSpinBox(this)),
      m_encoding(new QComboBox(this)),
      m_filter(new QLineEdit(this)),
      m_view(new QTableView(this)),
      m_status(new QLabel(this)),
      m_job(host) {
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(UiText(kStringsMinimum), this));
    controls->addWidget(m_minimum);
    controls->addWidget(m_encoding);
    controls->addWidget(new QLabel(UiText(kStringsFilter), this));
    controls->addWidget(m_filter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(controls);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_status);

    m_minimum->setRange(1, 1024);
    m_minimum->setValue(4);
    m_encoding->addItem(UiText(kStringsAscii));
    m_encoding->addItem(UiText(kStringsUtf16));
    m_encoding->addItem(UiText(kStringsBoth));
    // Rescan reads these entries by index, so their order is fixed: 0 is ASCII, 1 is UTF-16 and 2
    // is both.
    m_encoding->setCurrentIndex(2);
    // The filter looks at column 2, the escaped text as displayed, and hides rows without changing
    // m_runs or the count.
    m_filtered.setSourceModel(&m_runs);
    m_filtered.setFilterKeyColumn(2);
    m_filtered.setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_view->setModel(&m_filtered);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);

    m_poll.setInterval(100);
    connect(&m_poll, &QTimer::timeout, this, &CStringsPanel::TakeFound);
    // Each start() restarts the 300 ms wait, so the scan begins only once changes to the minimum
    // or the bytes pause. A new encoding or file rescans at once.
    m_settle.setSingleShot(true);
    m_settle.setInterval(300);
    connect(&m_settle, &QTimer::timeout, this, &CStringsPanel::Rescan);
    connect(m_minimum, &QSpinBox::valueChanged, this, [this] { m_settle.start(); });
    connect(m_encoding, &QComboBox::currentIndexChanged, this, &CStringsPanel::Rescan);
    connect(m_filter, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_filtered.setFilterFixedString(text); });
    connect(m_view, &QTableView::clicked, this, &CStringsPanel::OnActivated);
    connect(m_view, &QTableView::activated, this, &CStringsPanel::OnActivated);
    connect(&m_host, &HexPanelHost::bytesChanged, this, [this] { m_settle.start(); });
    connect(&m_host, &HexPanelHost::fileChanged, this, &CStringsPanel::Rescan);
}

// The widget already counts as visible when Qt delivers this event, so Rescan does the scan here
// and does not put it off again.
void CStringsPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_stale) Rescan();
}

// Starts over from the first byte. The job is cancelled even when the panel is hidden, since its
// results would be out of date; the listed runs stay until the scan made on showing.
void CStringsPanel::Rescan() {
    m_job.Cancel();
    m_stale = !isVisible();
    if (m_stale) return;
    m_poll.stop();
    {
        std::lock_guard<std::mutex> lock(m_found_lock);
        m_found.clear();
    }
    m_runs.Clear();
    m_total = 0;
    const int choice = m_encoding->currentIndex();
    // Index 0 turns UTF-16 off, index 1 turns ASCII off, and index 2 leaves both on.
    const bool ascii = choice != 1, utf16 = choice != 0;
    const auto min = static_cast<std::size_t>(m_minimum->value());
    // The worker's state: both scanners and their runs merged in order of offset, as the CLI
    // prints them.
    struct Scan {
        StringScanner a, w;
        std::deque<StringRun> from_a, from_w;
        bool ascii, utf16;
        Scan(std::size_t min, bool ascii_, bool utf16_)
            : a(StringEncoding::ascii, min),
              w(StringEncoding::utf16le, min),
              ascii(ascii_),
              utf16(utf16_) {}
    };
    // Shared ownership keeps the scanners and queues alive for as long as one of the job's
    // callbacks holds them, after Rescan has returned.
    auto scan = std::make_shared<Scan>(min, ascii, utf16);
    // Merges the two queues by offset. A run may leave only when the other encoding can no longer
    // deliver an earlier one. That bound is the other queue's front or, if the queue is empty, the
    // offset its scanner still has pending. An ASCII run at 64 waits while UTF-16 is pending at 48
    // and goes out once that moves to 80. A scanner that is off or finished sets no limit, so its
    // bound is the largest value.
    auto drain = [this, scan](bool final) {
        std::vector<StringRun> ready;
        for (;;) {
            const std::uint64_t bound_a =
                !scan->from_a.empty()
                    ? scan->from_a.front().offset
                    : (scan->ascii && !final ? scan->a.pending_offset() : UINT64_MAX);
            const std::uint64_t bound_w =
                !scan->from_w.empty()
                    ? scan->from_w.front().offset
                    : (scan->utf16 && !final ? scan->w.pending_offset() : UINT64_MAX);
            // Here <= and below <, so at equal offsets the ASCII run comes first and exactly one
            // branch applies.
            if (!scan->from_a.empty() && scan->from_a.front().offset <= bound_w) {
                ready.push_back(std::move(scan->from_a.front()));
                scan->from_a.pop_front();
            } else if (!scan->from_w.empty() && scan->from_w.front().offset < bound_a) {
                ready.push_back(std::move(scan->from_w.front()));
                scan->from_w.pop_front();
            } else {
                break;
            }
        }
        if (ready.empty()) return;
        std::lock_guard<std::mutex> lock(m_found_lock);
        // Every run is counted, but only the first kMaxRuns are stored. ShowCount can therefore
        // give the full total and tell that the list was cut.
        for (StringRun& r : ready)
            if (m_total++ < kMaxRuns) m_found.push_back(std::move(r));
    };
    const StringRunSink keep_a = [scan](const StringRun& r) { scan->from_a.push_back(r); };
    const StringRunSink keep_w = [scan](const StringRun& r) { scan->from_w.push_back(r); };
    const std::int64_t length = m_host.Length();
    ShowCount(true);
    // With no bytes, no job is started, so the working label is taken back here.
    if (length <= 0) {
        ShowCount(false);
        return;
    }
    m_poll.start();
    m_job.Start(
        0, length,
        [scan, keep_a, keep_w, drain](std::span<const std::uint8_t> block) {
            if (scan->ascii) scan->a.feed(block, keep_a);
            if (scan->utf16) scan->w.feed(block, keep_w);
            drain(false);
        },
        [this, scan, keep_a, keep_w, drain](bool) {
            // finish() hands over a run that reaches the end of the data. It must come before the
            // final drain, which lifts both bounds and empties the queues. This callback also
            // touches the timer, model and label, so it has to run on the panel's thread.
            if (scan->ascii) scan->a.finish(keep_a);
            if (scan->utf16) scan->w.finish(keep_w);
            drain(true);
            m_poll.stop();
            // Takes the last batch, which the stopped timer would no longer fetch.
            // ShowCount(false) comes after it because TakeFound may still write the working label.
            TakeFound();
            ShowCount(false);
        });
}

void CStringsPanel::TakeFound() {
    std::vector<StringRun> found;
    {
        std::lock_guard<std::mutex> lock(m_found_lock);
        // Only the swap happens under the lock, so the worker does not wait while the model and
        // view take in the rows.
        found.swap(m_found);
    }
    m_runs.Append(std::move(found));
    if (m_job.Running()) ShowCount(true);
}

// Copies the total under the lock, as the worker may be raising it, and builds the text outside.
void CStringsPanel::ShowCount(bool working) {
    std::size_t total;
    {
        std::lock_guard<std::mutex> lock(m_found_lock);
        total = m_total;
    }
    QString text =
        UiText(kStringsCountBefore) + QString::number(total) + UiText(kStringsCountAfter);
    if (total > kMaxRuns) text += UiText(kStringsCapped).arg(kMaxRuns);
    if (working) text = UiText(kStringsWorking) + QStringLiteral(" ") + text;
    m_status->setText(text);
}

void CStringsPanel::OnActivated(const QModelIndex& index) {
    if (!index.isValid()) return;
    // The index belongs to the filtered view, whose rows differ from those of m_runs once a filter
    // hides some.
    const QModelIndex source = m_filtered.mapToSource(index);
    const StringRun& run = m_runs.Run(source.row());
    const std::int64_t width = run.encoding == StringEncoding::ascii ? 1 : 2;
    const auto from = static_cast<std::int64_t>(run.offset);
    // The text's size is scaled to bytes in the file: a UTF-16 run of size 5 at offset 256 selects
    // from 256 to 266, an ASCII one to 261.
    m_host.SelectRange(from, from + static_cast<std::int64_t>(run.text.size()) * width);
}

}  // namespace korvane
