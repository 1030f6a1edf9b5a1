#pragma once
// What the panels beside the hex view need from it, and nothing more: the bytes (read on the GUI
// thread, or through a reader of the bytes as they are now that any thread may use until the
// bytes change), the caret and selection, a way to show a range and to overwrite bytes as one
// undoable edit, and the file's path. The main window gives the panels its view through one of
// these; the panels' tests give them a plain buffer.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class HexPanelHost : public QObject {
    Q_OBJECT

public:
    // Copies [from, from + n) into out; false when some byte could not be read.
    using Reader = std::function<bool(std::int64_t from, std::uint8_t* out, std::size_t n)>;

    using QObject::QObject;

    virtual std::int64_t Length() const = 0;
    // The bytes of [from, to) within the data (GUI thread).
    virtual std::vector<std::uint8_t> Bytes(std::int64_t from, std::int64_t to) const = 0;
    // A reader of the bytes as they are now, for a worker thread; it must not be used after
    // bytesChanging.
    virtual Reader SnapshotReader() const = 0;
    virtual std::int64_t CaretOffset() const = 0;
    // The selection as a half-open range [first, second), or (-1, -1) for none.
    virtual std::pair<std::int64_t, std::int64_t> SelectionRange() const = 0;
    // Selects [from, to) and scrolls it into view.
    virtual void SelectRange(std::int64_t from, std::int64_t to) = 0;
    // Scrolls so that `offset` is shown, the caret on it.
    virtual void ShowOffset(std::int64_t offset) = 0;
    // Overwrites bytes from `at` on (within the data) as one edit the user can take back; empty
    // on success, else what to tell the user.
    virtual QString Overwrite(std::int64_t at, const std::vector<std::uint8_t>& bytes) = 0;
    // The loaded file's path (its bytes), empty when the bytes come from nowhere on disk.
    virtual std::string FilePath() const = 0;

signals:
    // Every reader from SnapshotReader must stop before this returns (the panels wait).
    void bytesChanging();
    void bytesChanged();
    void caretChanged();
    void selectionChanged();
    // Other bytes from another file (or none) are shown now.
    void fileChanged();
};

}  // namespace korvane
