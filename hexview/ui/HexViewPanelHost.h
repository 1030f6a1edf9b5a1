#pragma once
// The panels' view of a CHexView: its bytes (a worker reads the piece table as it was when its
// pass started, directly from the sources), caret, selection, a range shown and bytes overwritten
// as one undo step through the buffer, so the view and its history see the change as any edit.

#include <functional>
#include <string>

#include "hexview/hex_buffer.h"
#include "hexview/ui/CHexView.h"
#include "hexview/ui/HexPanelHost.h"

namespace korvane {

class HexViewPanelHost : public HexPanelHost, private HexBufferObserver {
    Q_OBJECT

public:
    // `path` tells the file shown (its bytes), empty for none.
    HexViewPanelHost(CHexView& view, std::function<std::string()> path, QObject* parent = nullptr);
    ~HexViewPanelHost() override;

    std::int64_t Length() const override;
    std::vector<std::uint8_t> Bytes(std::int64_t from, std::int64_t to) const override;
    Reader SnapshotReader() const override;
    std::int64_t CaretOffset() const override;
    std::pair<std::int64_t, std::int64_t> SelectionRange() const override;
    void SelectRange(std::int64_t from, std::int64_t to) override;
    void ShowOffset(std::int64_t offset) override;
    QString Overwrite(std::int64_t at, const std::vector<std::uint8_t>& bytes) override;
    std::string FilePath() const override;

    // The main window loaded another file (or none) into the view.
    void NotifyFileChanged() { emit fileChanged(); }

private:
    void OnBytesChanging() override { emit bytesChanging(); }
    void OnBytesChanged(const HexChange&) override {}

    CHexView& m_view;
    std::function<std::string()> m_path;
};

}  // namespace korvane
