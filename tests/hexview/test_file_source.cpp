// A file read on demand: pages through the cache, a file that shrinks or goes away under the
// view (no signal, edits kept), read-only opens, and files far past 4 GiB (sparse, no disk).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../platform/temp_folder.h"
#include "hexview/byte_source.h"
#include "hexview/hex_buffer.h"
#include "hexview/hex_layout.h"
#include "hexview/hex_model.h"

namespace {

using namespace korvane;

std::string pattern_bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
    return s;
}

std::shared_ptr<FileSource> open_source(const std::string& path) {
    OpenedSource opened = FileSource::Open(path);
    EXPECT_EQ(opened.status, OpenSourceStatus::ok) << path;
    return opened.source;
}

TEST(FileSource, ReadsAnyRangeAcrossPagesAndPastTheCache) {
    TempFolder dir;
    const std::string path = dir.file("data.bin");
    // More pages than the cache holds, and a partial last page.
    const size_t n = static_cast<size_t>(FileSource::kPageSize) * (FileSource::kPages + 3) + 123;
    const std::string bytes = pattern_bytes(n);
    TempFolder::write(path, bytes);
    auto s = open_source(path);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Size(), static_cast<int64_t>(n));
    EXPECT_FALSE(s->ReadOnly());
    const struct {
        int64_t at;
        size_t n;
    } reads[] = {
        {0, 1},       {65535, 2}, {1, 300000}, {0, n}, {int64_t(n) - 1, 1}, {int64_t(n) - 123, 123},
        {4 << 20, 7}, {0, 1}};
    for (const auto& r : reads) {
        std::vector<uint8_t> got(r.n);
        ASSERT_TRUE(s->Read(r.at, got.data(), r.n));
        EXPECT_EQ(std::string(got.begin(), got.end()), bytes.substr(static_cast<size_t>(r.at), r.n))
            << r.at;
        ASSERT_TRUE(s->ReadDirect(r.at, got.data(), r.n));
        EXPECT_EQ(std::string(got.begin(), got.end()),
                  bytes.substr(static_cast<size_t>(r.at), r.n));
    }
    uint8_t b;
    EXPECT_FALSE(s->Read(static_cast<int64_t>(n), &b, 1));  // past the end: refused
    EXPECT_FALSE(s->Read(-1, &b, 1));
}

TEST(FileSource, AFileTruncatedUnderTheViewReadsZerosAndKeepsTheEdits) {
    TempFolder dir;
    const std::string path = dir.file("shrinks.bin");
    const std::string bytes = pattern_bytes(300000);
    TempFolder::write(path, bytes);
    HexModel m;
    ASSERT_TRUE(m.OpenSource(open_source(path)));
    m.Buffer().TypeByte(250000, 0xAB);
    m.Buffer().InsertGap(10, 2);
    ASSERT_EQ(::truncate(path.c_str(), 1000), 0);  // another program cuts the file short
    // No signal: the bytes that went read as zeros, the edits are all there.
    const std::vector<uint8_t> tail = m.Bytes(200000, 200010);
    EXPECT_EQ(tail, std::vector<uint8_t>(10, 0));
    EXPECT_EQ(m.At(250002), 0xAB);
    EXPECT_EQ(m.At(10), 0);
    EXPECT_EQ(m.At(12), static_cast<uint8_t>(bytes[10]));
    EXPECT_EQ(m.GetLength(), 300002);
    EXPECT_EQ(m.Buffer().File()->Health(), SourceHealth::shrunk);
    EXPECT_EQ(m.Buffer().File()->Check(), SourceHealth::shrunk);
    EXPECT_TRUE(m.Modified());
    // Shrunk before anything read there: Check() sees it as well.
    TempFolder::write(dir.file("other.bin"), bytes);
    auto other = open_source(dir.file("other.bin"));
    ASSERT_EQ(::truncate(dir.file("other.bin").c_str(), 10), 0);
    EXPECT_EQ(other->Check(), SourceHealth::shrunk);
}

TEST(FileSource, AFileDeletedOrReplacedUnderTheViewIsStillRead) {
    TempFolder dir;
    const std::string path = dir.file("goes.bin");
    const std::string bytes = pattern_bytes(5000);
    TempFolder::write(path, bytes);
    auto s = open_source(path);
    EXPECT_EQ(s->Check(), SourceHealth::ok);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(s->Check(), SourceHealth::vanished);
    std::vector<uint8_t> got(5000);
    ASSERT_TRUE(s->Read(0, got.data(), got.size()));
    EXPECT_EQ(std::string(got.begin(), got.end()), bytes);
    // Another file under the same name is not this one.
    TempFolder::write(path, "new");
    EXPECT_EQ(s->Check(), SourceHealth::vanished);
    EXPECT_FALSE(s->SameFile(path));
}

