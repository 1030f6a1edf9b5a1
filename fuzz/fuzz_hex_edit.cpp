// Random sequences of hex view editing operations (keys, typing, mouse,
// clipboard commands, scrolling, column changes, direct edits) on a random
// buffer. After every step: the caret lies within the data, the selection
// within 0 ... length, the top within the data, and the bytes equal a plain
// vector that receives the same edits, worked out from the state the model
// had before the step. Undo and redo (keys, commands, direct calls) must bring back exactly the
// bytes the reference had after the step they return to, however the steps were grouped.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hexview/hex_clipboard.h"
#include "hexview/hex_model.h"
#include "require.h"

namespace {

using namespace korvane;

// Both sizes go to Layout. kLine also sets the view height in the entry point, where the extra
// kLine / 2 makes the last row a partial one: 3 rows give 3 * 14 + 7 = 49.
constexpr int kCell = 7;
constexpr int kLine = 14;

// Keeps the last bytes the model put, in memory. The reference pastes from the same exact bytes,
// so both sides insert the same data. full is never reset, so after the first Put every later
// paste has something to insert.
struct Clipboard : HexClipboard {
    bool full = false;
    std::vector<uint8_t> exact;
    bool Put(const uint8_t* bytes, size_t n, int caret_mode) override {
        exact.assign(bytes, bytes + n);
        require(clipboard_text(bytes, n, caret_mode).size() == clipboard_text_length(n, caret_mode),
                "text length");
        full = true;
        return true;
    }
    HexClipboardOffer Offers() override { return {true, full, full}; }
    // Before the first Put, insert is not called and the result is false.
    bool Take(const std::function<void(const HexPaste&)>& insert) override {
        if (full) insert(paste_of_exact(exact.data(), exact.size()));
        return full;
    }
};

// The reference: the bytes alone, edited by plain vector operations.
using Ref = std::vector<uint8_t>;

// Erases the half-open range first ... last. A range outside the data is ignored, which lets
// callers pass caret + 1 even for an empty buffer.
void ref_erase(Ref& r, int64_t first, int64_t last) {
    if (first >= 0 && first <= last && last <= static_cast<int64_t>(r.size()))
        r.erase(r.begin() + first, r.begin() + last);
}

// at equal to the size appends; a position outside 0 ... size is ignored.
void ref_insert(Ref& r, int64_t at, const std::vector<uint8_t>& bytes) {
    if (at >= 0 && at <= static_cast<int64_t>(r.size()))
        r.insert(r.begin() + at, bytes.begin(), bytes.end());
}

// Only digits and lower-case letters count: 'A' gives -1, so ref_char leaves the byte alone for it
// in the two digit modes.
int hex_value(int ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// The bytes a paste leaves, from the model's state before it.
void ref_paste(Ref& r, const HexModel& m, const std::vector<uint8_t>& bytes) {
    // A selection is replaced: once lo ... hi is erased, lo is still a valid position and takes
    // the new bytes.
    if (m.HasSelection()) {
        const HexSelection s = m.Selection();
        ref_erase(r, s.lo, s.hi);
        ref_insert(r, s.lo, bytes);
    } else {
        // With the caret on the low digit the bytes go after the caret's byte, otherwise before
        // it. The minimum matters for an empty buffer: caret 0 in low mode would give 1, which
        // ref_insert would ignore.
        const int64_t at =
            std::min<int64_t>(m.Caret() + (m.CaretMode() == kCaretLow ? 1 : 0), r.size());
        ref_insert(r, at, bytes);
    }
}

void ref_clear(Ref& r, const HexModel& m) {
    if (!m.HasSelection()) return;
    const HexSelection s = m.Selection();
    ref_erase(r, s.lo, s.hi);
}

// Whether the caret's column is shown: Insert, Delete and Backspace edit nothing at a caret that
// cannot be seen (a caret in the offset column goes with that column).
bool caret_column_shown(const HexModel& m) {
    switch (m.CaretMode()) {
    case kCaretChar: return m.ShowAscii();
    case kCaretHigh:
    case kCaretLow: return m.ShowHex();
    default: return m.ShowOffset();
    }
}

void ref_key(Ref& r, const HexModel& m, HexKey key) {
    if ((key == HexKey::insert || key == HexKey::del) && !caret_column_shown(m)) return;
    if (key == HexKey::insert) {
        const int64_t span = int64_t{m.SelEnd()} - m.SelAnchor();
        ref_insert(r, m.Caret(),
                   std::vector<uint8_t>(static_cast<size_t>(span >= 1 ? span : 1), 0));
    } else if (key == HexKey::del) {
        if (m.HasSelection())
            ref_clear(r, m);
        else
            ref_erase(r, m.Caret(), int64_t{m.Caret()} + 1);
    }
}

void ref_char(Ref& r, const HexModel& m, const Clipboard& clip, int ch, bool ctrl) {
    if (ch == 9) return;
    if (ctrl && (ch == 1 || ch == 3 || ch == 25 || ch == 26)) return;  // Ctrl+A: select all
    if (ctrl && ch == 22) {
        if (clip.full) ref_paste(r, m, clip.exact);
        return;
    }
    if (ctrl && ch == 24) {
        ref_clear(r, m);
        return;
    }
    if (ch == 8) {
        if (m.Caret() > 0 && caret_column_shown(m)) ref_erase(r, m.Caret() - 1, m.Caret());
        return;
    }
    // Typing into a hidden column changes nothing.
    const bool shown = m.CaretMode() == kCaretChar ? m.ShowAscii() : m.ShowHex();
    if (!shown) return;
    const int32_t c = m.Caret();
    if (c >= static_cast<int32_t>(r.size())) return;
    uint8_t& b = r[static_cast<size_t>(c)];
    if (m.CaretMode() == kCaretChar) b = static_cast<uint8_t>(ch);
    const int v = hex_value(ch);
    if (v >= 0 && m.CaretMode() == kCaretHigh) b = static_cast<uint8_t>(v * 16 + (b & 0x0F));
    if (v >= 0 && m.CaretMode() == kCaretLow) b = static_cast<uint8_t>((b & 0xF0) + v);
}

void check(const HexModel& m, const Ref& r) {
    const int32_t length = m.GetLength();
    require(length == static_cast<int32_t>(r.size()), "length");
    require(m.Bytes(0, length) == r, "bytes");
    require(m.Caret() >= 0 && m.Caret() <= std::max(length - 1, 0), "caret within the data");
    require(m.CaretMode() >= 0 && m.CaretMode() <= 3, "caret mode");
    require(m.SelAnchor() >= -1 && m.SelAnchor() <= length, "anchor within 0 ... length");
    require(m.SelEnd() >= -1 && m.SelEnd() <= length, "end within 0 ... length");
    require(m.SelAnchor() >= 0 || m.SelEnd() == -1, "an end needs an anchor");
    require(m.Top() >= 0 && m.Top() <= length, "top within the data");
    const HexSelection s = m.Selection();
    require(!s.active || (0 <= s.lo && s.lo <= s.hi && s.hi <= length), "selection range");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::vector<uint8_t> start =
        in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 600));
    const int rows = in.ConsumeIntegralInRange<int>(1, 30);
    const int height = rows * kLine + kLine / 2;

    HexModel m;
    Clipboard clip;
    m.SetClipboard(&clip);
    m.SetClientSize(600, height);
    require(m.SetData(start.data(), static_cast<int32_t>(start.size())), "take the buffer");
    Ref ref = start;
    // The reference's bytes after each step of the model's history.
    std::vector<Ref> states{start};

    for (int step = 0; step < 300 && in.remaining_bytes() > 0; ++step) {
        m.Layout(kCell, kLine, height);  // what the next paint does
        check(m, ref);
        const int x = in.ConsumeIntegralInRange<int>(-50, 700);
        const int y = in.ConsumeIntegralInRange<int>(-50, height + 50);
        const size_t done_before = m.Buffer().DoneSteps();
        bool history = false;  // the step was an undo or a redo
        switch (in.ConsumeIntegralInRange<int>(0, 12)) {
        case 0: {
            const auto key = static_cast<HexKey>(
                in.ConsumeIntegralInRange<int>(0, static_cast<int>(HexKey::other)));
            const bool shift = in.ConsumeBool();
            const bool ctrl = in.ConsumeBool();
            ref_key(ref, m, key);
            m.OnKeyDown(key, shift, ctrl);
            break;
        }
        case 1: {
            const int ch = in.ConsumeIntegral<uint8_t>();
            const bool ctrl = in.ConsumeBool();
            history = ctrl && (ch == 25 || ch == 26);
            ref_char(ref, m, clip, ch, ctrl);
            const bool cut = ctrl && ch == 24 && m.HasSelection();
            const HexSelection s = m.Selection();
            m.OnChar(ch, ctrl);
            if (cut)
                require(clip.exact.size() == static_cast<size_t>(s.hi - s.lo),
                        "cut copies the selection");
            break;
        }
        case 2:
            if (m.OnLButtonDown(x, y, in.ConsumeBool())) {
                if (in.ConsumeBool())
                    m.OnDragStart();
                else
                    m.OnPlainClick();
            }
            break;
        case 3: m.OnMouseMove(x, y, in.ConsumeBool()); break;
        case 4: m.OnLButtonUp(); break;
        case 5: {
            const unsigned commands[] = {57632, 57634, 57635, 57637, 57642, 57643, 57644};
            const unsigned command = commands[in.ConsumeIntegralInRange<int>(0, 6)];
            history = command == 57643 || command == 57644;
            if (command == 57632 || command == 57635) ref_clear(ref, m);
            if (command == 57637 && clip.full) ref_paste(ref, m, clip.exact);
            m.OnCommand(command);
            break;
        }
        case 6: m.Scroll(in.ConsumeIntegralInRange<int>(0, 9), in.ConsumeIntegral<int>()); break;
        case 7: m.SetColumns(in.ConsumeBool(), in.ConsumeBool(), in.ConsumeBool()); break;
        case 8: {
            const int32_t first =
                in.ConsumeIntegralInRange<int32_t>(-2, static_cast<int32_t>(ref.size()) + 2);
            const int32_t last =
                in.ConsumeIntegralInRange<int32_t>(-2, static_cast<int32_t>(ref.size()) + 2);
            if (m.DeleteRange(first, last)) ref_erase(ref, first, last);
            break;
        }
        case 9: {
            const int32_t at =
                in.ConsumeIntegralInRange<int32_t>(-2, static_cast<int32_t>(ref.size()) + 2);
            const int32_t n = in.ConsumeIntegralInRange<int32_t>(-2, 40);
            if (m.InsertGap(at, n))
                ref_insert(ref, at, std::vector<uint8_t>(static_cast<size_t>(n), 0));
            break;
        }
        case 10: {
            // Clipboard text: its bytes and one zero.
            const std::string text = in.ConsumeRandomLengthString(40);
            ref_paste(ref, m, paste_bytes_from_text(text));
            m.PasteBytes(paste_of_text(text));
            break;
        }
        case 11:
            history = true;
            if (in.ConsumeBool())
                m.Undo();
            else
                m.Redo();
            break;
        default: {
            // State set through the safe setters, however wild the numbers.
            m.SetCaret(in.ConsumeIntegral<int32_t>());
            m.SetCaretMode(in.ConsumeIntegral<int>());
            m.StoreSelection(
                in.ConsumeIntegralInRange<int32_t>(-3, static_cast<int32_t>(ref.size()) + 3),
                in.ConsumeIntegralInRange<int32_t>(-3, static_cast<int32_t>(ref.size()) + 3));
            m.SetTop(in.ConsumeIntegral<int32_t>());
            break;
        }
        }
        m.PlaceCaret(m.Caret());
        const size_t done = m.Buffer().DoneSteps();
        if (history) {
            require(done < states.size(), "a step the history never had");
            ref = states[done];
        } else if (done == done_before) {
            states[done] = ref;  // typing joined the step before, or nothing changed
        } else {
            require(done == done_before + 1, "one edit, one step");
            states.resize(done);
            states.push_back(ref);
        }
        require(m.Buffer().CanRedo() == (done + 1 < states.size()),
                "redo reaches as far as the history goes, and a new step ends it");
    }
    m.Layout(kCell, kLine, height);
    check(m, ref);
    return 0;
}
