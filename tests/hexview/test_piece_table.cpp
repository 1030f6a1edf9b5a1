// The piece table and the edit history against a plain vector: random edits, undos and redos,
// byte-equal after every step.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "hexview/hex_buffer.h"
#include "hexview/piece_table.h"

namespace {

using namespace korvane;

// Runs the same edits on a HexBuffer and on plain vectors, and reads the buffer back through
// contents to compare them. Reference keeps a full copy of the bytes for each undo step, so undo
// and redo there only move an index. The random test checks bytes and history after each step, and
// the other two follow the saved point and a long history by hand. An empty buffer is not read at
// all, since an empty vector may have no storage to point to.
std::vector<uint8_t> contents(const HexBuffer& b) {
    std::vector<uint8_t> out(static_cast<size_t>(b.Length()));
    if (!out.empty()) {
        EXPECT_TRUE(b.Read(0, out.data(), out.size()));
    }
    return out;
}

// The reference: every state the buffer went through, and how many of them are done.
struct Reference {
    std::vector<std::vector<uint8_t>> states;
    size_t now = 0;
    const std::vector<uint8_t>& bytes() const { return states[now]; }
    // An edit after an undo first drops the states that could have been redone. A joined edit then
    // replaces the current state instead of adding one, so a single undo takes back the whole
    // typing run. The caller passes joins only when there is a step to undo, which keeps the
    // starting state from being replaced.
    void edit(std::vector<uint8_t> next, bool joins) {
        states.resize(now + 1);
        if (joins) {
            states[now] = std::move(next);
        } else {
            states.push_back(std::move(next));
            ++now;
        }
    }
};

TEST(HexHistory, RandomEditsUndosAndRedosMatchAPlainVector) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // Both ends are included: pick(3) gives 0 to 3. Zero or a negative n gives 0.
        auto pick = [&](int64_t n) {
            return n <= 0 ? 0 : static_cast<int64_t>(rng() % static_cast<uint64_t>(n + 1));
        };
        // 0 to 299 bytes, so a run may start with an empty buffer.
        std::vector<uint8_t> start(static_cast<size_t>(rng() % 300));
        for (uint8_t& b : start) b = static_cast<uint8_t>(rng());
        HexBuffer buffer;
        ASSERT_TRUE(buffer.Assign(start.data(), static_cast<int64_t>(start.size())));
        Reference ref;
        ref.states.push_back(start);
        // At -2 even the offset after it is negative, so no real offset can look like the next one
        // of a run.
        int64_t last_typed = -2;  // the typing run's last byte
        for (int step = 0; step < 400; ++step) {
            std::vector<uint8_t> next = ref.bytes();
            const int64_t len = static_cast<int64_t>(next.size());
            const int op = static_cast<int>(rng() % 8);
            bool typed = false;
            if (op == 0 && len > 0) {  // typing, often right after the last typed byte
                // Within a run, two draws in three retype the last byte or go on to the next. At
                // the end of the buffer the offset is held back: with 10 bytes and last_typed 9,
                // offset 10 becomes 9, which still joins.
                const int64_t i =
                    (rng() % 3 != 0 && last_typed >= 0)
                        ? std::min(last_typed + static_cast<int64_t>(rng() % 2), len - 1)
                        : pick(len - 1);
                const auto v = static_cast<uint8_t>(rng());
                // Worked out before TypeByte, which changes the history these calls ask about. A
                // random offset that happens to continue the run counts as joined too.
                const bool joins = buffer.CanUndo() && last_typed >= 0 &&
                                   (i == last_typed || i == last_typed + 1) && !buffer.CanRedo();
                ASSERT_EQ(buffer.TypeByte(i, v), HexEdit::done);
                next[static_cast<size_t>(i)] = v;
                ref.edit(next, joins);
                last_typed = i;
                typed = true;
            } else if (op == 1 && len > 0) {
                const int64_t i = pick(len - 1);
                const auto v = static_cast<uint8_t>(rng());
                ASSERT_EQ(buffer.ReplaceByte(i, v), HexEdit::done);
                next[static_cast<size_t>(i)] = v;
                ref.edit(next, false);
            } else if (op == 2) {
                const int64_t at = pick(len), n = 1 + pick(20);
                ASSERT_EQ(buffer.InsertGap(at, n), HexEdit::done);
                next.insert(next.begin() + at, static_cast<size_t>(n), 0);
                ref.edit(next, false);
            } else if (op == 3 && len > 0) {
                // The end is exclusive and at least a + 1, so the range is never empty.
                const int64_t a = pick(len - 1), b = std::min(len, a + 1 + pick(40));
                ASSERT_EQ(buffer.DeleteRange(a, b), HexEdit::done);
                next.erase(next.begin() + a, next.begin() + b);
                ref.edit(next, false);
            } else if (op == 4) {  // a paste, over a range or not, sometimes with its zero
                // a may be the length and b may equal a, which makes the paste a plain insertion
                // or an append.
                const int64_t a = pick(len), b = std::min(len, a + pick(10));
                std::vector<uint8_t> clip(static_cast<size_t>(1 + pick(30)));
                for (uint8_t& c : clip) c = static_cast<uint8_t>(rng());
                const int64_t zeros = rng() % 2;
                ASSERT_EQ(buffer.ReplaceRange(a, b, clip.data(), static_cast<int64_t>(clip.size()),
                                              zeros),
                          HexEdit::done);
                next.erase(next.begin() + a, next.begin() + b);
                if (zeros) clip.push_back(0);
                next.insert(next.begin() + a, clip.begin(), clip.end());
                ref.edit(next, false);
            } else if (op == 5 || op == 6) {
                // Undo and Redo must return false at the ends of the history, just where the index
                // of the reference cannot move.
                HexChange change;
                if (op == 5) {
                    EXPECT_EQ(buffer.Undo(&change), ref.now > 0);
                    if (ref.now > 0) --ref.now;
                } else {
                    EXPECT_EQ(buffer.Redo(&change), ref.now + 1 < ref.states.size());
                    if (ref.now + 1 < ref.states.size()) ++ref.now;
                }
            } else if (op == 7) {
                // The bytes and the number of steps stay as they are, but the next typed byte must
                // start a step of its own, even right beside the last one.
                buffer.EndTypingRun();
                last_typed = -2;
            }
            // Other operations end the run as well, among them a Redo that finds nothing to redo.
            if (!typed && op != 7) last_typed = -2;
            ASSERT_EQ(buffer.CanUndo(), ref.now > 0) << "step " << step;
            ASSERT_EQ(buffer.CanRedo(), ref.now + 1 < ref.states.size()) << "step " << step;
            ASSERT_EQ(contents(buffer), ref.bytes()) << "step " << step << " op " << op;
        }
    }
}

