// Saving the view: changed ranges in place with a journal (a crash simulated after every write
// and sync leaves the old or the new bytes, and the next open puts the old ones back), streamed
// saves when the length changed, and undo across saves.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "../platform/temp_folder.h"
#include "hexview/byte_source.h"
#include "hexview/hex_buffer.h"
#include "hexview/hex_save.h"
#include "hexview/save_journal.h"

namespace {

using namespace korvane;

std::string pattern_bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

std::string text_of(const HexBuffer& b) {
    std::string out(static_cast<size_t>(b.Length()), '\0');
    b.Read(0, reinterpret_cast<uint8_t*>(out.data()), out.size());
    return out;
}

bool open_in(HexBuffer& b, const std::string& path) {
    OpenedSource opened = FileSource::Open(path);
    return opened.source && b.Open(std::move(opened.source));
}

// Three separate changes, the same length.
void edit_three_places(HexBuffer& b) {
    b.TypeByte(2, 'X');
    b.TypeByte(3, 'Y');
    b.ReplaceRange(100, 104, reinterpret_cast<const uint8_t*>("WXYZ"), 4);
    b.ReplaceByte(b.Length() - 1, '!');
}

TEST(HexSave, SameLengthWritesOnlyTheChangedRangesAndRemovesTheJournal) {
    TempFolder dir;
    const std::string path = dir.file("f.bin");
    const std::string old = pattern_bytes(1000);
    TempFolder::write(path, old);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    HexBuffer b;
    ASSERT_TRUE(open_in(b, path));
    edit_three_places(b);
    const std::vector<ByteRange> ranges = changed_ranges(b);
    ASSERT_EQ(ranges.size(), 3u);
    EXPECT_EQ(ranges[0].offset, 2);
    EXPECT_EQ(ranges[0].length, 2);
    const std::string wanted = text_of(b);
    const HexSaveResult r = save_hex_buffer(b, path);
    ASSERT_EQ(r.status, HexSaveStatus::ok);
    EXPECT_TRUE(r.in_place);
    EXPECT_EQ(r.bytes_written, 7);
    EXPECT_EQ(TempFolder::read(path), wanted);
    EXPECT_FALSE(std::filesystem::exists(journal_path(path)));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, written in place
    EXPECT_FALSE(b.Modified());

    // Undo reads the bytes the file had when it was opened, though the file has others now,
    // and the next save writes them back in place.
    ASSERT_TRUE(b.Undo());
    ASSERT_TRUE(b.Undo());
    ASSERT_TRUE(b.Undo());
    EXPECT_EQ(text_of(b), old);
    EXPECT_TRUE(b.Modified());
    ASSERT_EQ(save_hex_buffer(b, path).status, HexSaveStatus::ok);
    EXPECT_EQ(TempFolder::read(path), old);
    ASSERT_TRUE(b.Redo());
    EXPECT_EQ(text_of(b).substr(0, 4), "abXY");
}

TEST(HexSave, ACrashAfterAnyWriteLeavesOldOrNewAndTheNextOpenRestoresTheOld) {
    TempFolder dir;
    const std::string path = dir.file("crash.bin");
    const std::string old = pattern_bytes(10000);
    std::string wanted;
    // Count the writes and syncs of one whole save first.
    int steps = 0;
    {
        TempFolder::write(path, old);
        HexBuffer b;
        ASSERT_TRUE(open_in(b, path));
        edit_three_places(b);
        wanted = text_of(b);
        ASSERT_EQ(save_hex_buffer(b, path,
                                  [&](int step) {
                                      steps = step;
                                      return false;
                                  })
                      .status,
                  HexSaveStatus::ok);
        ASSERT_EQ(TempFolder::read(path), wanted);
    }
    ASSERT_GE(steps, 8);
    for (int crash_at = 1; crash_at <= steps; ++crash_at) {
        SCOPED_TRACE(crash_at);
        TempFolder::write(path, old);
        {
            HexBuffer b;
            ASSERT_TRUE(open_in(b, path));
            edit_three_places(b);
            const HexSaveResult r =
                save_hex_buffer(b, path, [&](int step) { return step == crash_at; });
            EXPECT_EQ(r.status, HexSaveStatus::write_failed);
        }
        const std::string left = TempFolder::read(path);
        EXPECT_TRUE(left == old || left == wanted || std::filesystem::exists(journal_path(path)));
        // The next open: the journal, if any, takes the file back to its old bytes.
        const RecoveryResult rec = recover_journal(path);
        EXPECT_NE(rec.what, Recovery::failed);
        EXPECT_EQ(TempFolder::read(path), old);
        EXPECT_FALSE(std::filesystem::exists(journal_path(path)));
    }
}

TEST(HexSave, ABadOrForeignJournalIsNeverApplied) {
    TempFolder dir;
    const std::string path = dir.file("j.bin");
    const std::string old = pattern_bytes(100);
    TempFolder::write(path, old);
    // A complete journal of a save, taken before its in-place writes happened...
    HexBuffer b;
    ASSERT_TRUE(open_in(b, path));
    b.ReplaceByte(5, 'Q');
    ASSERT_EQ(save_hex_buffer(b, path, [](int step) { return step == 5; }).status,
              HexSaveStatus::write_failed);
    ASSERT_TRUE(std::filesystem::exists(journal_path(path)));
    const std::string journal = TempFolder::read(journal_path(path));
    // ...changed by one byte, cut short, or for a file of another length.
    std::string flipped = journal;
    flipped[40] ^= 1;
    const struct {
        const char* what;
        std::string journal;
        size_t file_size;
        Recovery expected;
    } cases[] = {
        {"a flipped byte fails the hash: never finished", flipped, 100, Recovery::unfinished},
        {"cut short", journal.substr(0, journal.size() - 3), 100, Recovery::unfinished},
        {"empty", "", 100, Recovery::unfinished},
        {"the file has another length", journal, 99, Recovery::failed},
        {"sound", journal, 100, Recovery::rolled_back},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = pattern_bytes(c.file_size).replace(5, 1, "Q");
        TempFolder::write(path, file);
        TempFolder::write(journal_path(path), c.journal);
        EXPECT_EQ(recover_journal(path).what, c.expected);
        if (c.expected == Recovery::rolled_back)
            EXPECT_EQ(TempFolder::read(path), old);
        else
            EXPECT_EQ(TempFolder::read(path), file);  // untouched
        EXPECT_EQ(std::filesystem::exists(journal_path(path)), c.expected == Recovery::failed);
        std::filesystem::remove(journal_path(path));
    }
}

TEST(HexSave, AChangedLengthStreamsANewFileThatKeepsTheOldOnesMode) {
    TempFolder dir;
    const std::string path = dir.file("grow.bin");
    const std::string old = pattern_bytes(300000);
    TempFolder::write(path, old);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    HexBuffer b;
    ASSERT_TRUE(open_in(b, path));
    b.InsertGap(0, 3);
    b.DeleteRange(200000, 200010);
    const std::string wanted = text_of(b);
    const HexSaveResult r = save_hex_buffer(b, path);
    ASSERT_EQ(r.status, HexSaveStatus::ok);
    EXPECT_FALSE(r.in_place);
    EXPECT_EQ(TempFolder::read(path), wanted);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_FALSE(b.Modified());
    EXPECT_EQ(b.Table().PieceCount(), 1u);  // the bytes come from the new file now
    // The history still reads the old file's bytes.
    ASSERT_TRUE(b.Undo());
    ASSERT_TRUE(b.Undo());
    EXPECT_EQ(text_of(b), old);
    ASSERT_TRUE(b.Redo());
    ASSERT_TRUE(b.Redo());
    EXPECT_FALSE(b.Modified());  // back at the saved point
}

TEST(HexSave, AFileWithTwoLinksIsRewrittenInPlaceFromAStagedCopy) {
    TempFolder dir;
    const std::string path = dir.file("linked.bin");
    const std::string old = pattern_bytes(50000);
    TempFolder::write(path, old);
    ASSERT_EQ(::link(path.c_str(), dir.file("other-name.bin").c_str()), 0);
    HexBuffer b;
    ASSERT_TRUE(open_in(b, path));
    // Bytes move towards the start: an in-place write that read its own target as it went
    // would read bytes it had already overwritten.
    b.DeleteRange(0, 1000);
    const std::string wanted = text_of(b);
    ASSERT_EQ(save_hex_buffer(b, path).status, HexSaveStatus::ok);
    EXPECT_EQ(TempFolder::read(path), wanted);
    EXPECT_EQ(TempFolder::read(dir.file("other-name.bin")), wanted);  // still one file
    EXPECT_FALSE(b.Modified());
}

TEST(HexSave, SaveAsWritesElsewhereAndLeavesTheBufferModified) {
    TempFolder dir;
    const std::string path = dir.file("a.bin");
    TempFolder::write(path, "abcdef");
    HexBuffer b;
    ASSERT_TRUE(open_in(b, path));
    b.TypeByte(0, 'Z');
    ASSERT_EQ(save_hex_buffer(b, dir.file("copy.bin")).status, HexSaveStatus::ok);
    EXPECT_EQ(TempFolder::read(dir.file("copy.bin")), "Zbcdef");
    EXPECT_EQ(TempFolder::read(path), "abcdef");
    EXPECT_TRUE(b.Modified());
    // A file deleted under the view is saved back under its name.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(save_hex_buffer(b, path).status, HexSaveStatus::ok);
    EXPECT_EQ(TempFolder::read(path), "Zbcdef");
    EXPECT_FALSE(b.Modified());
}

}  // namespace
