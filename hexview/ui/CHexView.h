#pragma once
// The hex view control: shows and edits its own copy of a byte buffer as
// offset, hex and character columns. All rules (layout, row texts,
// scrolling, caret, selection, keys, mouse, editing, clipboard commands) are
// in the Qt-free HexModel; this widget measures the font, draws the visible
// rows off-screen and blits them, drives the two scroll bars, draws the
// blinking block caret, turns Qt's events into the model's calls and reaches
// the system clipboard.

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "hexview/hex_model.h"
#include "hexview/ui/HexSearchRunner.h"
#include "hexview/ui/HexSystemClipboard.h"

class QMenu;

namespace korvane {

class CHexFindBar;
class CHexGotoBar;

class CHexView : public QAbstractScrollArea, private HexViewObserver {
    Q_OBJECT

public:
    // Request codes for Scroll(): the vertical scroll bar's requests.
    enum ScrollRequest : int {
        LineUp = kScrollLineUp,
        LineDown = kScrollLineDown,
        PageUp = kScrollPageUp,
        PageDown = kScrollPageDown,
        ThumbPosition = kScrollThumbPosition,
        ThumbTrack = kScrollThumbTrack,
        Top = kScrollTop,
        Bottom = kScrollBottom,
        EndScroll = kScrollEndScroll,
    };

    explicit CHexView(QWidget* parent = nullptr);
    ~CHexView() override;

    // Takes over a copy of n bytes; the caller keeps the source. Clears the
    // selection, puts the caret on the high digit of byte 0 and scrolls to the
    // top. Returns false (the view then has no data) when the copy cannot be
    // allocated.
    bool SetData(const uint8_t* source, int64_t n);
    // The same without a copy: the view takes ownership of `data` (at least n
    // bytes). Returns false and changes nothing for a null block with n > 0 or
    // a negative n.
    bool SetData(std::unique_ptr<uint8_t[]> data, int64_t n);
    bool SetData(korvane::FileBuffer data, int64_t n);
    // Shows a file read on demand, whatever its size.
    bool SetSource(std::shared_ptr<FileSource> file);
    // Copies the first min(n, GetLength()) bytes out; returns GetLength().
    int64_t GetData(uint8_t* destination, int64_t n) const;
    // Number of bytes; 0 while there is no data.
    int64_t GetLength() const;
    // Byte i (within the data), and the bytes of [from, to).
    uint8_t At(int64_t i) const { return m_model.At(i); }
    std::vector<uint8_t> Bytes(int64_t from, int64_t to) const { return m_model.Bytes(from, to); }
    bool HasData() const;
    // Unsaved edits, and whether typing is refused.
    bool IsModified() const { return m_model.Modified(); }
    bool IsReadOnly() const { return m_model.ReadOnly(); }

    // Shows or hides the three columns; the layout is recomputed at the next
    // paint, and the caret keeps its column and byte, drawn where that byte
    // now is (not drawn while its column is hidden).
    void SetColumns(bool offset, bool hex, bool ascii);
    // Stores a selection (anchor, end; -1, -1 for none), redraws and shows
    // the caret again where it was.
    void ResetSelection(int64_t anchor, int64_t end);
    // One vertical scroll request (ScrollRequest); `position` is the row for
    // ThumbTrack.
    void Scroll(int request, int position);
    // Puts the caret on byte p in the current caret column; hidden when that
    // point lies outside the client area.
    void PlaceCaret(int64_t p);
    // Sets both scroll bars from the last layout.
    void UpdateScrollBars();

    // The editing commands of the Edit menu, the context menu and the Ctrl
    // keys. Each does nothing while the view has no data.
    void Copy();
    void Cut();
    void Paste();
    void Clear();
    void SelectAll();
    void Undo();
    void Redo();
    bool CanUndo() const { return m_model.CanUndo(); }
    bool CanRedo() const { return m_model.CanRedo(); }
    // The selection as a YARA hex string ("{ 4D 5A 90 00 }") on the clipboard as text; nothing
    // without a non-empty selection.
    void CopyAsYaraHex();
    // Selects n bytes at p, shows their row and puts the caret on the first (a search hit found
    // elsewhere); nothing when the range passes the data's end.
    void SelectBytes(uint64_t p, uint64_t n);