TEST(HexHistory, ModifiedFollowsTheSavedPointThroughUndoAndRedo) {
    HexBuffer b;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ASSERT_TRUE(b.Assign(bytes, 4));
    EXPECT_FALSE(b.Modified());
    b.TypeByte(0, 9);
    b.TypeByte(1, 9);  // one step with the byte before
    EXPECT_TRUE(b.Modified());
    // Saving keeps the history: the steps before this point can still be undone, and doing so
    // makes the buffer modified again.
    b.MarkSaved();
    EXPECT_FALSE(b.Modified());
    b.DeleteRange(0, 1);
    EXPECT_TRUE(b.Modified());
    ASSERT_TRUE(b.Undo());
    EXPECT_FALSE(b.Modified());
    ASSERT_TRUE(b.Undo());  // both typed bytes at once
    EXPECT_TRUE(b.Modified());
    EXPECT_EQ(contents(b), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_FALSE(b.CanUndo());
    // Redo comes back to the saved step, so the buffer counts as unmodified though it differs from
    // the bytes first assigned.
    ASSERT_TRUE(b.Redo());
    EXPECT_FALSE(b.Modified());
    EXPECT_EQ(contents(b), (std::vector<uint8_t>{9, 9, 3, 4}));
}

// A tree of many pieces stays shallow: every edit copies only its path.
TEST(HexHistory, ThousandsOfScatteredEditsKeepEveryOlderTreeIntact) {
    std::vector<uint8_t> start(100000, 0x55);
    HexBuffer b;
    ASSERT_TRUE(b.Assign(start.data(), static_cast<int64_t>(start.size())));
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i)
        b.ReplaceByte(static_cast<int64_t>(rng() % start.size()), static_cast<uint8_t>(i));
    // A replaced byte inside a piece splits it into three, so scattered edits soon give thousands
    // of pieces. The bound shows that the undos below start from a tree that really is split.
    EXPECT_GT(b.Table().PieceCount(), 4000u);
    // Each ReplaceByte is a step of its own, even where the random offsets meet, so there are
    // exactly as many undos as edits.
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(b.Undo());
    EXPECT_EQ(contents(b), start);
    // Equal bytes could also come from a tree still in parts, while a single piece shows that the
    // splits are gone too.
    EXPECT_EQ(b.Table().PieceCount(), 1u);
}

}  // namespace
