// Bookmarks kept between runs: written, read back, keyed by path and size, never in the file.
#include <gtest/gtest.h>

#include <string>

#include "hexview/bookmarks.h"
#include "tests/platform/temp_folder.h"

namespace korvane {
namespace {

TEST(Bookmarks, KeptAndRestoredByPathAndSize) {
    TempFolder dir;
    const std::string store = dir.file("config/korvane/bookmarks.json");  // folders made on save
    const std::string odd_path = std::string("/evidence/\xff\x01name");
    {
        BookmarkStore s(store);
        std::string error;
        ASSERT_TRUE(s.load(error)) << error;  // no store yet: empty
        s.set_for_file("/evidence/a.bin", 100, {{"header", 0, 64}, {"key", 90, 10}});
        s.set_for_file(odd_path, 5, {{"\xe9\x94\xae", 1, 2}});
        ASSERT_TRUE(s.save(error)) << error;
    }
    BookmarkStore s(store);
    std::string error;
    ASSERT_TRUE(s.load(error)) << error;
    EXPECT_EQ(s.for_file("/evidence/a.bin", 100),
              (std::vector<Bookmark>{{"header", 0, 64}, {"key", 90, 10}}));
    EXPECT_EQ(s.for_file(odd_path, 5), (std::vector<Bookmark>{{"\xe9\x94\xae", 1, 2}}));
    // The file changed size under its bookmarks: none of them apply.
    EXPECT_TRUE(s.for_file("/evidence/a.bin", 99).empty());
    EXPECT_TRUE(s.for_file("/evidence/b.bin", 100).empty());
    // Removing the last bookmark removes the file's entry.
    s.set_for_file("/evidence/a.bin", 100, {});
    EXPECT_TRUE(s.for_file("/evidence/a.bin", 100).empty());
}

TEST(Bookmarks, DamagedOrHostileStore) {
    TempFolder dir;
    const std::string store = dir.file("bookmarks.json");
    TempFolder::write(store, "{\"files\": [");
    BookmarkStore damaged(store);
    std::string error;
    EXPECT_FALSE(damaged.load(error));
    EXPECT_FALSE(error.empty());

    // Wrong shapes are left out; a bookmark past the file's end is not applied.
    TempFolder::write(store, R"({"files": [
        {"path": "/a", "size": 10, "bookmarks": [{"name": "ok", "offset": 2, "length": 8},
            {"name": "past", "offset": 5, "length": 6}, {"name": 3, "offset": 0, "length": 1},
            {"name": "neg", "offset": -1, "length": 1}]},
        {"path_hex": "zz", "size": 1, "bookmarks": []}, 7, {"size": 1}]})");
    BookmarkStore s(store);
    ASSERT_TRUE(s.load(error)) << error;
    EXPECT_EQ(s.for_file("/a", 10), (std::vector<Bookmark>{{"ok", 2, 8}}));
}

}  // namespace
}  // namespace korvane
