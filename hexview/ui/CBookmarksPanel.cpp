/*
 * Keeps the open file's bookmarks in a three-column table and in the shared store. Table row i is
 * m_marks[i], and edits go to m_marks first, then Show rebuilds the table where rows changed and
 * Store writes the list back. Reload goes the other way, filling m_marks from the store whenever
 * the host reports another file. The path and size remembered in m_path and m_size tell the store
 * which file the list belongs to.
 */
#include "hexview/ui/CBookmarksPanel.h"
#include "platform/ui/Translation.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "hexview/hex_panel_texts.h"

namespace korvane {
namespace {

// At least eight upper-case hex digits, padded with zeros: 0x1a2b gives 00001A2B. Longer values
// keep all their digits.
QString hex_text(std::uint64_t v) {
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

CBookmarksPanel::CBookmarksPanel(HexPanelHost& host, std::shared_ptr<BookmarkStore> store,
                                 QWidget* parent)
    : QWidget(parent), m_host(host), m_store(std::move(store)), m_table(new QTableWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_table);
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({UiText(kBookmarkNameColumn), UiText(kBookmarkOffsetColumn),
                                        UiText(kBookmarkLengthColumn)});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-click is not among the edit triggers, because it selects the bookmark's bytes; a name
    // is edited by the edit key or by clicking a row already selected.
    m_table->setEditTriggers(QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::SelectedClicked);
    m_table->installEventFilter(this);
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { OnActivated(row); });
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Show fills cells through the same signal, so without m_filling each refill would write
        // the store. Column 0, the name, is the one column that can be edited.
        if (m_filling || item->column() != 0) return;
        m_marks[static_cast<std::size_t>(item->row())].name = item->text().toStdString();
        Store();
    });
    connect(&m_host, &HexPanelHost::fileChanged, this, &CBookmarksPanel::Reload);
    Reload();
}

// Without a store or a file path the list ends up empty, and Show clears the table.
void CBookmarksPanel::Reload() {
    m_path = m_host.FilePath();
    m_size = m_host.Length();
    m_marks.clear();
    if (m_store && !m_path.empty()) {
        std::string error;
        if (!m_store->load(error))
            emit problem(UiText(kBookmarkStoreFailed).arg(QString::fromStdString(error)));
        m_marks = m_store->for_file(m_path, static_cast<std::uint64_t>(m_size));
    }
    Show();
}

void CBookmarksPanel::Show() {
    m_filling = true;
    m_table->setRowCount(static_cast<int>(m_marks.size()));
    for (std::size_t i = 0; i < m_marks.size(); ++i) {
        const int row = static_cast<int>(i);
        m_table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(m_marks[i].name)));
        for (int c = 1; c < 3; ++c) {
            auto* item =
                new QTableWidgetItem(hex_text(c == 1 ? m_marks[i].offset : m_marks[i].length));
            // Leaving out the editable flag keeps offset and length read-only.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_table->setItem(row, c, item);
        }
    }
    m_filling = false;
}

void CBookmarksPanel::Store() {
    if (!m_store || m_path.empty()) return;
    std::string error;
    // Another window may have changed the store since it was read: read it again, put this
    // file's bookmarks in, and write it back. A store that cannot be read is not written over:
    // the other files' bookmarks in it would be lost.
    if (!m_store->load(error)) {
        emit problem(QString::fromUtf8(kBookmarkStoreFailed).arg(QString::fromStdString(error)));
        return;
    }
    // Replaces this file's whole list in the freshly loaded store, so removed bookmarks go too.
    m_store->set_for_file(m_path, static_cast<std::uint64_t>(m_size), m_marks);
    if (!m_store->save(error))
        emit problem(UiText(kBookmarkStoreFailed).arg(QString::fromStdString(error)));
}

QString CBookmarksPanel::AddSelection(const QString& name) {
    if (m_path.empty() || m_host.Length() <= 0) return UiText(kBookmarkNeedsFile);
    auto [from, to] = m_host.SelectionRange();
    // With nothing selected the bookmark covers the one byte at the caret: a caret at 0x40 gives
    // 0x40 to 0x41, length 1.
    if (from < 0 || to <= from) {
        from = std::max<std::int64_t>(0, m_host.CaretOffset());
        to = std::min(m_host.Length(), from + 1);
    }
    QString chosen = name;
    if (chosen.isEmpty()) {
        bool ok = false;
        chosen = QInputDialog::getText(this, UiText(kBookmarkAdd), UiText(kBookmarkNamePrompt),
                                       QLineEdit::Normal,
                                       hex_text(static_cast<std::uint64_t>(from)), &ok);
        // Backing out of the prompt is no error, so the caller gets the same empty text as after
        // success.
        if (!ok || chosen.isEmpty()) return {};
    }
    // The length may have changed since Reload, and Store files the bookmarks under m_size.
    m_size = m_host.Length();
    m_marks.push_back({chosen.toStdString(), static_cast<std::uint64_t>(from),
                       static_cast<std::uint64_t>(to - from)});
    Show();
    Store();
    return {};
}

void CBookmarksPanel::Remove(int row) {
    // The table's current row is -1 when there is none, so Delete on an empty table ends here.
    if (row < 0 || row >= static_cast<int>(m_marks.size())) return;
    m_marks.erase(m_marks.begin() + row);
    Show();
    Store();
}

void CBookmarksPanel::OnActivated(int row) {
    if (row < 0 || row >= static_cast<int>(m_marks.size())) return;
    const Bookmark& b = m_marks[static_cast<std::size_t>(row)];
    const auto from = static_cast<std::int64_t>(b.offset);
    // The store holds offset and length, the host takes two ends: offset 0x10 with length 4
    // selects from 0x10 to 0x14.
    m_host.SelectRange(from, from + static_cast<std::int64_t>(b.length));
}

bool CBookmarksPanel::eventFilter(QObject* watched, QEvent* event) {
    // While a name is edited the keys go to the editor, not to the table.
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true keeps the key from the table, which would otherwise handle it as well.
        if (key->key() == Qt::Key_Delete) {
            Remove(m_table->currentRow());
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            OnActivated(m_table->currentRow());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvane
