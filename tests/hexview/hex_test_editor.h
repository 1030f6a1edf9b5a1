#pragma once
// A laid-out model with a clipboard and an observer that stand in for the
// widget's, for the editing tests.
#include <cstdint>
#include <string>
#include <vector>

#include "hexview/hex_clipboard.h"
#include "hexview/hex_model.h"

namespace korvane::hextest {

inline constexpr int kCell = 7;  // a typical 12-pixel monospace cell
inline constexpr int kLine = 14;

struct FakeClipboard : HexClipboard {
    bool examined = true;
    bool has_exact = false;
    bool has_text = false;
    bool refuse_put = false;
    std::vector<uint8_t> exact;
    std::string text;
    int puts = 0;

    bool Put(const uint8_t* bytes, size_t n, int caret_mode) override {
        if (refuse_put) return false;
        exact.assign(bytes, bytes + n);
        text = clipboard_text(bytes, n, caret_mode);
        has_exact = has_text = true;
        ++puts;
        return true;
    }
    HexClipboardOffer Offers() override { return {examined, has_exact, has_text}; }
    bool Take(const std::function<void(const HexPaste&)>& insert) override {
        if (!examined) return false;
        if (has_exact) {
            insert(paste_of_exact(exact.data(), exact.size()));
            return true;
        }
        if (has_text) {
            insert(paste_of_text(text));
            return true;
        }
        return false;
    }
    // What another program's text copy leaves.
    void OfferText(const std::string& t) {
        has_exact = false;
        has_text = true;
        text = t;
    }
};

struct Notices : HexViewObserver {
    int scroll_positions = 0;
    int redraws = 0;
    std::vector<std::string> refusals;
    void OnRedraw() override { ++redraws; }
    void OnScrollPosition() override { ++scroll_positions; }
    void OnRefused(const char* text) override { refusals.emplace_back(text); }
};

inline std::vector<uint8_t> counting_bytes(int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return v;
}

// A model holding `bytes`, laid out for `rows` whole rows (and half a row
// that does not count) in a client area 600 pixels wide.
struct Editor {
    HexModel m;
    FakeClipboard clip;
    Notices notices;

    explicit Editor(const std::vector<uint8_t>& bytes, int rows = 20) {
        m.SetObserver(&notices);
        m.SetClipboard(&clip);
        m.SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
        m.SetClientSize(600, rows * kLine + kLine / 2);
        m.Layout(kCell, kLine, rows * kLine + kLine / 2);
    }
    explicit Editor(int n, int rows = 20) : Editor(counting_bytes(n), rows) {}

    std::vector<uint8_t> bytes() const { return m.Bytes(0, m.GetLength()); }
    // Caret on `byte` in `mode`, with the selection (anchor, end).
    void Put(int32_t byte, int mode, int32_t anchor = -1, int32_t end = -1) {
        m.SetCaret(byte);
        m.SetCaretMode(mode);
        m.StoreSelection(anchor, end);
    }
};

}  // namespace korvane::hextest
