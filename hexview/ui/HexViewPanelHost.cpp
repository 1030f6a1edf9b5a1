#include "hexview/ui/HexViewPanelHost.h"

#include <algorithm>

#include "hexview/hex_texts.h"
#include "platform/ui/Translation.h"

namespace korvane {

HexViewPanelHost::HexViewPanelHost(CHexView& view, std::function<std::string()> path,
                                   QObject* parent)
    : HexPanelHost(parent), m_view(view), m_path(std::move(path)) {
    m_view.Model().Buffer().AddObserver(this);
    connect(&m_view, &CHexView::bytesChanged, this, [this] { emit bytesChanged(); });
    connect(&m_view, &CHexView::caretChanged, this, [this] { emit caretChanged(); });
    connect(&m_view, &CHexView::selectionChanged, this, [this] { emit selectionChanged(); });
}

HexViewPanelHost::~HexViewPanelHost() {
    m_view.Model().Buffer().RemoveObserver(this);
}

std::int64_t HexViewPanelHost::Length() const {
    return m_view.GetLength();
}

std::vector<std::uint8_t> HexViewPanelHost::Bytes(std::int64_t from, std::int64_t to) const {
    return m_view.Bytes(from, to);
}

HexPanelHost::Reader HexViewPanelHost::SnapshotReader() const {
    // The tree is persistent: this copy keeps the pieces as they are now while the view edits on.
    PieceTable table = m_view.Model().Buffer().Table();
    return [table](std::int64_t from, std::uint8_t* out, std::size_t n) {
        return table.Read(from, out, n, true);
    };
}

std::int64_t HexViewPanelHost::CaretOffset() const {
    return m_view.HasData() ? m_view.Model().Caret() : -1;
}

std::pair<std::int64_t, std::int64_t> HexViewPanelHost::SelectionRange() const {
    const HexSelection s = m_view.Model().Selection();
    if (!s.active || s.hi <= s.lo) return {-1, -1};
    return {s.lo, s.hi};
}

void HexViewPanelHost::SelectRange(std::int64_t from, std::int64_t to) {
    if (from < 0 || to <= from) return;
    m_view.SelectBytes(static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(to - from));
    m_view.setFocus();
}

void HexViewPanelHost::ShowOffset(std::int64_t offset) {
    if (!m_view.HasData()) return;
    m_view.Model().GoTo(
        std::clamp<std::int64_t>(offset, 0, std::max<std::int64_t>(0, Length() - 1)));
    m_view.Redraw();
}

QString HexViewPanelHost::Overwrite(std::int64_t at, const std::vector<std::uint8_t>& bytes) {
    const auto n = static_cast<std::int64_t>(bytes.size());
    if (at < 0 || n > Length() - at) return UiText(kHexNotice);
    HexBuffer& buffer = m_view.Model().Buffer();
    buffer.EndTypingRun();
    const HexEdit result = buffer.ReplaceRange(at, at + n, bytes.data(), n);
    buffer.EndTypingRun();
    m_view.Redraw();
    switch (result) {
    case HexEdit::done: return {};
    case HexEdit::read_only: return UiText(kHexReadOnlyNote);
    case HexEdit::no_memory: return UiText(kHexNoMemory);
    default: return UiText(kHexTooLong);
    }
}

std::string HexViewPanelHost::FilePath() const {
    return m_path ? m_path() : std::string();
}

}  // namespace korvane
