#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/open_folder.h"
#include "pdfscan/pdf_folder_walk.h"
#include "temp_tree.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;

class RecordingSink : public PdfScanSink {
public:
    void add_row(PdfScanRow&& row) override { rows.push_back(std::move(row)); }
    void report_error(const std::string& path, const char*, const char*) override { errors.push_back(path); }
    std::vector<PdfScanRow> rows;  // examining order: the last one is the list's top row
    std::vector<std::string> errors;
};

std::vector<PdfScanRow> scan(const std::string& folder, int threads = 1) {
    RecordingSink sink;
    std::atomic<bool> stop{false};
    scan_folder(folder, sink, stop, threads);
    return sink.rows;
}

std::vector<std::string> names(const std::vector<PdfScanRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
}

TEST(SplitAtLast, IgnoresTheFirstCharacter) {
    const struct {
        const char* text;
        char ch;
        bool found;
        const char* part;
    } cases[] = {{"a/b/c.pdf", '/', true, "c.pdf"}, {"/x.pdf", '/', false, "unchanged"},
                 {".pdf", '.', false, "unchanged"},  {"x.pdf.bak", '.', true, "bak"},
                 {"x.", '.', true, ""},              {"..pdf", '.', true, "pdf"},
                 {"", '.', false, "unchanged"}};
    for (const auto& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(split_at_last(c.text, c.ch, out), c.found) << c.text;
        EXPECT_EQ(out, c.part) << c.text;
    }
}

TEST(FileNames, ExtensionRuleAndNames) {
    for (const char* yes : {"a.pdf", "B.PDF", "c.Pdf", "d.pDf", "e.pdF", "f.PDf", "g.pDF", "h.PdF", "..pdf"})
        EXPECT_TRUE(is_pdf_file_name(yes)) << yes;
    for (const char* no : {"c.Pdf.txt", "d.pdfx", "README", ".pdf", "x.pdf.bak", "pdf", "x.pd", ""})
        EXPECT_FALSE(is_pdf_file_name(no)) << no;
    EXPECT_EQ(file_name_of("/x.pdf"), "x.pdf");  // directly under the root keeps its name
    EXPECT_EQ(file_name_of("/tmp/a/.pdf"), ".pdf");
    EXPECT_EQ(file_name_of("/tmp/a/b.pdf"), "b.pdf");
}

TEST(ScanFolder, OnlyPdfExtensionsGetRows) {
    testing::TempTree tree;
    for (const char* name : {"a.pdf", "B.PDF", "c.Pdf.txt", "d.pdfx", "README", ".pdf"}) tree.write(name, "%PDF-1.4");
    std::vector<std::string> got = names(scan(tree.root().string()));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"B.PDF", "a.pdf"}));
}

TEST(ScanFolder, EmptyTreesGiveNoRows) {
    testing::TempTree tree;
    EXPECT_TRUE(scan(tree.root().string()).empty());
    tree.write("x/y/notes.txt", "%PDF-1.4");
    EXPECT_TRUE(scan(tree.root().string()).empty());
}

TEST(ScanFolder, FailedChecksStillGetTheirRows) {
    testing::TempTree tree;
    tree.write("text.pdf", "plain text");
    auto rows = scan(tree.root().string());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (PdfScanRow{"text.pdf", "", "", "", "", "", "PDF文件标识错", tree.path("text.pdf")}));
}

// Every file of a folder before its subfolders; each subtree walked completely before the next.
TEST(ScanFolder, FilesBeforeSubfoldersDepthFirst) {
    testing::TempTree tree;
    const std::vector<std::string> files = {"r1.pdf", "r2.pdf", "r3.pdf", "s1/a.pdf", "s1/b.pdf",
                                            "s1/t/c.pdf", "s1/t/u/d.pdf", "s2/e.pdf", "s2/v/f.pdf",
                                            "s3/g.pdf"};
    for (const auto& f : files) tree.write(f, "%PDF-1.4");
    const auto rows = scan(tree.root().string());
    ASSERT_EQ(rows.size(), files.size());
    std::map<std::string, std::size_t> at;  // relative path -> examining position
    for (std::size_t i = 0; i < rows.size(); ++i) at[rows[i].path.substr(tree.root().string().size() + 1)] = i;
    // A folder's own files come before anything below it, and its whole subtree is contiguous.
    for (const std::string folder : {"", "s1/", "s1/t/", "s2/", "s3/"}) {
        std::size_t first = rows.size(), last = 0, own_last = 0, below_first = rows.size();
        for (const auto& [path, i] : at) {
            if (path.rfind(folder, 0) != 0) continue;
            first = std::min(first, i);
            last = std::max(last, i);
            const bool own = path.find('/', folder.size()) == std::string::npos;
            if (own) own_last = std::max(own_last, i);
            else below_first = std::min(below_first, i);
        }
        EXPECT_LT(own_last, below_first) << folder;
        std::size_t inside = 0;
        for (const auto& [path, i] : at) inside += path.rfind(folder, 0) == 0;
        EXPECT_EQ(last - first + 1, inside) << folder;
    }
    // Inside one folder the files follow the listing order.
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(list_folder(tree.root().string(), entries));
    std::vector<std::string> listed;
    for (const FolderEntry& e : entries)
        if (e.kind == EntryKind::file) listed.push_back(tree.path(e.name));
    ASSERT_EQ(listed.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i].path, listed[i]);
}

