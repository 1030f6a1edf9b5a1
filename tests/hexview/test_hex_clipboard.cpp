// The clipboard forms, Copy, Cut, Clear, Paste, Select All and the context
// menu's greying, on the platform-free model with a stand-in clipboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hexview/hex_texts.h"
#include "tests/hexview/hex_test_editor.h"

namespace {

using namespace korvane;
using namespace korvane::hextest;
using Bytes = std::vector<uint8_t>;

// The text form depends on the column the caret is in. The character column gives one character
// per byte, and the other three modes share the hex form of two digits and a blank, the last blank
// included. Three bytes thus make 3 characters or 9.
TEST(HexClipboardForms, TextFormsAndPasteBytes) {
    struct Case {
        Bytes bytes;
        int mode;
        std::string text;
    };
    // The fifth row sits on the edges of the printable range: 0x20 and 0x7E stand for themselves,
    // while 0x1F, 0x7F and 0xFF each become a dot.
    const Case cases[] = {
        {{0x41, 0x00, 0x42}, kCaretChar, "A.B"},
        {{0x41, 0x00, 0x42}, kCaretHigh, "41 00 42 "},
        {{0x41, 0x00, 0x42}, kCaretLow, "41 00 42 "},
        {{0x41, 0x00, 0x42}, kCaretOffset, "41 00 42 "},
        {{0x20, 0x7E, 0x7F, 0x1F, 0xFF}, kCaretChar, " ~..."},
        {{0xAB, 0xCD}, kCaretHigh, "AB CD "},
        {{}, kCaretChar, ""},
        {{}, kCaretHigh, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clipboard_text(c.bytes.data(), c.bytes.size(), c.mode), c.text) << c.text;
        // The length is worked out from the byte count and mode alone, without the bytes, so a
        // change to the text form has to be made in both functions or this line fails.
        EXPECT_EQ(clipboard_text_length(c.bytes.size(), c.mode), c.text.size()) << c.text;
    }
    // A text paste brings the text's bytes and nothing more.
    EXPECT_EQ(paste_bytes_from_text("AB"), (Bytes{'A', 'B'}));
    EXPECT_EQ(paste_bytes_from_text(""), Bytes{});
    // The two bytes of one UTF-8 character come through as two bytes. The paste does not decode
    // the text.
    EXPECT_EQ(paste_bytes_from_text("\xC3\xA9"), (Bytes{0xC3, 0xA9}));
}

TEST(HexClipboardForms, YaraHexString) {
    const struct {
        Bytes bytes;
        std::string text;
    } cases[] = {
        {{0x4D, 0x5A, 0x90, 0x00}, "{ 4D 5A 90 00 }"},
        {{0xFF}, "{ FF }"},
        {{0x0a, 0x7B, 0x7D}, "{ 0A 7B 7D }"},  // braces in the data are only hex digits here
        {{}, ""},                              // YARA has no empty hex string
    };
    for (const auto& c : cases)
        EXPECT_EQ(yara_hex_string(c.bytes.data(), c.bytes.size()), c.text) << c.text;
    // Every byte value, in order: two digits each, one blank between.
    Bytes all(256);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    const std::string text = yara_hex_string(all.data(), all.size());
    // Two characters for the opening brace and its blank, three for each byte with the blank after
    // it, one for the closing brace: 771 in all.
    EXPECT_EQ(text.size(), 2 + 256 * 3 + 1);
    EXPECT_EQ(text.substr(0, 8), "{ 00 01 ");
    EXPECT_EQ(text.substr(text.size() - 8), " FE FF }");
}

// A selection covers the bytes from its lower end up to, but not including, its higher end. Anchor
// 4 with end 1 therefore copies bytes 1, 2 and 3, just as 1 and 4 do.
TEST(HexClipboardCommands, CopyTakesTheSelectionEitherWayRound) {
    struct Case {
        int32_t anchor, end;
        int mode;
        Bytes exact;
        std::string text;
    };
    const Case cases[] = {
        {1, 4, kCaretHigh, {1, 2, 3}, "01 02 03 "},
        {4, 1, kCaretHigh, {1, 2, 3}, "01 02 03 "},
        {4, 1, kCaretChar, {1, 2, 3}, "..."},
        {3, 3, kCaretHigh, {}, ""},
        {0, 6, kCaretLow, {0, 1, 2, 3, 4, 5}, "00 01 02 03 04 05 "},
        // The Edit menu's Copy without a selection: both forms empty.
        {-1, -1, kCaretHigh, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.anchor << "," << c.end);
        Editor e(6);
        e.Put(2, c.mode, c.anchor, c.end);
        e.m.Copy();
        // The put happens even when nothing is selected, with both forms empty. Ctrl+C behaves
        // differently: without a selection it does not reach the clipboard.
        EXPECT_EQ(e.clip.puts, 1);
        EXPECT_EQ(e.clip.exact, c.exact);
        EXPECT_EQ(e.clip.text, c.text);
        EXPECT_EQ(e.bytes(), counting_bytes(6));  // a copy changes nothing
        // The anchor stays as it was stored. A backward selection is put in order for the copy but
        // is not turned round in the model.
        EXPECT_EQ(e.m.SelAnchor(), c.anchor);
    }
}

// The two commands remove the same bytes but leave the caret by different rules. Cut keeps the
// caret's index and pulls it back to the last byte, so 5 becomes 2 when three bytes remain. Clear
// moves it to the selection's lower end, here 1.
TEST(HexClipboardCommands, CutAndClearRemoveTheSameBytesEitherWayRound) {
    struct Case {
        const char* what;
        bool cut;
        int32_t anchor, end;
        Bytes after;
        int32_t caret_after;
        bool copied;
    };
    const Case cases[] = {
        {"cut forward", true, 1, 4, {0, 4, 5}, 2, true},
        {"cut backward", true, 4, 1, {0, 4, 5}, 2, true},
        {"cut without a selection", true, -1, -1, {0, 1, 2, 3, 4, 5}, 5, false},
        {"clear forward", false, 1, 4, {0, 4, 5}, 1, false},
        {"clear backward", false, 4, 1, {0, 4, 5}, 1, false},
        {"clear an empty selection moves the caret", false, 3, 3, {0, 1, 2, 3, 4, 5}, 3, false},
        {"clear without a selection", false, -1, -1, {0, 1, 2, 3, 4, 5}, 5, false},
        {"clear the whole buffer", false, 6, 0, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e(6);
        e.Put(5, kCaretHigh, c.anchor, c.end);
        if (c.cut)
            e.m.Cut();
        else
            e.m.Clear();
        EXPECT_EQ(e.bytes(), c.after);
        EXPECT_EQ(e.m.Caret(), c.caret_after);
        EXPECT_EQ(e.clip.puts, c.copied ? 1 : 0);
        if (c.copied) {
            EXPECT_EQ(e.clip.exact, (Bytes{1, 2, 3}));
        }
        // Six bytes left means that nothing was removed, and those rows say nothing about the
        // selection. Where bytes went, the selection must go too, as its offsets no longer fit the
        // data.
        if (c.after.size() != 6u) {
            EXPECT_EQ(e.m.SelAnchor(), -1);
        }
    }
}

// Cut may delete only after the clipboard has taken the bytes, otherwise a refused put would lose
// them from view. The selection stays as well, so the command can be repeated.
TEST(HexClipboardCommands, ACutThatDidNotReachTheClipboardKeepsTheBytes) {
    Editor e(6);
    e.clip.refuse_put = true;
    e.Put(0, kCaretHigh, 1, 4);
    e.m.Cut();
    EXPECT_EQ(e.bytes(), counting_bytes(6));
    EXPECT_EQ(e.m.SelAnchor(), 1);
}

// A selection decides the place first: its bytes are replaced, and an empty one at 3 inserts at 3
// even with the caret on a low digit. Without one, a low digit inserts after the caret's byte and
// the other modes before it. The caret keeps its index unless the data became too short: 5 turns
// into 1 when two bytes are left.
TEST(HexClipboardCommands, PasteTable) {
    struct Case {
        const char* what;
        int32_t caret;
        int mode;
        int32_t anchor, end;
        Bytes after;
        int32_t caret_after;
    };
    // The clipboard holds AA BB; the buffer is 00 01 02 03 04 05.
    const Case cases[] = {
        {"high digit: before the caret's byte",
         2,
         kCaretHigh,
         -1,
         -1,
         {0, 1, 0xAA, 0xBB, 2, 3, 4, 5},
         2},
        {"low digit: after the caret's byte",
         2,
         kCaretLow,
         -1,
         -1,
         {0, 1, 2, 0xAA, 0xBB, 3, 4, 5},
         2},
        {"character column: before", 2, kCaretChar, -1, -1, {0, 1, 0xAA, 0xBB, 2, 3, 4, 5}, 2},
        {"offset column: before", 2, kCaretOffset, -1, -1, {0, 1, 0xAA, 0xBB, 2, 3, 4, 5}, 2},
        {"low digit of the last byte: appended",
         5,
         kCaretLow,
         -1,
         -1,
         {0, 1, 2, 3, 4, 5, 0xAA, 0xBB},
         5},
        {"over a selection", 0, kCaretHigh, 1, 5, {0, 0xAA, 0xBB, 5}, 0},
        {"over a backward selection", 0, kCaretHigh, 5, 1, {0, 0xAA, 0xBB, 5}, 0},
        {"over an empty selection", 0, kCaretLow, 3, 3, {0, 1, 2, 0xAA, 0xBB, 3, 4, 5}, 0},
        {"over everything, caret kept within", 5, kCaretHigh, 0, 6, {0xAA, 0xBB}, 1},
        {"an anchor alone is no selection",
         2,
         kCaretHigh,
         4,
         -1,
         {0, 1, 0xAA, 0xBB, 2, 3, 4, 5},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e(6);
        e.clip.exact = {0xAA, 0xBB};
        e.clip.has_exact = true;
        e.Put(c.caret, c.mode, c.anchor, c.end);
        e.m.Paste();
        EXPECT_EQ(e.bytes(), c.after);
        EXPECT_EQ(e.m.Caret(), c.caret_after);
        EXPECT_EQ(e.m.SelAnchor(), -1);
        EXPECT_EQ(e.m.SelEnd(), -1);
    }
}

// The copy takes bytes 1 and 2, and the paste puts them in front of byte 4. The caret's index does
// not change, but the byte under it does.
TEST(HexClipboardCommands, CopyThenPasteRoundTrips) {
    Editor e(6);
    e.Put(0, kCaretHigh, 1, 3);
    e.m.Copy();
    e.Put(4, kCaretHigh);
    e.m.Paste();
    EXPECT_EQ(e.bytes(), (Bytes{0, 1, 2, 3, 1, 2, 4, 5}));
    EXPECT_EQ(e.m.Caret(), 4);  // on the first pasted byte
}

// Text copied in another program is its characters: no trailing 00 is added.
TEST(HexClipboardCommands, TextFromAnotherProgramBringsItsBytesOnly) {
    Editor e(4);
    e.clip.OfferText("hi");
    e.Put(1, kCaretChar);
    e.m.Paste();
    EXPECT_EQ(e.bytes(), (Bytes{0, 'h', 'i', 1, 2, 3}));
}

// A paste over a selection would normally replace bytes 0 and 1. With nothing to insert they must
// stay, and so must the selection, whether the clipboard was looked at or not.
TEST(HexClipboardCommands, NothingToPasteChangesNothing) {
    for (bool examined : {true, false}) {
        Editor e(4);
        e.clip.examined = examined;
        e.Put(1, kCaretHigh, 0, 2);
        e.m.OnChar(22, true);  // Ctrl+V
        EXPECT_EQ(e.bytes(), counting_bytes(4));
        EXPECT_EQ(e.m.SelAnchor(), 0);
    }
}

TEST(HexClipboardCommands, CtrlKeysNeedASelectionToCopyOrCut) {
    Editor e(6);
    e.Put(2, kCaretChar);
    // Codes 3 and 24 are Ctrl+C and Ctrl+X. The caret is in the character column, where an
    // unhandled control code can be typed as a byte, so the unchanged contents also show that both
    // keys were taken.
    e.m.OnChar(3, true);
    e.m.OnChar(24, true);
    EXPECT_EQ(e.clip.puts, 0);
    EXPECT_EQ(e.bytes(), counting_bytes(6));
    e.Put(2, kCaretChar, 1, 3);
    e.m.OnChar(3, true);
    EXPECT_EQ(e.clip.puts, 1);
    e.m.OnChar(24, true);
    EXPECT_EQ(e.clip.puts, 2);
    EXPECT_EQ(e.bytes(), (Bytes{0, 3, 4, 5}));
}

TEST(HexClipboardCommands, SelectAllHidesTheCaretAndHighlightsTheCaretsColumn) {
    Editor e(40);
    e.m.PlaceCaret(3);
    ASSERT_TRUE(e.m.CaretShown());
    e.m.SelectAll();
    EXPECT_EQ(e.m.SelAnchor(), 0);
    EXPECT_EQ(e.m.SelEnd(), 40);
    EXPECT_FALSE(e.m.CaretShown());
    // The highlight column is 2 for a caret on a hex digit, 1 for one in the characters and 0 when
    // nothing is selected.
    EXPECT_EQ(e.m.HighlightColumn(), 2);
    HexModel none;
    none.SelectAll();
    // A model without data has nothing to select, so the anchor keeps its value for none.
    EXPECT_EQ(none.SelAnchor(), -1);
}

TEST(HexClipboardCommands, APasteThatWouldPassTheLimitIsRefused) {
    Editor e(6);
    // The length check comes before any copy, so the test needs no 2 GiB:
    // a buffer near the limit is stood in for by the range arithmetic.
    e.Put(2, kCaretHigh, 1, 3);
    // The six bytes present plus this gap come to four more than the limit.
    EXPECT_FALSE(e.m.InsertGap(0, kHexMaxLength - 2));
    ASSERT_EQ(e.notices.refusals.size(), 1u);
    EXPECT_EQ(e.notices.refusals[0], kHexTooLong);
    EXPECT_EQ(e.bytes(), counting_bytes(6));
    EXPECT_EQ(e.m.SelAnchor(), 1);  // nothing happened at all
}

// Cut, Copy and Clear follow the selection, and an empty one at 3 is enough. Paste is greyed only
// when the clipboard was examined and offered neither bytes nor text; an unexamined clipboard
// leaves it enabled.
TEST(HexContextMenu, GreyingTable) {
    struct Case {
        const char* what;
        int32_t anchor, end;
        HexClipboardOffer offer;
        std::vector<bool> enabled;  // Undo, Redo, Cut, Copy, Paste, Clear, SelAll
    };
    const Case cases[] = {
        {"no selection, text offered",
         -1,
         -1,
         {true, false, true},
         {false, false, false, false, true, false, true}},
        {"selection, bytes offered",
         2,
         5,
         {true, true, false},
         {false, false, true, true, true, true, true}},
        {"empty selection counts",
         3,
         3,
         {true, false, false},
         {false, false, true, true, false, true, true}},
        {"nothing offered",
         -1,
         -1,
         {true, false, false},
         {false, false, false, false, false, false, true}},
        {"clipboard not examined",
         -1,
         -1,
         {false, false, false},
         {false, false, false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e(10);
        e.Put(0, kCaretHigh, c.anchor, c.end);
        EXPECT_EQ(e.m.ContextMenuEnabled(c.offer), c.enabled);
    }
    // Undo is enabled once there is an edit to take back, Redo once one was taken back.
    Editor e(10);
    e.Put(0, kCaretHigh);
    e.m.OnChar('4', false);
    EXPECT_EQ(e.m.ContextMenuEnabled({false, false, false})[0], true);
    EXPECT_EQ(e.m.ContextMenuEnabled({false, false, false})[1], false);
    e.m.OnCommand(kCmdHexUndo);
    EXPECT_EQ(e.m.ContextMenuEnabled({false, false, false})[0], false);
    EXPECT_EQ(e.m.ContextMenuEnabled({false, false, false})[1], true);
    // The menu's rows in order, as resource 146 has them.
    std::vector<std::string> texts;
    // The flags tested above are matched to the menu by position, so the rows and the flags have
    // to keep the same order.
    for (const MenuCommand& row : kHexContextMenu) texts.emplace_back(row.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste",
                                               "Clea&r", "Sel&All"}));
}

// The steps build on each other: the copy and the cut both take all six bytes, and the paste
// brings them back into a buffer that the cut left empty.
TEST(HexContextMenu, CommandsReachTheOperations) {
    Editor e(6);
    e.Put(0, kCaretHigh);
    EXPECT_TRUE(e.m.OnCommand(kCmdHexSelectAll));
    EXPECT_EQ(e.m.SelEnd(), 6);
    EXPECT_TRUE(e.m.OnCommand(kCmdHexCopy));
    EXPECT_EQ(e.clip.exact, counting_bytes(6));
    // The result tells whether the command is known, not whether it did anything. There is no edit
    // to take back here, because a copy leaves no undo step.
    EXPECT_TRUE(e.m.OnCommand(kCmdHexUndo));
    EXPECT_EQ(e.bytes(), counting_bytes(6));
    EXPECT_TRUE(e.m.OnCommand(kCmdHexCut));
    EXPECT_EQ(e.m.GetLength(), 0);
    EXPECT_TRUE(e.m.OnCommand(kCmdHexPaste));
    EXPECT_EQ(e.bytes(), counting_bytes(6));
    e.m.StoreSelection(1, 2);
    EXPECT_TRUE(e.m.OnCommand(kCmdHexClear));
    EXPECT_EQ(e.m.GetLength(), 5);
    EXPECT_FALSE(e.m.OnCommand(12345));
}

// Having no data differs from having an empty buffer, which does accept the Insert key. Here even
// a filled clipboard, a typed letter and Insert must not bring a buffer into being.
TEST(HexClipboardCommands, WithoutDataNothingHappens) {
    HexModel m;
    FakeClipboard clip;
    m.SetClipboard(&clip);
    clip.exact = {1};
    clip.has_exact = true;
    m.Copy();
    m.Paste();
    m.Cut();
    m.Clear();
    m.OnChar('a', false);
    m.OnKeyDown(HexKey::insert, false, false);
    EXPECT_FALSE(m.HasData());
    EXPECT_EQ(clip.puts, 0);
}

}  // namespace
