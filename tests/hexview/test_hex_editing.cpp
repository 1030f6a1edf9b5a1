// The editing rules on the platform-free model: caret movement and the key
// table, typing, Backspace, Insert and Delete, hit tests and the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hexview/hex_texts.h"
#include "tests/hexview/hex_test_editor.h"

namespace {

using namespace korvane;
using namespace korvane::hextest;

// One key press with the state before and after it. An anchor or end of -1 means there is none,
// and an end lies one past the last selected byte of a forward selection. The top is the offset of
// the first byte shown, not a row number.
struct KeyCase {
    const char* what;
    int length;
    int32_t caret;
    int mode;
    int32_t anchor, end;  // selection before the key
    HexKey key;
    bool shift, ctrl;
    int32_t caret_after;
    int mode_after;
    int32_t anchor_after, end_after;
    int32_t top_after;
};

TEST(HexKeys, KeyTable) {
    using K = HexKey;
    // A page is 20 rows of 16 bytes. 1000 bytes fill 63 rows, so the last page starts at row 43,
    // offset 688; 1010 bytes need a 64th row, which moves it to 704. With Shift, an end over hex
    // digits goes one past the caret when moving down, so 5 to 21 selects up to 22, while moving
    // up or over characters adds nothing. The End key includes the last byte in both columns.
    const KeyCase cases[] = {
        {"Right: high to low digit", 1000, 5, kCaretHigh, -1, -1, K::right, false, false, 5,
         kCaretLow, -1, -1, 0},
        {"Right: low to next high", 1000, 5, kCaretLow, -1, -1, K::right, false, false, 6,
         kCaretHigh, -1, -1, 0},
        {"Right on the last low digit", 1000, 999, kCaretLow, -1, -1, K::right, false, false, 999,
         kCaretHigh, -1, -1, 688},
        {"Left on byte 0's high digit", 1000, 0, kCaretHigh, -1, -1, K::left, false, false, 0,
         kCaretLow, -1, -1, 0},
        {"Left: high to previous low", 1000, 5, kCaretHigh, -1, -1, K::left, false, false, 4,
         kCaretLow, -1, -1, 0},
        {"Left: low to high", 1000, 5, kCaretLow, -1, -1, K::left, false, false, 5, kCaretHigh, -1,
         -1, 0},
        {"Right in the characters", 1000, 5, kCaretChar, -1, -1, K::right, false, false, 6,
         kCaretChar, -1, -1, 0},
        {"Right on the last character", 1000, 999, kCaretChar, -1, -1, K::right, false, false, 999,
         kCaretChar, -1, -1, 688},
        {"Left on character 0", 1000, 0, kCaretChar, -1, -1, K::left, false, false, 0, kCaretChar,
         -1, -1, 0},
        {"Up in the first row goes to byte 0", 1000, 5, kCaretHigh, -1, -1, K::up, false, false, 0,
         kCaretHigh, -1, -1, 0},
        {"Up", 1000, 21, kCaretChar, -1, -1, K::up, false, false, 5, kCaretChar, -1, -1, 0},
        {"Down", 1000, 5, kCaretChar, -1, -1, K::down, false, false, 21, kCaretChar, -1, -1, 0},
        {"Down in the last row stays", 100, 90, kCaretHigh, -1, -1, K::down, false, false, 90,
         kCaretHigh, -1, -1, 0},
        {"Down off the page scrolls a line", 1000, 310, kCaretHigh, -1, -1, K::down, false, false,
         326, kCaretHigh, -1, -1, 16},
        {"arrows do nothing in the offset column", 1000, 16, kCaretOffset, -1, -1, K::down, false,
         false, 16, kCaretOffset, -1, -1, 0},
        {"Tab: offset to high digit", 1000, 16, kCaretOffset, -1, -1, K::tab, false, false, 16,
         kCaretHigh, -1, -1, 0},
        {"Tab: character to high digit", 1000, 16, kCaretChar, -1, -1, K::tab, false, false, 16,
         kCaretHigh, -1, -1, 0},
        {"Tab: low digit to character", 1000, 16, kCaretLow, -1, -1, K::tab, false, false, 16,
         kCaretChar, -1, -1, 0},
        {"Tab ignores Shift and keeps the selection", 1000, 16, kCaretHigh, 3, 9, K::tab, true,
         false, 16, kCaretChar, 3, 9, 0},
        {"Home", 1000, 37, kCaretHigh, -1, -1, K::home, false, false, 32, kCaretHigh, -1, -1, 0},
        {"End", 1000, 37, kCaretHigh, -1, -1, K::end, false, false, 47, kCaretHigh, -1, -1, 0},
        {"End in a short last row", 1000, 993, kCaretHigh, -1, -1, K::end, false, false, 999,
         kCaretHigh, -1, -1, 688},
        {"Ctrl+Home", 1000, 500, kCaretChar, -1, -1, K::home, false, true, 0, kCaretChar, -1, -1,
         0},
        {"Ctrl+End", 1000, 5, kCaretHigh, -1, -1, K::end, false, true, 999, kCaretHigh, -1, -1,
         688},
        {"Ctrl+End scrolls one more line for a last byte below the page", 1010, 5, kCaretHigh, -1,
         -1, K::end, false, true, 1009, kCaretHigh, -1, -1, 704},
        {"Ctrl+End on data shorter than a page", 20, 0, kCaretHigh, -1, -1, K::end, false, true, 19,
         kCaretHigh, -1, -1, 0},
        {"Page Down moves the caret along", 1000, 5, kCaretHigh, -1, -1, K::page_down, false, false,
         325, kCaretHigh, -1, -1, 320},
        {"Page Up at the top", 1000, 5, kCaretHigh, -1, -1, K::page_up, false, false, 5, kCaretHigh,
         -1, -1, 0},
        {"a plain key clears the selection", 1000, 9, kCaretChar, 3, 9, K::right, false, false, 10,
         kCaretChar, -1, -1, 0},
        {"Shift+Right from a high digit selects that byte", 1000, 5, kCaretHigh, -1, -1, K::right,
         true, false, 5, kCaretLow, 5, 6, 0},
        {"Shift+Left from a high digit selects the previous byte", 1000, 5, kCaretHigh, -1, -1,
         K::left, true, false, 4, kCaretLow, 5, 4, 0},
        {"Shift+Down adds one in the hex column", 1000, 5, kCaretHigh, -1, -1, K::down, true, false,
         21, kCaretHigh, 5, 22, 0},
        {"Shift+Up adds nothing", 1000, 21, kCaretHigh, -1, -1, K::up, true, false, 5, kCaretHigh,
         21, 5, 0},
        {"Shift+Down in the characters adds nothing", 1000, 5, kCaretChar, -1, -1, K::down, true,
         false, 21, kCaretChar, 5, 21, 0},
        {"Shift keeps an earlier anchor", 1000, 9, kCaretChar, 3, 9, K::right, true, false, 10,
         kCaretChar, 3, 10, 0},
        {"Shift+Ctrl+End selects through the last byte", 1000, 5, kCaretChar, -1, -1, K::end, true,
         true, 999, kCaretChar, 5, 1000, 688},
        {"Shift+Ctrl+End in the hex column too", 1000, 5, kCaretHigh, -1, -1, K::end, true, true,
         999, kCaretHigh, 5, 1000, 688},
        {"Shift+End selects through the row's last byte", 1000, 37, kCaretHigh, -1, -1, K::end,
         true, false, 47, kCaretHigh, 37, 48, 0},
        {"Shift+End in the characters", 1000, 37, kCaretChar, -1, -1, K::end, true, false, 47,
         kCaretChar, 37, 48, 0},
        {"Shift+End in a short last row ends at the length", 1000, 993, kCaretChar, -1, -1, K::end,
         true, false, 999, kCaretChar, 993, 1000, 688},
        {"Shift+Right on the last low digit ends at the length", 1000, 999, kCaretLow, -1, -1,
         K::right, true, false, 999, kCaretHigh, 999, 1000, 688},
        {"Shift+arrow in the offset column: an empty selection", 1000, 16, kCaretOffset, -1, -1,
         K::left, true, false, 16, kCaretOffset, 16, 16, 0},
        {"an unknown key does nothing", 1000, 16, kCaretHigh, 3, 9, K::other, false, false, 16,
         kCaretHigh, 3, 9, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e(c.length);
        if (c.caret >= 320) e.m.SetTop(688);  // the last page, so the caret starts in view
        e.Put(c.caret, c.mode, c.anchor, c.end);
        e.m.OnKeyDown(c.key, c.shift, c.ctrl);
        EXPECT_EQ(e.m.Caret(), c.caret_after);
        EXPECT_EQ(e.m.CaretMode(), c.mode_after);
        EXPECT_EQ(e.m.SelAnchor(), c.anchor_after);
        EXPECT_EQ(e.m.SelEnd(), c.end_after);
        EXPECT_EQ(e.m.Top(), c.top_after);
        EXPECT_FALSE(e.m.KeyboardScroll());  // restored after the key
        // Caret keys must not alter the data, whatever the selection was.
        EXPECT_EQ(e.m.GetLength(), c.length);
    }
}

// With no bytes, the last index would come out as -1 for Ctrl+End, and a step down would give 16.
// The caret has to stay at 0 in every tested mode, since 0 is the place where an insert into an
// empty buffer goes.
TEST(HexKeys, CaretStaysWithinAnEmptyBuffer) {
    Editor e(0);
    for (int mode : {kCaretChar, kCaretHigh, kCaretLow}) {
        for (HexKey key : {HexKey::left, HexKey::right, HexKey::up, HexKey::down, HexKey::end,
                           HexKey::page_down}) {
            e.Put(0, mode);
            e.m.OnKeyDown(key, false, true);
            EXPECT_EQ(e.m.Caret(), 0);
        }
    }
}

// The codes are sent one after another to the same model, and the Ctrl flag applies to each of
// them. Byte 0 is the one typed over, so a caret of 1 afterwards means that the byte was
// completed.
struct TypeCase {
    const char* what;
    int mode;
    uint8_t byte0;
    std::vector<int> codes;
    bool ctrl;
    uint8_t byte0_after;
    int32_t caret_after;
    int mode_after;
};

// A hex digit replaces its own half of the byte and keeps the other: 9 over 0x0F gives 0x9F and
// moves to the low digit, and f over the low half of 0x12 gives 0x1F and moves to the next byte.
// In the character column a code is stored as it is unless it is taken as a command first. The
// Ctrl flag tells the two apart: 22 is a paste with it and a plain byte without it.
TEST(HexTyping, TypingTable) {
    const TypeCase cases[] = {
        {"4 then d over 00", kCaretHigh, 0x00, {'4', 'd'}, false, 0x4D, 1, kCaretHigh},
        {"upper-case D is no digit", kCaretHigh, 0x00, {'D'}, false, 0x00, 0, kCaretHigh},
        {"a letter beyond f", kCaretHigh, 0xAB, {'g'}, false, 0xAB, 0, kCaretHigh},
        {"high digit keeps the low one", kCaretHigh, 0x0F, {'9'}, false, 0x9F, 0, kCaretLow},
        {"low digit keeps the high one", kCaretLow, 0x12, {'f'}, false, 0x1F, 1, kCaretHigh},
        {"a character", kCaretChar, 0x00, {'Z'}, false, 'Z', 1, kCaretChar},
        {"Enter is typed in the characters", kCaretChar, 0x00, {13}, false, 13, 1, kCaretChar},
        {"Esc is typed in the characters", kCaretChar, 0x00, {27}, false, 27, 1, kCaretChar},
        {"any byte value", kCaretChar, 0x00, {0xE9}, false, 0xE9, 1, kCaretChar},
        {"Ctrl+A types nothing", kCaretChar, 0x00, {1}, true, 0x00, 0, kCaretChar},
        {"Ctrl+F falls through to typing", kCaretChar, 0x00, {6}, true, 6, 1, kCaretChar},
        {"22 without Ctrl is a character", kCaretChar, 0x00, {22}, false, 22, 1, kCaretChar},
        {"Ctrl+Z does nothing", kCaretChar, 0x00, {26}, true, 0x00, 0, kCaretChar},
        {"Tab is ignored", kCaretChar, 0x00, {9}, false, 0x00, 0, kCaretChar},
        {"nothing in the offset column", kCaretOffset, 0x00, {'a'}, false, 0x00, 0, kCaretOffset},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(40, 0);
        bytes[0] = c.byte0;
        Editor e(bytes);
        e.Put(0, c.mode);
        for (int code : c.codes) e.m.OnChar(code, c.ctrl);
        EXPECT_EQ(e.m.At(0), c.byte0_after);
        EXPECT_EQ(e.m.Caret(), c.caret_after);
        EXPECT_EQ(e.m.CaretMode(), c.mode_after);
        EXPECT_EQ(e.m.GetLength(), 40);  // typing always overwrites
    }
}

// Ctrl+A selects everything in every column; in the character column it used to type 01.
TEST(HexTyping, CtrlASelectsAll) {
    for (int mode : {kCaretChar, kCaretHigh, kCaretLow}) {
        Editor e(40);
        e.Put(5, mode);
        e.m.OnChar(1, true);
        EXPECT_EQ(e.bytes(), counting_bytes(40)) << mode;
        // Selection() returns the ends in order, lo before hi, unlike the raw anchor and end.
        EXPECT_EQ(e.m.Selection().lo, 0) << mode;
        EXPECT_EQ(e.m.Selection().hi, 40) << mode;
    }
}

// A caret whose column View has hidden cannot be seen: typing changes no byte there, while the
// shown column still types.
TEST(HexTyping, NothingIsTypedInAHiddenColumn) {
    const struct {
        bool hex, ascii;
        int mode;
        int code;
        bool typed;
    } cases[] = {
        {false, true, kCaretHigh, 'a', false}, {false, true, kCaretLow, '7', false},
        {true, false, kCaretChar, 'Z', false}, {false, true, kCaretChar, 'Z', true},
        {true, false, kCaretHigh, 'a', true},
    };
    for (const auto& c : cases) {
        Editor e(40);
        e.m.SetColumns(true, c.hex, c.ascii);
        e.m.Layout(kCell, kLine, 20 * kLine);
        e.Put(3, c.mode);
        e.m.OnChar(c.code, false);
        // Byte 3 starts out as 3, and each code used here would give it another value if it were
        // typed, for example 0xA3 for an a on the high digit. A changed byte is therefore the same
        // as a typed one.
        EXPECT_EQ(e.m.At(3) != 3, c.typed) << c.mode << " " << c.hex;
        // A high digit leaves the caret on its byte even when it is typed, so both sides are made
        // true for that mode. For the others the caret moves exactly when the byte was typed.
        EXPECT_EQ(e.m.Caret() != 3 || c.mode == kCaretHigh, c.typed || c.mode == kCaretHigh);
    }
}

// Typing moves the caret on; past the last row shown the view scrolls one line, so the caret
// (and what is typed next) stays in view.
TEST(HexTyping, TypingPastTheLastRowShownScrollsIt) {
    // Byte 319 is the last one on the first page. The low digit stands for the hex column because
    // a high digit would not leave the byte, and nothing would need to scroll.
    for (int mode : {kCaretChar, kCaretLow}) {
        Editor e(1000);  // twenty whole rows: bytes 0 ... 319
        e.Put(319, mode);
        e.m.OnChar(mode == kCaretChar ? 'x' : '1', false);
        EXPECT_EQ(e.m.Caret(), 320);
        EXPECT_EQ(e.m.Top(), 16);
        EXPECT_TRUE(e.m.CaretShown());
        EXPECT_FALSE(e.m.KeyboardScroll());
    }
}

// After Tab the highlight is in the other column: the view is told to redraw at once.
TEST(HexKeys, TabWithASelectionRedraws) {
    Editor e(40);
    e.Put(5, kCaretHigh, 2, 6);
    ASSERT_EQ(e.m.HighlightColumn(), 2);
    // The count is taken after the selection is set up, so only redraws caused by the Tab key can
    // raise it.
    const int before = e.notices.redraws;
    e.m.OnKeyDown(HexKey::tab, false, false);
    EXPECT_EQ(e.m.HighlightColumn(), 1);
    EXPECT_GT(e.notices.redraws, before);
}

// Both letters land on byte 3, because the caret cannot pass the last byte, and the second
// overwrites the first. The selected bytes 0 and 1 keep their values: typing drops the selection
// but does not replace what it covered.
TEST(HexTyping, TypingClearsTheSelectionAndStopsAtTheLastByte) {
    Editor e(4);
    e.Put(3, kCaretChar, 0, 2);
    e.m.OnChar('x', false);
    e.m.OnChar('y', false);
    EXPECT_EQ(e.m.SelAnchor(), -1);
    EXPECT_EQ(e.bytes(), (std::vector<uint8_t>{0, 1, 2, 'y'}));
    EXPECT_EQ(e.m.Caret(), 3);

    Editor empty(0);
    empty.Put(0, kCaretChar);
    empty.m.OnChar('x', false);
    // Typing overwrites and does not append, so an empty buffer has no byte to take the letter.
    EXPECT_EQ(empty.m.GetLength(), 0);
}

struct EditCase {
    const char* what;
    int32_t caret;
    int mode;
    int32_t anchor, end;
    int action;  // 0 Backspace, 1 Insert key, 2 Delete key
    std::vector<uint8_t> after;
    int32_t caret_after;
};

// Insert puts zeros at the caret and deletes nothing: as many as a forward selection is long,
// three for 1 to 4, and one in all the other cases. Delete removes the selected bytes and goes to
// their lower end, or removes the caret's byte when there is no selection. After the last byte is
// gone the caret steps back, from 5 to 4. An anchor without an end counts as no selection for both
// keys.
TEST(HexEditing, BackspaceInsertDeleteTable) {
    const EditCase cases[] = {
        {"Backspace on byte 0", 0, kCaretHigh, -1, -1, 0, {0, 1, 2, 3, 4, 5}, 0},
        {"Backspace removes the byte before the caret",
         3,
         kCaretLow,
         -1,
         -1,
         0,
         {0, 1, 3, 4, 5},
         2},
        {"Insert without a selection", 2, kCaretHigh, -1, -1, 1, {0, 1, 0, 2, 3, 4, 5}, 2},
        {"Insert with a forward selection of 3",
         1,
         kCaretHigh,
         1,
         4,
         1,
         {0, 0, 0, 0, 1, 2, 3, 4, 5},
         1},
        {"Insert with a backward selection", 1, kCaretHigh, 4, 1, 1, {0, 0, 1, 2, 3, 4, 5}, 1},
        {"Insert with an anchor alone", 1, kCaretHigh, 4, -1, 1, {0, 0, 1, 2, 3, 4, 5}, 1},
        {"Delete without a selection", 2, kCaretHigh, -1, -1, 2, {0, 1, 3, 4, 5}, 2},
        {"Delete on the last byte", 5, kCaretHigh, -1, -1, 2, {0, 1, 2, 3, 4}, 4},
        {"Delete with a selection clears it", 5, kCaretHigh, 4, 1, 2, {0, 4, 5}, 1},
        {"Delete with an empty selection moves the caret only",
         5,
         kCaretHigh,
         2,
         2,
         2,
         {0, 1, 2, 3, 4, 5},
         2},
        {"Delete with an anchor alone removes the caret's byte",
         3,
         kCaretHigh,
         1,
         -1,
         2,
         {0, 1, 2, 4, 5},
         3},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e(6);
        e.Put(c.caret, c.mode, c.anchor, c.end);
        // The mode is read back before the key, as these edits may move the caret to another byte
        // but not to another digit or column.
        const int mode = e.m.CaretMode();
        switch (c.action) {
        // Backspace comes in as character code 8, while Insert and Delete come in as keys, so the
        // two entry points have to share the same editing rules.
        case 0: e.m.OnChar(8, false); break;
        case 1: e.m.OnKeyDown(HexKey::insert, false, false); break;
        default: e.m.OnKeyDown(HexKey::del, false, false); break;
        }
        EXPECT_EQ(e.bytes(), c.after);
        EXPECT_EQ(e.m.Caret(), c.caret_after);
        EXPECT_EQ(e.m.CaretMode(), mode);
        EXPECT_EQ(e.m.SelAnchor(), -1);
    }
}

// Delete and Backspace find no byte to remove and leave the length at 0. Insert adds a single zero
// at offset 0, which makes the caret's position a real byte.
TEST(HexEditing, EmptyBufferTakesInsertButNotDelete) {
    Editor e(0);
    e.m.OnKeyDown(HexKey::del, false, false);
    e.m.OnChar(8, false);
    EXPECT_EQ(e.m.GetLength(), 0);
    e.m.OnKeyDown(HexKey::insert, false, false);
    EXPECT_EQ(e.bytes(), std::vector<uint8_t>{0});
    EXPECT_EQ(e.m.Caret(), 0);
}

TEST(HexEditing, EditsPastTheLimitAreRefusedWithAMessage) {
    Editor e(10);
    e.Put(4, kCaretHigh);
    // Ten bytes plus this gap are five over the limit. The refusal has to leave bytes and caret
    // alone and send exactly one message.
    EXPECT_FALSE(e.m.InsertGap(4, kHexMaxLength - 5));
    ASSERT_EQ(e.notices.refusals.size(), 1u);
    EXPECT_EQ(e.notices.refusals[0], kHexTooLong);
    EXPECT_EQ(e.bytes(), counting_bytes(10));
    EXPECT_EQ(e.m.Caret(), 4);
    // The largest insert that fits is only refused for want of memory, if at all.
    EXPECT_TRUE(e.m.InsertGap(4, 1));
}

// With 900 of the 1000 bytes gone, a top of 688 would lie far past the data and the view would be
// blank. The top has to be brought back along with the caret, which would go to the selection's
// lower end, 100, but stops at the last byte, 99.
TEST(HexEditing, DeletingBelowTheTopRowBringsTheRowsBack) {
    Editor e(1000);
    e.m.OnKeyDown(HexKey::end, false, true);  // top 688
    ASSERT_EQ(e.m.Top(), 688);
    e.Put(999, kCaretHigh, 100, 1000);
    e.m.Clear();
    EXPECT_EQ(e.m.GetLength(), 100);
    EXPECT_EQ(e.m.Top(), 0);  // seven rows fit one page
    EXPECT_EQ(e.m.Caret(), 99);
}

// A full page: twenty whole rows and half a row under them. The half row is not shown whole,
// so a click there picks nothing (it used to pick a byte of that hidden row); a drag into it
// goes on at the last whole row.
TEST(HexMouse, StripUnderTheLastWholeRowPicksNothing) {
    Editor e(1000);
    e.Put(7, kCaretHigh);
    // Cell 9 holds the first hex digit of a row, and the extra pixel puts the point inside that
    // cell rather than on its edge.
    const int x = 9 * kCell + 1;
    EXPECT_TRUE(e.m.HitTest(x, 19 * kLine + 2).hit);
    EXPECT_EQ(e.m.Caret(), 19 * 16);
    e.Put(7, kCaretHigh);
    EXPECT_FALSE(e.m.HitTest(x, 20 * kLine + 2).hit);
    EXPECT_EQ(e.m.Caret(), 7);

    e.m.OnLButtonDown(x, 2, false);
    e.m.OnDragStart();
    e.m.OnMouseMove(x, 20 * kLine + 2, true);
    EXPECT_EQ(e.m.SelAnchor(), 0);
    // The drag ends on the first byte of row 19, which is 304, plus one because the pointer is
    // over hex digits. The strip still counts as part of the page, so the top does not move.
    EXPECT_EQ(e.m.SelEnd(), 19 * 16 + 1);
    EXPECT_EQ(e.m.Top(), 0);
}

// The expected cell is the one the hit settles on, which can differ from the cell pointed at: a
// blank at cell 11 goes on to the digit at 12. On a miss, the caret and mode are those set before
// the test.
struct HitCase {
    const char* what;
    bool offset, hex, ascii;
    int cell_x;  // x = cell_x * kCell + 1
    int y;
    bool hit;
    int32_t caret;
    int mode;
    int cell;
};

// With all columns shown, the offsets and their blank take cells 0 to 8, the hex digits 9 to 56
// and the characters 57 to 72. The 40 bytes make two full rows and one of eight, so the eleventh
// character of the third row would be byte 42 and misses. Without a column, those after it move
// left: the characters start at 9 without hex digits, and at 0 when they stand alone.
TEST(HexMouse, HitTestTable) {
    const HitCase cases[] = {
        {"offset column", true, true, true, 3, kLine + 2, true, 16, kCaretOffset, 0},
        {"space between offset and hex", true, true, true, 8, 2, true, 0, kCaretHigh, 9},
        {"high digit", true, true, true, 9, 2, true, 0, kCaretHigh, 9},
        {"low digit", true, true, true, 10, 2, true, 0, kCaretLow, 10},
        {"space after a byte: next high digit", true, true, true, 11, 2, true, 1, kCaretHigh, 12},
        {"space after the row's last hex byte", true, true, true, 56, 2, true, 0, kCaretChar, 57},
        {"third character", true, true, true, 59, 2, true, 2, kCaretChar, 59},
        {"last character", true, true, true, 72, 2, true, 15, kCaretChar, 72},
        {"right of the characters", true, true, true, 73, 2, false, 7, kCaretHigh, 0},
        {"beyond the data in the last row", true, true, true, 57 + 10, 2 * kLine + 2, false, 7,
         kCaretHigh, 0},
        {"strip below the last row", true, true, true, 9, 3 * kLine + 2, false, 7, kCaretHigh, 0},
        {"far below", true, true, true, 9, 30 * kLine, false, 7, kCaretHigh, 0},
        {"above the first row", true, true, true, 9, -kLine - 1, false, 7, kCaretHigh, 0},
        {"no offset column: hex at 0", false, true, true, 0, 2, true, 0, kCaretHigh, 0},
        {"no offset column: low digit", false, true, true, 1, 2, true, 0, kCaretLow, 1},
        {"no hex column: characters after the offsets", true, false, true, 9, 2, true, 0,
         kCaretChar, 9},
        {"characters only", false, false, true, 4, kLine + 2, true, 20, kCaretChar, 4},
        {"nothing shown", false, false, false, 4, 2, false, 7, kCaretHigh, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e(40);
        e.m.SetColumns(c.offset, c.hex, c.ascii);
        e.m.Layout(kCell, kLine, 20 * kLine);
        // Byte 7's high digit is a result that no hit in the table gives, so finding it again
        // shows that a miss left the caret alone.
        e.Put(7, kCaretHigh);
        const HexHit hit = e.m.HitTest(c.cell_x * kCell + 1, c.y);
        EXPECT_EQ(hit.hit, c.hit);
        EXPECT_EQ(e.m.Caret(), c.caret);
        EXPECT_EQ(e.m.CaretMode(), c.mode);
        // The cell and row are compared on a hit only, as the table gives a miss no meaningful
        // values for them.
        if (c.hit) {
            EXPECT_EQ(hit.cell, c.cell);
            EXPECT_EQ(hit.row, c.y / kLine);
        }
    }
}

// A pixel inside the high digit of a byte counted within its row. Each byte takes three cells
// after the nine of the offset column, so byte 5 is at cell 24. This holds only while all three
// columns are shown.
int x_of_high(int byte) {
    return (9 + 3 * byte) * kCell + 1;
}
// The characters start at cell 57, which is 9 plus three cells for each of the 16 bytes.
int x_of_char(int byte) {
    return (57 + byte) * kCell + 1;
}

TEST(HexMouse, ClicksAndShiftClicks) {
    Editor e(100);
    // A plain click moves the caret and clears the selection.
    e.Put(9, kCaretHigh, 3, 9);
    // A plain press returns true, and the caller then reports either a click or the start of a
    // drag before the button goes up. A press with Shift returns false, as the selection is
    // already made by then.
    ASSERT_TRUE(e.m.OnLButtonDown(x_of_char(4), kLine + 2, false));
    e.m.OnPlainClick();
    e.m.OnLButtonUp();
    EXPECT_EQ(e.m.Caret(), 20);
    EXPECT_EQ(e.m.CaretMode(), kCaretChar);
    EXPECT_EQ(e.m.SelAnchor(), -1);
    EXPECT_TRUE(e.m.CaretShown());

    // Shift+click: the caret's byte becomes the anchor, replacing an earlier
    // one; the end is the clicked byte, one further over hex digits.
    e.Put(9, kCaretHigh, 3, 9);
    EXPECT_FALSE(e.m.OnLButtonDown(x_of_high(4), kLine + 2, true));
    EXPECT_EQ(e.m.SelAnchor(), 9);
    // Character or digit 4 of the second row belongs to byte 20. Over hex digits the clicked byte
    // is included, which gives 21; the same click over the characters further down gives 20.
    EXPECT_EQ(e.m.SelEnd(), 21);
    EXPECT_EQ(e.m.Caret(), 20);
    EXPECT_FALSE(e.m.CaretShown());
    e.Put(5, kCaretHigh);
    e.m.OnLButtonDown(x_of_char(4), kLine + 2, true);
    EXPECT_EQ(e.m.SelAnchor(), 5);
    EXPECT_EQ(e.m.SelEnd(), 20);

    // Without data a press does nothing.
    HexModel none;
    EXPECT_FALSE(none.OnLButtonDown(10, 10, false));
}

// Cell 80 is to the right of the last character, so the press finds no byte. Shift still makes the
// caret's byte the anchor, but no end can be set, and an end of -1 must not be used as an offset
// by any command.
TEST(HexMouse, AnAnchorWithoutAnEndSelectsNothingUntilADragGivesItOne) {
    Editor e(100);
    e.Put(5, kCaretHigh);
    e.m.OnLButtonDown(80 * kCell, 2, true);  // Shift+press beside every byte
    EXPECT_EQ(e.m.SelAnchor(), 5);
    EXPECT_EQ(e.m.SelEnd(), -1);
    EXPECT_FALSE(e.m.Selection().active);
    EXPECT_FALSE(e.m.HasSelection());
    EXPECT_EQ(e.m.HighlightColumn(), 0);
    EXPECT_TRUE(e.m.CaretShown());
    // Every command treats it as no selection and stays within the data.
    e.m.Copy();
    EXPECT_TRUE(e.clip.exact.empty());
    const std::vector<bool> menu = e.m.ContextMenuEnabled({true, true, true});
    EXPECT_EQ(menu, (std::vector<bool>{false, false, false, false, true, false, true}));
    // Dragging with the button held gives it an end.
    e.m.OnMouseMove(x_of_high(9), 2, true);
    EXPECT_EQ(e.m.SelAnchor(), 5);
    EXPECT_EQ(e.m.SelEnd(), 10);
    EXPECT_TRUE(e.m.Selection().active);
}

TEST(HexMouse, DragSelections) {
    struct Case {
        const char* what;
        int press_x, move_x, move_y;
        int32_t anchor, end, lo, hi;
    };
    // Over hex digits the end is the pointer's byte plus one in both directions. Going from 5 back
    // to 2 therefore gives an end of 3 and selects bytes 3 and 4, neither the byte pressed nor the
    // one under the pointer. Where the pointer finds no byte, the end stays where the drag began,
    // at 2, and the selection is empty.
    const Case cases[] = {
        {"forward over hex digits selects through the byte under the pointer", x_of_high(2),
         x_of_high(5), 2, 2, 6, 2, 6},
        {"forward over characters stops before it", x_of_char(2), x_of_char(5), 2, 2, 5, 2, 5},
        {"backward over hex digits", x_of_high(5), x_of_high(2), 2, 5, 3, 3, 5},
        {"into the next row", x_of_high(14), x_of_high(1), kLine + 2, 14, 18, 14, 18},
        {"past the data keeps the last end", x_of_high(2), x_of_high(5), 10 * kLine, 2, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e(40);
        ASSERT_TRUE(e.m.OnLButtonDown(c.press_x, 2, false));
        e.m.OnDragStart();
        EXPECT_TRUE(e.m.Dragging());
        // The caret is hidden from the start of the drag, before the pointer has moved and while
        // the selection is still empty.
        EXPECT_FALSE(e.m.CaretShown());
        e.m.OnMouseMove(c.move_x, c.move_y, true);
        e.m.OnLButtonUp();
        EXPECT_FALSE(e.m.Dragging());
        EXPECT_EQ(e.m.SelAnchor(), c.anchor);
        EXPECT_EQ(e.m.SelEnd(), c.end);
        EXPECT_EQ(e.m.Selection().lo, c.lo);
        EXPECT_EQ(e.m.Selection().hi, c.hi);
    }
}

TEST(HexMouse, DraggingOutsideScrollsALine) {
    Editor e(4000, 10);
    // Bar position 10 is row 10, so the view starts at offset 160 and has room to scroll in both
    // directions.
    e.m.Scroll(kScrollThumbTrack, 10);
    ASSERT_TRUE(e.m.OnLButtonDown(x_of_high(0), 2, false));
    e.m.OnDragStart();
    e.m.OnMouseMove(x_of_high(0), -30, true);  // above: one line up, hit on row 0
    EXPECT_EQ(e.m.Top(), 144);
    EXPECT_EQ(e.m.SelAnchor(), 160);
    // The scroll comes before the hit test. Row 0 is then the one at 144, and the hex column adds
    // one.
    EXPECT_EQ(e.m.SelEnd(), 145);
    // Below: one line down, and the selection goes through the last whole row (the strip under
    // it shows a row that is not whole).
    e.m.OnMouseMove(x_of_high(0), 20 * kLine, true);
    EXPECT_EQ(e.m.Top(), 160);
    // Scrolled back to 160, the last of the ten whole rows begins at 304, and the end lies one
    // past its first byte.
    EXPECT_EQ(e.m.SelEnd(), 160 + 9 * 16 + 1);
    // Without the button held nothing follows the pointer.
    e.m.OnMouseMove(x_of_high(3), 2, false);
    EXPECT_EQ(e.m.SelEnd(), 160 + 9 * 16 + 1);
}

// One notice is due for each request, even for 42, which is none of the named ones. The count is
// read again on every pass, so a request that sent two would not hide one that sent none.
TEST(HexModelNotices, EveryScrollSetsTheBarPosition) {
    Editor e(1000);
    for (const int request : std::initializer_list<int>{kScrollLineDown, kScrollTop, kScrollBottom,
                                                        kScrollThumbPosition, kScrollPageUp, 42}) {
        const int before = e.notices.scroll_positions;
        e.m.Scroll(request, 7);
        EXPECT_EQ(e.notices.scroll_positions, before + 1) << request;
    }
}

// Undo takes back what a person did in one go: a run of typed digits, a paste, a Delete; the
// caret goes back to where each was made, and Redo does them again.
TEST(HexUndo, StepsAsAPersonMakesThem) {
    Editor e(64);
    const std::vector<uint8_t> start = e.bytes();
    e.Put(4, kCaretHigh);
    // Four digits fill bytes 4 and 5. They were typed without a break, so they form a single undo
    // step, not one for each digit or byte.
    for (char c : std::string("4d5a")) e.m.OnChar(c, false);  // two bytes typed: one step
    e.Put(40, kCaretHigh);
    e.m.OnKeyDown(HexKey::del, false, false);
    e.clip.exact = {1, 2, 3};
    e.clip.has_exact = true;
    e.Put(20, kCaretHigh);
    e.m.OnChar(22, true);  // Ctrl+V
    const std::vector<uint8_t> done = e.bytes();
    // One byte deleted from 64 and three pasted makes 66. Both edits lie behind byte 5, so the
    // typed bytes are still at 4 and 5.
    ASSERT_EQ(done.size(), 66u);
    EXPECT_EQ(done[4], 0x4D);
    EXPECT_EQ(done[5], 0x5A);

    // Steps come off newest first. The length goes from 66 to 63 and then to 64, and the caret
    // returns to 20, 40 and 4 in turn, wherever it was before the undo.
    e.m.OnChar(26, true);  // Ctrl+Z: the paste
    EXPECT_EQ(e.m.GetLength(), 63);
    EXPECT_EQ(e.m.Caret(), 20);
    e.m.OnCommand(kCmdHexUndo);  // the Delete
    EXPECT_EQ(e.m.GetLength(), 64);
    EXPECT_EQ(e.m.Caret(), 40);
    e.m.Undo();  // both typed bytes
    EXPECT_EQ(e.bytes(), start);
    EXPECT_EQ(e.m.Caret(), 4);
    EXPECT_FALSE(e.m.CanUndo());
    // Taking back every edit makes the data count as unmodified again, so the flag follows the
    // undo position and not merely the fact that something was edited.
    EXPECT_FALSE(e.m.Modified());

    // The key, the menu command and the direct call each redo one step, so together they restore
    // all three edits in the order they were made.
    e.m.OnChar(25, true);  // Ctrl+Y, three times
    e.m.OnCommand(kCmdHexRedo);
    e.m.Redo();
    EXPECT_EQ(e.bytes(), done);
    EXPECT_FALSE(e.m.CanRedo());
    // A new edit after an undo drops what redo could have brought back.
    e.m.Undo();
    e.Put(0, kCaretChar);
    e.m.OnChar('Q', false);
    EXPECT_FALSE(e.m.CanRedo());
    // Only the undone paste is lost. The typing and the Delete before it can still be taken back,
    // as can the new letter.
    EXPECT_TRUE(e.m.CanUndo());
}

}  // namespace
