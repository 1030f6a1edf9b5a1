// Named byte ranges of a file, kept between runs in one small JSON file of the user's (never in
// the file itself), keyed by the file's path and size: a file whose size changed has none of the
// old ones applied to it, since their offsets may no longer mean anything.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct Bookmark {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool operator==(const Bookmark&) const = default;
};

class BookmarkStore {
public:
    explicit BookmarkStore(std::string store_path);

    // A missing store is an empty one; a damaged store is an error (and stays as it is on disk
    // until the next save replaces it). Entries of the wrong shape are left out.
    bool load(std::string& error);
    // The same from the store's text (what load reads from the file).
    bool load_text(std::string_view text, std::string& error);
    // Writes the whole store to a new file beside it and renames it into place.
    bool save(std::string& error) const;

    // The bookmarks of a file, those reaching past `size` left out.
    std::vector<Bookmark> for_file(const std::string& path, std::uint64_t size) const;
    // Replaces a file's bookmarks; an empty list removes the file's entry.
    void set_for_file(const std::string& path, std::uint64_t size, std::vector<Bookmark> marks);

    const std::string& store_path() const { return m_store_path; }

private:
    struct Entry {
        std::string path;
        std::uint64_t size = 0;
        std::vector<Bookmark> marks;
    };
    std::string m_store_path;
    std::vector<Entry> m_entries;
};

// $XDG_CONFIG_HOME/korvane/bookmarks.json, else $HOME/.config/korvane/bookmarks.json (on Windows
// %APPDATA%\korvane\bookmarks.json); empty when none of them is set.
std::string default_bookmark_store_path();

}  // namespace korvane
