// The bytes' owner: edits, their notices, refusals and what they cost in
// moves and blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "hexview/hex_buffer.h"

namespace {

using namespace korvane;

struct Recorder : HexBufferObserver {
    std::vector<HexChange> changes;
    void OnBytesChanged(const HexChange& c) override { changes.push_back(c); }
};

std::vector<uint8_t> contents(const HexBuffer& b) {
    std::vector<uint8_t> out(static_cast<size_t>(b.Length()));
    b.Read(0, out.data(), out.size());
    return out;
}

std::vector<uint8_t> counting(int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), uint8_t{1});
    return v;
}

TEST(HexBuffer, EditsTable) {
    struct Case {
        const char* what;
        int op;  // 0 replace byte, 1 insert gap, 2 delete, 3 replace range with {0xAA, 0xBB}, 4 the
                 // same and a zero
        int32_t a, b;
        HexEdit result;
        std::vector<uint8_t> after;
    };
    const std::vector<uint8_t> start = {1, 2, 3, 4, 5};
    const Case cases[] = {
        {"replace first", 0, 0, 0x7F, HexEdit::done, {0x7F, 2, 3, 4, 5}},
        {"replace last", 0, 4, 0x00, HexEdit::done, {1, 2, 3, 4, 0}},
        {"replace past the end", 0, 5, 9, HexEdit::out_of_range, start},
        {"replace negative", 0, -1, 9, HexEdit::out_of_range, start},
        {"gap at the start", 1, 0, 2, HexEdit::done, {0, 0, 1, 2, 3, 4, 5}},
        {"gap in the middle", 1, 2, 1, HexEdit::done, {1, 2, 0, 3, 4, 5}},
        {"gap at the end", 1, 5, 3, HexEdit::done, {1, 2, 3, 4, 5, 0, 0, 0}},
        {"empty gap", 1, 3, 0, HexEdit::done, start},
        {"gap past the end", 1, 6, 1, HexEdit::out_of_range, start},
        {"negative gap", 1, 0, -1, HexEdit::out_of_range, start},
        {"delete the middle", 2, 1, 3, HexEdit::done, {1, 4, 5}},
        {"delete everything", 2, 0, 5, HexEdit::done, {}},
        {"delete nothing", 2, 2, 2, HexEdit::done, start},
        {"delete backwards", 2, 3, 1, HexEdit::out_of_range, start},
        {"delete past the end", 2, 4, 6, HexEdit::out_of_range, start},
        {"replace range, longer", 3, 1, 2, HexEdit::done, {1, 0xAA, 0xBB, 3, 4, 5}},
        {"replace range, shorter", 3, 0, 4, HexEdit::done, {0xAA, 0xBB, 5}},
        {"replace range, same size", 3, 3, 5, HexEdit::done, {1, 2, 3, 0xAA, 0xBB}},
        {"replace range and a zero", 4, 1, 2, HexEdit::done, {1, 0xAA, 0xBB, 0, 3, 4, 5}},
        {"insert and a zero at the end", 4, 5, 5, HexEdit::done, {1, 2, 3, 4, 5, 0xAA, 0xBB, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HexBuffer b;
        ASSERT_TRUE(b.Assign(start.data(), 5));
        Recorder r;
        b.AddObserver(&r);
        const uint8_t two[] = {0xAA, 0xBB};
        HexEdit got = HexEdit::done;
        switch (c.op) {
        case 0: got = b.ReplaceByte(c.a, static_cast<uint8_t>(c.b)); break;
        case 1: got = b.InsertGap(c.a, c.b); break;
        case 2: got = b.DeleteRange(c.a, c.b); break;
        case 3: got = b.ReplaceRange(c.a, c.b, two, 2); break;
        default: got = b.ReplaceRange(c.a, c.b, two, 2, 1); break;
        }
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(contents(b), c.after);
        // One notice per edit that was done, none for a refusal; the notice
        // accounts for the length.
        ASSERT_EQ(r.changes.size(), got == HexEdit::done ? 1u : 0u);
        if (got == HexEdit::done) {
            EXPECT_EQ(5 - r.changes[0].removed + r.changes[0].inserted, b.Length());
        }
    }
}

TEST(HexBuffer, WithoutDataEveryEditIsRefused) {
    HexBuffer b;
    EXPECT_FALSE(b.HasData());
    EXPECT_EQ(b.ReplaceByte(0, 1), HexEdit::out_of_range);
    EXPECT_EQ(b.InsertGap(0, 1), HexEdit::out_of_range);
    EXPECT_EQ(b.DeleteRange(0, 0), HexEdit::out_of_range);
    // An empty buffer is data: it takes a gap.
    ASSERT_TRUE(b.Adopt(FileBuffer(), 0));
    EXPECT_EQ(b.InsertGap(0, 2), HexEdit::done);
    EXPECT_EQ(contents(b), (std::vector<uint8_t>{0, 0}));
}

TEST(HexBuffer, ResultsBeyondTheLimitAreRefusedAndChangeNothing) {
    HexBuffer b;
    const std::vector<uint8_t> start = counting(100);
    ASSERT_TRUE(b.Assign(start.data(), 100));
    // Checked before any allocation: no 2 GiB block is needed to see it.
    EXPECT_EQ(b.InsertGap(50, kHexMaxLength - 99), HexEdit::too_long);
    EXPECT_EQ(b.ReplaceRange(10, 20, nullptr, kHexMaxLength - 89), HexEdit::too_long);
    EXPECT_EQ(contents(b), start);
}

TEST(HexBuffer, EditsAddPiecesAndNeverCopyTheBytesAfterThem) {
    HexBuffer b;
    const std::vector<uint8_t> start = counting(1000);
    ASSERT_TRUE(b.Assign(start.data(), 1000));
    ASSERT_EQ(b.Table().PieceCount(), 1u);
    // A hundred one-byte gaps at the same place join into one run of zeros.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(b.InsertGap(500, 1), HexEdit::done);
    EXPECT_EQ(b.Length(), 1100);
    EXPECT_EQ(b.Table().PieceCount(), 3u);
    // A run of typing over consecutive bytes is one piece.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(b.TypeByte(10 + i, 0xEE), HexEdit::done);
    EXPECT_EQ(b.Table().PieceCount(), 5u);
    EXPECT_EQ(b.At(59), 0xEE);
    EXPECT_EQ(b.At(60), start[60]);
    // Deleting what was inserted leaves the source's two halves, joined again.
    ASSERT_EQ(b.DeleteRange(500, 600), HexEdit::done);
    ASSERT_EQ(b.DeleteRange(0, 60), HexEdit::done);
    EXPECT_EQ(b.Table().PieceCount(), 1u);
    EXPECT_EQ(contents(b), std::vector<uint8_t>(start.begin() + 60, start.end()));
}

TEST(HexBuffer, ObserversComeAndGo) {
    HexBuffer b;
    Recorder first, second;
    b.AddObserver(&first);
    b.AddObserver(&first);  // once only
    b.AddObserver(&second);
    const uint8_t bytes[3] = {1, 2, 3};
    ASSERT_TRUE(b.Assign(bytes, 3));
    b.RemoveObserver(&second);
    b.DeleteRange(0, 1);
    ASSERT_EQ(first.changes.size(), 2u);
    ASSERT_EQ(second.changes.size(), 1u);
    // A new buffer announces the old length removed and the new one inserted.
    EXPECT_EQ(first.changes[0].inserted, 3);
    EXPECT_EQ(first.changes[1].position, 0);
    EXPECT_EQ(first.changes[1].removed, 1);
    EXPECT_EQ(first.changes[1].inserted, 0);
}

}  // namespace
