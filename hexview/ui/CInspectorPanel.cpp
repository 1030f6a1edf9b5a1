/*
 * Fills a two-column table with readings of the bytes at the host's caret and turns an edited
 * value back into bytes. Caret, byte and file notices from the host all lead to Refresh, which
 * reads a short window and rewrites the value column. An edit goes the other way: OnItemChanged
 * encodes the text, hands the bytes to the host's Overwrite, then refreshes. Both paths find a
 * field by the key stored in its cells, and m_filling keeps the table's own updates from being
 * taken for edits.
 */
#include "hexview/ui/CInspectorPanel.h"
#include "platform/ui/Translation.h"

#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "disasm/instruction.h"
#include "disasm/listing.h"
#include "hexview/data_inspector.h"
#include "hexview/hex_panel_texts.h"
#include "platform/text_escape.h"

namespace korvane {
namespace {

// The item role under which both cells of a row carry the field's key, apart from the label shown,
// which differs from the key in the two instruction rows.
constexpr int kKeyRole = Qt::UserRole;

// The instruction at the start of `bytes` as the listing writes it, with its length.
QString instruction_text(const std::vector<std::uint8_t>& bytes, CpuMode mode) {
    if (bytes.empty()) return {};
    // The decoder reads a padded window: give it the bytes there are, zeros after them.
    std::vector<std::uint8_t> window(bytes);
    // The decoder is still told the true count, bytes.size(), so the zeros serve as padding and
    // not as data.
    window.resize(64, 0);
    DecodedInstruction insn{};
    reset_instruction(insn);
    insn.address = 0;
    std::uint32_t index = 0;
    decode_instruction(insn, window.data(), static_cast<std::uint32_t>(bytes.size()), index, mode);
    upper_case_text(insn);
    // index comes back on the instruction's last byte, so a one-byte instruction leaves 0 and is
    // shown as 1 B.
    return QString::fromUtf8(escape_text(insn.text)) + QStringLiteral("  (") +
           QString::number(index + 1) + QStringLiteral(" B)");
}

}  // namespace

CInspectorPanel::CInspectorPanel(HexPanelHost& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_table(new QTableWidget(this)), m_note(new QLabel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_table);
    layout->addWidget(m_note);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels(
        {UiText(kInspectorFieldColumn), UiText(kInspectorValueColumn)});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    const auto fields = inspector_fields();
    // The two extra rows are the 32-bit and 64-bit instruction rows added after the loop.
    m_table->setRowCount(static_cast<int>(fields.size()) + 2);
    int row = 0;
    // The key goes into both cells because RowOf searches column 0, while OnItemChanged is handed
    // the item of column 1. Only a writable field's value cell gets the editable flag.
    auto add_row = [this, &row](const QString& key, const QString& label, bool writable) {
        auto* name = new QTableWidgetItem(label);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        name->setData(kKeyRole, key);
        auto* value = new QTableWidgetItem;
        value->setData(kKeyRole, key);
        value->setFlags(writable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                 : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_table->setItem(row, 0, name);
        m_table->setItem(row, 1, value);
        ++row;
    };
    for (const InspectorFieldInfo& f : fields) {
        const QString key = QString::fromLatin1(f.key.data(), static_cast<int>(f.key.size()));
        add_row(key, key, f.writable);
    }
    add_row(QStringLiteral("x86_32"), UiText(kInspectorX86_32), false);
    add_row(QStringLiteral("x86_64"), UiText(kInspectorX86_64), false);
    m_table->resizeColumnToContents(0);
    // Connected after the rows are built, so that filling the table here does not reach
    // OnItemChanged.
    connect(m_table, &QTableWidget::itemChanged, this, &CInspectorPanel::OnItemChanged);
    connect(&m_host, &HexPanelHost::caretChanged, this, &CInspectorPanel::Refresh);
    connect(&m_host, &HexPanelHost::bytesChanged, this, &CInspectorPanel::Refresh);
    connect(&m_host, &HexPanelHost::fileChanged, this, &CInspectorPanel::Refresh);
    Refresh();
}

int CInspectorPanel::RowOf(const QString& key) const {
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (m_table->item(r, 0)->data(kKeyRole).toString() == key) return r;
    return -1;
}

// Rebuilds every reading from the caret's current position. It also resets the note, so a caller
// with a message of its own must set it afterwards.
void CInspectorPanel::Refresh() {
    const std::int64_t caret = m_host.CaretOffset();
    const std::int64_t length = m_host.Length();
    std::vector<std::uint8_t> bytes;
    // At most 16 bytes, fewer near the end: with length 100 and caret 90 the window holds 10. A
    // caret outside the data, or exactly at its end, leaves the window empty.
    if (caret >= 0 && caret < length) bytes = m_host.Bytes(caret, std::min(length, caret + 16));
    // setText emits itemChanged, which would otherwise come back to OnItemChanged as if the user
    // had typed the value.
    m_filling = true;
    const auto values = inspect_bytes(bytes);
    for (const InspectorValue& v : values) {
        const int row = RowOf(QString::fromLatin1(v.key.data(), static_cast<int>(v.key.size())));
        // A value whose key has no row is skipped. A value without text blanks its cell, so no
        // reading from the previous caret stays behind.
        if (row < 0) continue;
        m_table->item(row, 1)->setText(v.text ? QString::fromUtf8(escape_text(*v.text))
                                              : QString());
    }
    m_table->item(RowOf(QStringLiteral("x86_32")), 1)
        ->setText(instruction_text(bytes, CpuMode::Bits32));
    m_table->item(RowOf(QStringLiteral("x86_64")), 1)
        ->setText(instruction_text(bytes, CpuMode::Bits64));
    m_filling = false;
    m_note->setText(bytes.empty() ? UiText(kInspectorNoData) : QString());
}

// Writes an edited value at the caret. Changes made by Refresh and changes outside the value
// column are ignored.
void CInspectorPanel::OnItemChanged(QTableWidgetItem* item) {
    if (m_filling || item->column() != 1) return;
    // The byte arrays are named locals because the string views passed to the encoder point into
    // them.
    const QByteArray key = item->data(kKeyRole).toString().toLatin1();
    const QByteArray text = item->text().trimmed().toUtf8();
    std::vector<std::uint8_t> bytes;
    const std::string error =
        encode_inspector_value(std::string_view(key.data(), key.size()),
                               std::string_view(text.data(), text.size()), bytes);
    QString note = QString::fromUtf8(error);
    const std::int64_t caret = m_host.CaretOffset();
    if (error.empty()) {
        // The whole value must fit, since the write may not lengthen the data: four bytes at caret
        // 8 of 10 would end at 12, so nothing is written and the note says there is no data.
        if (caret < 0 || caret + static_cast<std::int64_t>(bytes.size()) > m_host.Length())
            note = UiText(kInspectorNoData);
        else
            note = m_host.Overwrite(caret, bytes);
    }
    Refresh();  // shows the bytes as they now are, whether the write was taken or not
    // Set last, because Refresh has just overwritten the note.
    m_note->setText(note);
}

}  // namespace korvane
