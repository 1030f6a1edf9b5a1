/*
 * Keeps bookmarks in memory as entries of path, size and marks, and moves them to and from a JSON
 * text of the form {"files": [...]}. Loading clears the entries before it reads, so a failed load
 * leaves none; queries and replacements then work on memory alone. Saving writes the entries out
 * as the entire store, so a load has to come first or the marks already on disk are lost.
 */
#include "hexview/bookmarks.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/file_io.h"
#include "platform/hex_digits.h"
#include "platform/make_folders.h"
#include "platform/text_escape.h"

namespace korvane {
namespace {

constexpr std::uint64_t kMaxStoreSize = 64u << 20;

// Paths are bytes; JSON text must be UTF-8. A path that is plain printable UTF-8 is kept as text,
// any other as hex digits, so every path reads back byte for byte.
void put_path(nlohmann::json& entry, const std::string& path) {
    // Text that escaping leaves unchanged can go into JSON as it is. A path such as "a" plus a
    // newline would change, so it is stored as the hex "610a".
    if (escape_text(path) == path) {
        entry["path"] = path;
        return;
    }
    std::string hex;
    // The unsigned type keeps bytes from 0x80 up from giving a negative index: 0xE9 gives digits
    // 14 and 9, "e9".
    for (unsigned char c : path) {
        hex.push_back("0123456789abcdef"[c >> 4]);
        hex.push_back("0123456789abcdef"[c & 15]);
    }
    entry["path_hex"] = hex;
}

// Reverses put_path, with "path" winning if both keys are present. On false the path may be partly
// filled, so the caller must drop the entry.
bool get_path(const nlohmann::json& entry, std::string& path) {
    if (entry.contains("path") && entry["path"].is_string()) {
        path = entry["path"].get<std::string>();
        return true;
    }
    if (!entry.contains("path_hex") || !entry["path_hex"].is_string()) return false;
    const std::string hex = entry["path_hex"].get<std::string>();
    // An even length also keeps hex[i + 1] below within the string.
    if (hex.size() % 2 != 0) return false;
    path.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hex_digit_value(hex[i]), lo = hex_digit_value(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        path.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// Negative numbers, fractions and integers too large for 64 bits are not held as unsigned by the
// parser, so they are refused and value stays untouched.
bool get_u64(const nlohmann::json& object, const char* key, std::uint64_t& value) {
    if (!object.contains(key) || !object[key].is_number_unsigned()) return false;
    value = object[key].get<std::uint64_t>();
    return true;
}

}  // namespace

BookmarkStore::BookmarkStore(std::string store_path) : m_store_path(std::move(store_path)) {}

bool BookmarkStore::load(std::string& error) {
    m_entries.clear();
    ReadOptions options;
    options.max_size = kMaxStoreSize;
    ReadResult read = read_whole_file(m_store_path, options);
    // Only a file that does not exist counts as an empty store; other failures, such as denied
    // permission, are reported.
    if (read.status == ReadStatus::open_failed && read.error == ENOENT) return true;
    if (read.status != ReadStatus::ok) {
        error = "the bookmarks file cannot be read";
        return false;
    }
    return load_text({reinterpret_cast<const char*>(read.bytes.get()), read.bytes.size()}, error);
}

bool BookmarkStore::load_text(std::string_view text, std::string& error) {
    m_entries.clear();
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value. The contains checks must precede each [] because a const object may not be indexed by
    // a missing key.
    const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("files") ||
        !doc["files"].is_array()) {
        error = "the bookmarks file is damaged";
        return false;
    }
    for (const nlohmann::json& file : doc["files"]) {
        if (!file.is_object()) continue;
        Entry entry;
        if (!get_path(file, entry.path) || !get_u64(file, "size", entry.size)) continue;
        if (!file.contains("bookmarks") || !file["bookmarks"].is_array()) continue;
        for (const nlohmann::json& mark : file["bookmarks"]) {
            Bookmark b;
            // A malformed mark is skipped alone; the file's other marks are kept.
            if (!mark.is_object() || !mark.contains("name") || !mark["name"].is_string() ||
                !get_u64(mark, "offset", b.offset) || !get_u64(mark, "length", b.length))
                continue;
            b.name = mark["name"].get<std::string>();
            entry.marks.push_back(std::move(b));
        }
        if (!entry.marks.empty()) m_entries.push_back(std::move(entry));
    }
    return true;
}

bool BookmarkStore::save(std::string& error) const {
    nlohmann::json files = nlohmann::json::array();
    for (const Entry& entry : m_entries) {
        nlohmann::json file;
        put_path(file, entry.path);
        file["size"] = entry.size;
        nlohmann::json marks = nlohmann::json::array();
        for (const Bookmark& b : entry.marks)
            marks.push_back({{"name", b.name}, {"offset", b.offset}, {"length", b.length}});
        file["bookmarks"] = std::move(marks);
        files.push_back(std::move(file));
    }
    const nlohmann::json doc = {{"files", std::move(files)}};
    // A name that is not UTF-8 (none typed in the window is) is written with U+FFFD, not refused.
    const std::string text =
        doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";
    // The settings folder may not exist yet: made for this user only.
    const std::size_t slash = m_store_path.find_last_of('/');
    // A bare file name or one directly under the root, where the slash is at 0, has no folder to
    // make.
    if (slash != std::string::npos && slash > 0 && !make_folders(m_store_path.substr(0, slash))) {
        error = "the bookmarks folder cannot be made";
        return false;
    }
    const SaveResult saved = save_file_bytes(
        m_store_path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    if (saved.status != WriteStatus::ok) {
        error = "the bookmarks file cannot be written";
        return false;
    }
    return true;
}

std::vector<Bookmark> BookmarkStore::for_file(const std::string& path, std::uint64_t size) const {
    std::vector<Bookmark> out;
    for (const Entry& entry : m_entries) {
        if (entry.path != path || entry.size != size) continue;
        // Testing the offset first keeps size - b.offset from wrapping, and avoids a sum that
        // could overflow. With size 100 and offset 90, length 10 is kept and 11 is left out.
        for (const Bookmark& b : entry.marks)
            if (b.offset <= size && b.length <= size - b.offset) out.push_back(b);
    }
    return out;
}

void BookmarkStore::set_for_file(const std::string& path, std::uint64_t size,
                                 std::vector<Bookmark> marks) {
    // Matches by path alone, so marks stored for an earlier size of the file go too.
    std::erase_if(m_entries, [&](const Entry& e) { return e.path == path; });
    if (!marks.empty()) m_entries.push_back(Entry{path, size, std::move(marks)});
}

std::string default_bookmark_store_path() {
#ifdef _WIN32
    if (const char* appdata = std::getenv("APPDATA"); appdata && *appdata)
        return std::string(appdata) + "\\korvane\\bookmarks.json";
    return {};
#else
    // A relative XDG_CONFIG_HOME is ignored, as it would make the store depend on the working
    // directory.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/korvane/bookmarks.json";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config/korvane/bookmarks.json";
    return {};
#endif
}

}  // namespace korvane