TEST(FileSource, ReadOnlyOpensRefuseEveryEditWithANote) {
    TempFolder dir;
    const std::string path = dir.file("ro.bin");
    TempFolder::write(path, "read only");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    auto s = open_source(path);
    ASSERT_TRUE(s);
    // No one has write permission: read-only even for root, who could write it.
    EXPECT_TRUE(s->ReadOnly());
    struct Notes : HexViewObserver {
        std::vector<std::string> notes;
        void OnReadOnlyNote(const char* n) override { notes.emplace_back(n); }
    } notes;
    HexModel m;
    m.SetObserver(&notes);
    ASSERT_TRUE(m.OpenSource(s));
    m.SetClientSize(700, 400);
    m.Layout(7, 14, 400);
    EXPECT_TRUE(m.ReadOnly());
    m.OnChar('4', false);                         // hex digit
    m.OnChar(8, false);                           // Backspace
    m.OnKeyDown(HexKey::insert, false, false);    // Insert
    m.OnKeyDown(HexKey::del, false, false);       // Delete
    m.PasteBytes(std::vector<uint8_t>{1, 2, 3});  // Paste
    EXPECT_EQ(notes.notes.size(), 5u);
    EXPECT_EQ(m.Bytes(0, m.GetLength()),
              (std::vector<uint8_t>{'r', 'e', 'a', 'd', ' ', 'o', 'n', 'l', 'y'}));
    EXPECT_FALSE(m.Modified());
    EXPECT_FALSE(m.CanUndo());
    m.SetObserver(nullptr);
}

TEST(FileSource, OpeningNeverCreatesAndRefusesWhatHasNoContent) {
    TempFolder dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    // A name typed into the open dialog, a file deleted since the tree listed it, a FIFO, a
    // folder, a dangling link, a missing folder: refused, and nothing is created.
    for (const std::string& p :
         {dir.file("typed.pdf"), dir.file("pipe"), dir.path().string(), dir.file("dangling"),
          dir.file("no/such/folder/x"), std::string()}) {
        EXPECT_EQ(FileSource::Open(p).status, OpenSourceStatus::open_failed) << p;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("typed.pdf")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));  // the link was not followed
    // A link to an existing file opens that file; a link loop and a link into a missing folder
    // are refused.
    TempFolder::write(dir.file("target"), "abc");
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    auto through = open_source(dir.file("link"));
    ASSERT_TRUE(through);
    EXPECT_EQ(through->Size(), 3);
    ASSERT_EQ(::symlink(dir.file("loop").c_str(), dir.file("loop").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("no-folder/file").c_str(), dir.file("deep").c_str()), 0);
    EXPECT_EQ(FileSource::Open(dir.file("loop")).status, OpenSourceStatus::open_failed);
    EXPECT_EQ(FileSource::Open(dir.file("deep")).status, OpenSourceStatus::open_failed);
}

TEST(FileSource, ASparseFileFarPast4GiBOpensAndEditsAtOnce) {
    TempFolder dir;
    const std::string path = dir.file("big.bin");
    const int64_t size = (int64_t{6} << 30) + 4096;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ASSERT_EQ(::pwrite(fd, "MZ", 2, 0x180000000), 2);
        ::close(fd);
    }
    HexModel m;
    ASSERT_TRUE(m.OpenSource(open_source(path)));
    m.SetClientSize(700, 560);
    m.Layout(7, 14, 560);
    EXPECT_EQ(m.GetLength(), size);
    EXPECT_EQ(m.OffsetDigits(), 9);  // 0x180000FFF needs nine digits
    EXPECT_EQ(m.At(0x180000000), 'M');
    m.GoTo(0x180000001);
    EXPECT_EQ(m.Caret(), 0x180000001);
    EXPECT_LE(m.Top(), 0x180000001);
    m.OnChar('4', false);
    m.OnChar('1', false);
    EXPECT_EQ(m.At(0x180000001), 0x41);
    m.Undo();
    EXPECT_EQ(m.At(0x180000001), 'Z');
    EXPECT_EQ(m.Caret(), 0x180000001);
}

// 64 GiB is 2^32 rows: more than a 32-bit scroll bar counts. Each bar step stands for several
// rows, and the bar's last position shows the last page.
TEST(FileSource, TheScrollBarOfMoreRowsThanItCanCountStillReachesEveryPage) {
    TempFolder dir;
    const std::string path = dir.file("huge.bin");
    const int64_t size = int64_t{64} << 30;
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    HexModel m;
    ASSERT_TRUE(m.OpenSource(open_source(path)));
    m.SetClientSize(700, 560);
    m.Layout(7, 14, 560);
    EXPECT_EQ(m.OffsetDigits(), 9);
    const HexScrollBarSetting bar = vertical_scroll_bar(m);
    EXPECT_EQ(rows_per_bar_step(m), 4);
    EXPECT_LE(bar.thumb_max, INT32_MAX);
    EXPECT_GT(bar.thumb_max, 1 << 29);
    m.Scroll(kScrollThumbTrack, 1000);
    EXPECT_EQ(m.Top(), 1000 * 4 * 16);
    EXPECT_EQ(m.ScrollRow(), 1000);
    m.Scroll(kScrollThumbTrack, bar.thumb_max);
    EXPECT_EQ(m.Top(), size - 16 * m.PageLines());  // the last page, whole
    EXPECT_EQ(m.ScrollRow(), bar.thumb_max);
    m.Scroll(kScrollLineDown, 0);  // at the end already
    EXPECT_EQ(m.Top(), size - 16 * m.PageLines());
    m.GoTo(size - 1);
    EXPECT_EQ(m.Caret(), size - 1);
    EXPECT_GE(size - 1, m.Top());
}

}  // namespace