TEST(ScanFolder, SymbolicLinks) {
    testing::TempTree tree;
    tree.write("real/a.pdf", "%PDF-1.4");
    fs::create_directory_symlink(tree.root(), tree.root() / "real" / "loop");          // folder: not walked
    fs::create_directory_symlink(tree.path("real"), tree.root() / "real" / "dir.pdf");  // folder: no row
    fs::create_symlink(tree.path("real/a.pdf"), tree.root() / "link.pdf");              // a file entry
    fs::create_symlink(tree.path("nothing"), tree.root() / "dangling.pdf");             // a file entry
    RecordingSink sink;
    std::atomic<bool> stop{false};
    scan_folder(tree.root().string(), sink, stop);
    std::map<std::string, PdfScanRow> by_name;
    for (auto& r : sink.rows) by_name[r.name] = r;
    ASSERT_EQ(sink.rows.size(), 3u);
    EXPECT_EQ(by_name["link.pdf"].verdict, "正常");
    EXPECT_EQ(by_name["a.pdf"].version, "PDF-1.4");
    EXPECT_EQ(by_name["dangling.pdf"], (PdfScanRow{"dangling.pdf", "", "", "", "", "", "", tree.path("dangling.pdf")}));
    EXPECT_TRUE(sink.errors.empty());
}

TEST(ScanFolder, LongPathsAreCheckedByTheirFullPath) {
    testing::TempTree tree;
    std::string relative;
    for (int i = 0; i < 6; ++i) relative += std::string(60, char('a' + i)) + "/";
    const std::string name = std::string(200, 'n') + ".pdf";
    const std::string full = tree.write(relative + name, "%PDF-1.5 JavaScript");
    ASSERT_GT(full.size(), 600u);
    const auto rows = scan(tree.root().string());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].path, full);
    EXPECT_EQ(rows[0].name, name);
    EXPECT_EQ(rows[0].verdict, "可疑文件");
}

#ifndef _WIN32
// Removes a tree deeper than the path limit (the standard library's remove_all cannot).
void remove_deep(int parent_fd, const std::string& name) {
    const int fd = ::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr) {
        std::vector<std::pair<std::string, bool>> children;
        while (const dirent* e = ::readdir(dir)) {
            const std::string child = e->d_name;
            if (child != "." && child != "..") children.push_back({child, e->d_type == DT_DIR});
        }
        for (const auto& [child, is_folder] : children) {
            if (is_folder) remove_deep(::dirfd(dir), child);
            else ::unlinkat(::dirfd(dir), child.c_str(), 0);
        }
        ::closedir(dir);
    }
    ::unlinkat(parent_fd, name.c_str(), AT_REMOVEDIR);
}

// 20 nested folders of 241 characters, one fN.pdf on each level: the deepest paths are far
// beyond the 4096 bytes a path may have, and every file still gets its row with its whole path.
TEST(ScanFolder, TreesDeeperThanThePathLimitAreWalkedCompletely) {
    testing::TempTree tree;
    const std::string level(241, 'L');
    const int root_fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root_fd, 0);
    std::vector<std::string> expected_paths;
    std::string path = tree.root().string();
    int fd = ::dup(root_fd);
    for (int i = 1; i <= 20; ++i) {
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0700), 0);
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(fd = next, 0);
        path += "/" + level;
        const std::string name = "f" + std::to_string(i) + ".pdf";
        const int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, "%PDF-1.7 1 0 obj endobj", 23), 23);
        ::close(file);
        expected_paths.push_back(path + "/" + name);
    }
    ::close(fd);
    ASSERT_GT(expected_paths.back().size(), 4096u);
    for (int threads : {1, 2}) {
        RecordingSink sink;
        std::atomic<bool> stop{false};
        scan_folder(tree.root().string(), sink, stop, threads);
        ASSERT_EQ(sink.rows.size(), 20u) << threads;
        for (std::size_t i = 0; i < 20; ++i) {
            EXPECT_EQ(sink.rows[i].name, "f" + std::to_string(i + 1) + ".pdf");
            EXPECT_EQ(sink.rows[i].path, expected_paths[i]);
            EXPECT_EQ(sink.rows[i].version, "PDF-1.7");
            EXPECT_EQ(sink.rows[i].verdict, "可疑文件");  // one " obj", one "endobj", no xref
        }
        EXPECT_TRUE(sink.errors.empty());
    }
    remove_deep(root_fd, level);
    ::close(root_fd);
}
#endif

// A folder that cannot be listed is said through the sink, with its path.
TEST(ScanFolder, UnreadableFoldersAreReported) {
    testing::TempTree tree;
    const std::string file = tree.write("plain.pdf", "%PDF-1.4");
    for (const std::string& folder : {tree.path("missing"), file}) {
        RecordingSink sink;
        std::atomic<bool> stop{false};
        scan_folder(folder, sink, stop);
        EXPECT_TRUE(sink.rows.empty());
        EXPECT_EQ(sink.errors, std::vector<std::string>{folder});
    }
}

TEST(ScanFolder, CheckThreadsKeepTheWalkOrder) {
    testing::TempTree tree;
    for (int d = 0; d < 5; ++d)
        for (int f = 0; f < 40; ++f)
            tree.write("d" + std::to_string(d) + "/s/f" + std::to_string(f) + ".pdf",
                       "%PDF-1." + std::to_string(f % 10) + std::string(f * 97, ' ') + " 1 0 obj");
    const auto single = scan(tree.root().string(), 1);
    ASSERT_EQ(single.size(), 200u);
    EXPECT_EQ(scan(tree.root().string(), 2), single);
    EXPECT_EQ(scan(tree.root().string(), 4), single);
}

}  // namespace
}  // namespace korvane