    // Marks the picture stale and schedules a repaint.
    void Redraw();
    // The picture a paint shows (without the caret), at the viewport's size;
    // computes the layout first when it is dirty, as a paint does.
    QImage RenderImage();
    // Menu 146 as it pops up now, greyed by the rules; its actions run the
    // view's commands. The caller owns the menu.
    QMenu* CreateContextMenu();

    // The find bar (Ctrl+F) and the go-to bar (Ctrl+G) under the rows; one
    // at a time. Closing gives the focus back to the view.
    // A narrow widget drawn between the rows and the vertical scroll bar (the entropy strip);
    // the view takes it as a child and gives it the rows' height. Hidden, it takes no room.
    void SetSideStrip(QWidget* strip);
    void ShowSideStrip(bool show);
    QWidget* SideStrip() const { return m_side_strip; }
    void OpenFindBar();
    void OpenGotoBar();
    void CloseBars();
    CHexFindBar* FindBar() const { return m_find_bar; }
    CHexGotoBar* GotoBar() const { return m_goto_bar; }
    HexSearchRunner& Search() { return m_search; }

    // The view's state. Changes go through the model's operations and safe
    // setters; the view follows through the model's notices.
    HexModel& Model() { return m_model; }
    const HexModel& Model() const { return m_model; }
    const QFont& ViewFont() const { return m_font; }
    // Whether the caret is created and shown (it blinks while shown), and the
    // block it covers in viewport pixels.
    bool IsCaretShown() const { return m_model.CaretShown(); }
    QRect CaretRect() const;

signals:
    // The bytes from `position` on changed: `removed` bytes gave way to `inserted`.
    void bytesChanged(qint64 position, qint64 removed, qint64 inserted);
    // Typing or an edit was refused because the file is read-only; `note` says so.
    void editRefused(const QString& note);
    void caretChanged();
    void selectionChanged();
    // Ctrl+B: the user asks to name the selection as a bookmark.
    void bookmarkRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // HexViewObserver
    void OnBytesChanged(const HexChange& change) override;
    void OnRedraw() override;
    void OnCaretChanged() override;
    void OnSelectionChanged() override;
    void OnScrollPosition() override;
    void OnRefused(const char* message) override;
    void OnReadOnlyNote(const char* note) override;

    // The handlers Qt's events come through: the key's own handling, then
    // each character it types; the left button's press, moves and release.
    void OnKeyDown(QKeyEvent* event);
    void OnChar(int ch, bool ctrl);
    void OnLButtonDown(Qt::KeyboardModifiers modifiers, const QPoint& point);
    void OnMouseMove(Qt::MouseButtons buttons, const QPoint& point);
    void OnLButtonUp();
    void OnContextMenu(const QPoint& global);
    void FindFromBar(bool forward);
    void OnSearchFinished(qint64 offset, qint64 length, bool wrapped);
    void GoFromBar(const QString& text);
    void LayoutBars(bool bar_changed);
    void OnVScrollAction(int action);
    void OnVScrollValue(int value);
    void OnHScrollAction(int action);
    bool LayoutIfDirty();
    void Render(QImage& image) const;
    void OnBlink();

    HexModel m_model;
    HexSearchRunner m_search{m_model};  // after the model: stopped before the bytes go
    HexSystemClipboard m_clipboard;
    QWidget* m_side_strip = nullptr;
    CHexFindBar* m_find_bar = nullptr;
    CHexGotoBar* m_goto_bar = nullptr;
    QTimer m_progress_timer;
    QString m_count_note;  // the match count of the current pattern, when cheap
    bool m_last_forward = true;
    QFont m_font;
    QImage m_picture;  // the off-screen copy of the viewport
    bool m_picture_dirty = true;
    bool m_place_caret_after_layout = false;  // data taken over, columns changed
    bool m_bar_changed_page = false;          // a bar opened or closed since the last layout
    bool m_in_bar_action = false;             // inside a scroll bar's own request
    bool m_setting_bar = false;               // the view itself is moving the bar
    // A left press waiting to become a drag (pointer moved far enough with the
    // button held) or a plain click (released first).
    bool m_press_pending = false;
    QPoint m_press_pos;
    bool m_blink_on = true;
    QRect m_drawn_caret;  // where the caret was last drawn
    QTimer m_blink_timer;
};

}  // namespace korvane
