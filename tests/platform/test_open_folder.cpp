// Folder listing: every entry with its kind, in the file system's order, nothing followed that
// should not be, and failures that say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/open_folder.h"
#include "temp_folder.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace korvane;
namespace fs = std::filesystem;

namespace {

std::map<std::string, EntryKind> by_name(const std::vector<FolderEntry>& entries) {
    std::map<std::string, EntryKind> out;
    for (const FolderEntry& e : entries)
        EXPECT_TRUE(out.emplace(e.name, e.kind).second) << "twice: " << e.name;
    return out;
}

#ifndef _WIN32
// The names as the system's own listing returns them, "." and ".." left out.
std::vector<std::string> readdir_names(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}
#endif

}  // namespace

#ifndef _WIN32
TEST(OpenFolder, EveryEntryWithItsKind) {
    TempFolder dir;
    fs::create_directory(dir.path() / "sub");
    fs::create_directory(dir.path() / ".hidden folder");
    TempFolder::write(dir.file("plain.pdf"), "x");
    TempFolder::write(dir.file(".hidden"), "x");
    TempFolder::write(dir.file("name \xC3\x28 not utf8"), "x");
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "to-sub");
    fs::create_symlink(dir.path() / "plain.pdf", dir.path() / "to-plain");
    fs::create_symlink(dir.path() / "nothing", dir.path() / "dangling");
    fs::create_symlink(dir.path() / "loop",
                       dir.path() / "loop");  // a link to itself reaches nothing
    ASSERT_EQ(::mkfifo(dir.file("fifo.pdf").c_str(), 0600), 0);
    fs::create_symlink(dir.path() / "fifo.pdf", dir.path() / "to-fifo");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir.file("socket");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const std::map<std::string, EntryKind> expected = {
        {"sub", EntryKind::folder},
        {".hidden folder", EntryKind::folder},
        {"plain.pdf", EntryKind::file},
        {".hidden", EntryKind::file},
        {"name \xC3\x28 not utf8", EntryKind::file},
        {"to-sub", EntryKind::folder_link},
        {"to-plain", EntryKind::file_link},
        {"dangling", EntryKind::dangling_link},
        {"loop", EntryKind::dangling_link},
        {"fifo.pdf", EntryKind::special},
        {"to-fifo", EntryKind::file_link},
        {"socket", EntryKind::special},
    };
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(list_folder_entries(dir.path().string(), entries));
    EXPECT_EQ(by_name(entries), expected);
    // The listing by path text (the one Windows uses) tells the same kinds.
    std::vector<FolderEntry> by_path;
    ASSERT_TRUE(list_folder_by_path(dir.path().string(), by_path));
    EXPECT_EQ(by_name(by_path), expected);
    ::close(sock);
}

// No sorting: the entries come exactly as the file system hands them out, and a listing
// appends to what the caller already has.
TEST(OpenFolder, KeepsTheFileSystemsOrder) {
    TempFolder dir;
    for (const char* name : {"m", "b", "z", "a", "k", "C", "B"})
        TempFolder::write(dir.file(name), "");
    fs::create_directory(dir.path() / "y");
    std::vector<FolderEntry> entries{{"kept", EntryKind::file}};
    ASSERT_TRUE(list_folder_entries(dir.path().string(), entries));
    std::vector<std::string> names;
    for (const FolderEntry& e : entries) names.push_back(e.name);
    std::vector<std::string> expected{"kept"};
    for (const std::string& n : readdir_names(dir.path().string())) expected.push_back(n);
    EXPECT_EQ(names, expected);
}

// A stopped scan does not first list a huge folder to its end.
TEST(OpenFolder, StopsBetweenEntries) {
    TempFolder dir;
    for (int i = 0; i < 50; ++i) TempFolder::write(dir.file("f" + std::to_string(i) + ".pdf"), "");
    std::atomic<bool> stop{true};
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(list_folder_entries(dir.path().string(), entries, &stop));
    EXPECT_TRUE(entries.empty());
    stop = false;
    EXPECT_TRUE(list_folder_entries(dir.path().string(), entries, &stop));
    EXPECT_EQ(entries.size(), 50u);
}

TEST(OpenFolder, WhatCannotBeListed) {
    TempFolder dir;
    TempFolder::write(dir.file("file"), "x");
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);  // refused at once, no writer awaited
    fs::create_symlink(dir.path() / "nothing", dir.path() / "dangling");
    for (const std::string& path : {dir.file("missing"), dir.file("file"), dir.file("fifo"),
                                    dir.file("dangling"), std::string()}) {
        std::vector<FolderEntry> entries;
        EXPECT_FALSE(list_folder_entries(path, entries)) << path;
        EXPECT_TRUE(entries.empty()) << path;
        EXPECT_FALSE(OpenFolder::open(path)) << path;
        EXPECT_FALSE(list_folder_by_path(path, entries)) << path;
    }
}

// A subfolder is opened by its name in the open parent, never through a link (the walk cannot
// loop), and its entries are reached relative to it.
TEST(OpenFolder, OpensChildrenButNotLinks) {
    TempFolder dir;
    fs::create_directories(dir.path() / "sub" / "inner");
    TempFolder::write(dir.file("sub/inner/x"), "");
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "to-sub");
    TempFolder::write(dir.file("file"), "");
    const auto folder = OpenFolder::open(dir.path().string());
    ASSERT_TRUE(folder);
    const auto sub = folder->open_child("sub");
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->entry_exists("inner"));
    EXPECT_FALSE(sub->entry_exists("x"));
    const auto inner = sub->open_child("inner");
    ASSERT_TRUE(inner);
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(inner->list(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "x");
    for (const char* refused : {"to-sub", "file", "missing", "..x"})
        EXPECT_FALSE(folder->open_child(refused)) << refused;
    // The path by which the folder was opened may go through a link.
    EXPECT_TRUE(OpenFolder::open(dir.file("to-sub")));
}

// A folder the user may not read lists nothing and says so.
TEST(OpenFolder, UnreadableFolder) {
    TempFolder dir;
    fs::create_directory(dir.path() / "locked");
    TempFolder::write(dir.file("locked/x"), "");
    ::chmod(dir.path().c_str(), 0711);
    ::chmod(dir.file("locked").c_str(), 0);
    // Permissions bind root only through another user: look as nobody for the time of the call.
    const bool as_root = ::geteuid() == 0;
    if (as_root && ::seteuid(65534) != 0) GTEST_SKIP() << "cannot take another user's identity";
    std::vector<FolderEntry> entries;
    const bool listed = list_folder_entries(dir.file("locked"), entries);
    if (as_root) {
        ASSERT_EQ(::seteuid(0), 0);
    }
    ::chmod(dir.file("locked").c_str(), 0700);
    EXPECT_FALSE(listed);
    EXPECT_TRUE(entries.empty());
}
#endif
