// The clipboard commands and context menu 146.
#include <algorithm>
#include <new>

#include "hexview/hex_model.h"
#include "hexview/hex_texts.h"

namespace korvane {

// Offers the selected bytes to the clipboard and returns what Put reports, which Cut relies on
// before it deletes.
bool HexModel::Copy() {
    if (!HasData() || m_clipboard == nullptr) return false;
    // Without a selection (the Edit menu's Copy) both forms are empty.
    const HexSelection s = Selection();
    const int64_t lo = s.active ? s.lo : 0;
    const int64_t hi = s.active ? s.hi : 0;
    // Checked before Bytes builds its copy, so an oversized selection costs no memory.
    if (hi - lo > kHexCopyLimit) {
        m_observer->OnRefused(kHexCopyTooLong);
        return false;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = Bytes(lo, hi);
    } catch (const std::bad_alloc&) {
        m_observer->OnRefused(kHexNoMemory);
        return false;
    }
    return m_clipboard->Put(bytes.data(), bytes.size(), m_caret_mode);
}

void HexModel::Cut() {
    if (!HasData() || !HasSelection()) return;
    // Checked before Copy, so a refused cut leaves the clipboard as it was.
    if (ReadOnly()) {
        Refuse(HexEdit::read_only);
        return;
    }
    const HexSelection s = Selection();
    // Bytes that did not reach the clipboard stay in the view.
    if (!Copy()) return;
    DeleteRange(s.lo, s.hi);
    Redraw();
}

void HexModel::Clear() {
    if (!HasData() || !HasSelection()) return;
    const HexSelection s = Selection();
    // The caret moves to the selection's start, a position that still makes sense once the bytes
    // after it are gone.
    SetCaret(s.lo);
    DeleteRange(s.lo, s.hi);
    PlaceCaret(m_caret);
    Redraw();
}

void HexModel::Paste() {
    if (!HasData() || m_clipboard == nullptr) return;
    try {
        // PasteBytes runs inside Take, so this handler also covers running out of memory while
        // pasting.
        m_clipboard->Take([this](const HexPaste& paste) { PasteBytes(paste); });
    } catch (const std::bad_alloc&) {
        m_observer->OnRefused(kHexNoMemory);
    }
}

void HexModel::PasteBytes(const HexPaste& paste) {
    if (!HasData()) return;
    // Compared as size_t before the cast below, which could turn a huge size negative.
    if (paste.length() > static_cast<size_t>(kHexMaxLength)) {
        Refuse(HexEdit::too_long);
        return;
    }
    const int64_t size = static_cast<int64_t>(paste.size);
    // The caret returns to this offset afterwards; it does not move behind the pasted bytes.
    const int64_t remembered = m_caret;
    // The selection's bytes are replaced in one move of the tail; without a
    // selection the bytes go before the caret's byte, or after it when the
    // caret is on a low digit.
    int64_t first = std::min(m_caret + (m_caret_mode == kCaretLow ? 1 : 0), GetLength());
    // An empty range makes ReplaceRange a pure insert. With the caret on byte 5, that is at 5 from
    // the high digit and at 6 from the low one, but never past the end.
    int64_t last = first;
    if (HasSelection()) {
        const HexSelection s = Selection();
        first = s.lo;
        last = s.hi;
    }
    const HexEdit result =
        Buffer().ReplaceRange(first, last, paste.bytes, size, paste.zero_after ? 1 : 0);
    // On refusal the selection and caret are still untouched.
    if (result != HexEdit::done) {
        Refuse(result);
        return;
    }
    ResetSelection(-1, -1);
    SetCaret(remembered);
    // Replacing a long selection with fewer bytes can shorten the data, so the top row is checked
    // before the caret is placed.
    KeepTopWithinData();
    m_layout_dirty = true;
    PlaceCaret(m_caret);
    Redraw();
}

void HexModel::SelectAll() {
    if (!HasData()) return;
    StoreSelection(0, GetLength());
    HideCaret();
    Redraw();
}

// Gives one flag per entry of kHexContextMenu, in the same order, so callers can match them by
// index.
std::vector<bool> HexModel::ContextMenuEnabled(const HexClipboardOffer& offer) const {
    std::vector<bool> enabled;
    const bool selection = HasSelection();
    // An offer that was not examined counts as pasteable; Paste is greyed only when a look found
    // neither form.
    const bool paste = !offer.examined || offer.exact || offer.text;
    for (const MenuCommand& item : kHexContextMenu) {
        switch (item.command) {
        case kCmdHexUndo: enabled.push_back(CanUndo()); break;
        case kCmdHexRedo: enabled.push_back(CanRedo()); break;
        case kCmdHexCut:
        case kCmdHexCopy:
        case kCmdHexClear: enabled.push_back(selection); break;
        case kCmdHexPaste: enabled.push_back(paste); break;
        default: enabled.push_back(true); break;
        }
    }
    return enabled;
}

// True means the command was recognised, even if it was refused or had nothing to do; false leaves
// it to the caller.
bool HexModel::OnCommand(unsigned command) {
    switch (command) {
    case kCmdHexClear: Clear(); return true;
    case kCmdHexCopy: Copy(); return true;
    case kCmdHexCut: Cut(); return true;
    case kCmdHexPaste: Paste(); return true;
    case kCmdHexSelectAll: SelectAll(); return true;
    case kCmdHexUndo: Undo(); return true;
    case kCmdHexRedo: Redo(); return true;
    default: return false;
    }
}

}  // namespace korvane
