#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pdfscan/pdf_folder_walk.h"
#include "platform/open_folder.h"
#include "temp_tree.h"

#ifndef _WIN32
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes allocated (its malloc keeps no mallinfo).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;

using Problem = std::pair<ScanProblem, std::string>;

class RecordingSink : public PdfScanSink {
public:
    void add_row(PdfScanRow&& row) override { rows.push_back(std::move(row)); }
    // Called from the check threads too.
    void report_error(const std::string& path, const char*, const char*) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        errors.push_back(path);
    }
    void report_problem(ScanProblem problem, const std::string& path) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        problems.push_back({problem, path});
    }
    std::vector<Problem> sorted_problems() const {
        std::vector<Problem> out = problems;
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<PdfScanRow> rows;  // examining order: the last one is the list's top row
    std::vector<std::string> errors;
    std::vector<Problem> problems;
    bool keywords = false;
    bool wants_keywords() const override { return keywords; }

private:
    std::mutex m_mutex;
};

std::vector<PdfScanRow> scan(const std::string& folder, int threads = 1, bool keywords = false) {
    RecordingSink sink;
    sink.keywords = keywords;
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
    } cases[] = {{"a/b/c.pdf", '/', true, "c.pdf"},
                 {"/x.pdf", '/', false, "unchanged"},
                 {".pdf", '.', false, "unchanged"},
                 {"x.pdf.bak", '.', true, "bak"},
                 {"x.", '.', true, ""},
                 {"..pdf", '.', true, "pdf"},
                 {"", '.', false, "unchanged"}};
    for (const auto& c : cases) {
        std::string out = "unchanged";
        EXPECT_EQ(split_at_last(c.text, c.ch, out), c.found) << c.text;
        EXPECT_EQ(out, c.part) << c.text;
    }
}

TEST(FileNames, ExtensionRuleAndNames) {
    for (const char* yes :
         {"a.pdf", "B.PDF", "c.Pdf", "d.pDf", "e.pdF", "f.PDf", "g.pDF", "h.PdF", "..pdf"})
        EXPECT_TRUE(is_pdf_file_name(yes)) << yes;
    for (const char* no : {"c.Pdf.txt", "d.pdfx", "README", ".pdf", "x.pdf.bak", "pdf", "x.pd", ""})
        EXPECT_FALSE(is_pdf_file_name(no)) << no;
    EXPECT_EQ(file_name_of("/x.pdf"), "x.pdf");  // directly under the root keeps its name
    EXPECT_EQ(file_name_of("/tmp/a/.pdf"), ".pdf");
    EXPECT_EQ(file_name_of("/tmp/a/b.pdf"), "b.pdf");
}

// The walk's own listing: file paths and subfolder paths, each with one separator.
TEST(ListFolder, EntriesSubfoldersAndSeparators) {
    testing::TempTree tree;
    tree.write("one.pdf", "x");
    tree.write(".hidden", "x");
    tree.folder("sub");
    fs::create_directory_symlink(tree.path("sub"), tree.root() / "to-sub");  // left out
    fs::create_symlink(tree.path("nothing"), tree.root() / "dangling.pdf");  // a file entry
    for (const std::string& folder : {tree.root().string(), tree.root().string() + "/"}) {
        std::vector<std::string> files{"kept"}, subfolders;
        list_folder(folder, "*.*", files, subfolders);
        std::sort(files.begin() + 1, files.end());
        EXPECT_EQ(files,
                  (std::vector<std::string>{"kept", tree.path(".hidden"), tree.path("dangling.pdf"),
                                            tree.path("one.pdf")}));
        EXPECT_EQ(subfolders, std::vector<std::string>{tree.path("sub") + "/"});
    }
    std::vector<std::string> files, subfolders;
    list_folder(tree.path("missing"), "*.*", files, subfolders);
    EXPECT_TRUE(files.empty() && subfolders.empty());
    list_folder(tree.root().string(), "o*.pdf", files, subfolders);
    EXPECT_EQ(files, std::vector<std::string>{tree.path("one.pdf")});
}

TEST(ListFolder, RootFolderGetsNoSecondSeparator) {
    std::vector<std::string> files, subfolders;
    list_folder("/", "*.*", files, subfolders);
    ASSERT_FALSE(subfolders.empty());
    for (const auto& s : subfolders) {
        EXPECT_EQ(s.rfind("//", 0), std::string::npos) << s;
        EXPECT_EQ(file_name_of(s.substr(0, s.size() - 1)), s.substr(1, s.size() - 2));
    }
}

TEST(ListFolder, Wildcards) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {{"*.*", "README", true},   {"*", ".hidden", true}, {"*.pdf", "a.pdf", true},
                 {"*.pdf", "a.PDF", false}, {"a?c", "abc", true},   {"a?c", "ac", false},
                 {"*b*", "abc", true},      {"*x", "abc", false},   {"", "", true},
                 {"", "a", false},          {"a**", "a", true},     {"*.p*f", "x.pdf.pdf", true}};
    for (const auto& c : cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(ScanFolder, OnlyPdfExtensionsGetRows) {
    testing::TempTree tree;
    for (const char* name : {"a.pdf", "B.PDF", "c.Pdf.txt", "d.pdfx", "README", ".pdf"})
        tree.write(name, "%PDF-1.4");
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
    EXPECT_EQ(
        rows[0],
        (PdfScanRow{
            "text.pdf", "", "", "", "", "", "PDF文件标识错", tree.path("text.pdf"), {}, {}, {}}));
}

// Every file of a folder before its subfolders; each subtree walked completely before the next.
TEST(ScanFolder, FilesBeforeSubfoldersDepthFirst) {
    testing::TempTree tree;
    const std::vector<std::string> files = {"r1.pdf",     "r2.pdf",     "r3.pdf",       "s1/a.pdf",
                                            "s1/b.pdf",   "s1/t/c.pdf", "s1/t/u/d.pdf", "s2/e.pdf",
                                            "s2/v/f.pdf", "s3/g.pdf"};
    for (const auto& f : files) tree.write(f, "%PDF-1.4");
    const auto rows = scan(tree.root().string());
    ASSERT_EQ(rows.size(), files.size());
    std::map<std::string, std::size_t> at;  // relative path -> examining position
    for (std::size_t i = 0; i < rows.size(); ++i)
        at[rows[i].path.text().substr(tree.root().string().size() + 1)] = i;
    // A folder's own files come before anything below it, and its whole subtree is contiguous.
    for (const std::string folder : {"", "s1/", "s1/t/", "s2/", "s3/"}) {
        std::size_t first = rows.size(), last = 0, own_last = 0, below_first = rows.size();
        for (const auto& [path, i] : at) {
            if (path.rfind(folder, 0) != 0) continue;
            first = std::min(first, i);
            last = std::max(last, i);
            const bool own = path.find('/', folder.size()) == std::string::npos;
            if (own)
                own_last = std::max(own_last, i);
            else
                below_first = std::min(below_first, i);
        }
        EXPECT_LT(own_last, below_first) << folder;
        std::size_t inside = 0;
        for (const auto& [path, i] : at) inside += path.rfind(folder, 0) == 0;
        EXPECT_EQ(last - first + 1, inside) << folder;
    }
    // Inside one folder the files follow the listing order.
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(list_folder_entries(tree.root().string(), entries));
    std::vector<std::string> listed;
    for (const FolderEntry& e : entries)
        if (e.kind == EntryKind::file) listed.push_back(tree.path(e.name));
    ASSERT_EQ(listed.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i].path, listed[i]);
}

TEST(ScanFolder, SymbolicLinks) {
    testing::TempTree tree;
    tree.write("real/a.pdf", "%PDF-1.4");
    fs::create_directory_symlink(tree.root(), tree.root() / "real" / "loop");  // folder: not walked
    fs::create_directory_symlink(tree.path("real"),
                                 tree.root() / "real" / "dir.pdf");          // folder: no row
    fs::create_symlink(tree.path("real/a.pdf"), tree.root() / "link.pdf");   // a file entry
    fs::create_symlink(tree.path("nothing"), tree.root() / "dangling.pdf");  // a file entry
    RecordingSink sink;
    std::atomic<bool> stop{false};
    scan_folder(tree.root().string(), sink, stop);
    std::map<std::string, PdfScanRow> by_name;
    for (auto& r : sink.rows) by_name[r.name] = r;
    ASSERT_EQ(sink.rows.size(), 3u);
    EXPECT_EQ(by_name["link.pdf"].verdict, "正常");
    EXPECT_EQ(by_name["a.pdf"].version, "PDF-1.4");
    EXPECT_EQ(by_name["dangling.pdf"],
              (PdfScanRow{
                  "dangling.pdf", "", "", "", "", "", "", tree.path("dangling.pdf"), {}, {}, {}}));
    EXPECT_TRUE(sink.errors.empty());
    EXPECT_EQ(sink.problems,
              (std::vector<Problem>{{ScanProblem::file_missing, tree.path("dangling.pdf")}}));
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
// Removes the folder `name` of `parent_fd` with everything in it, however deep (the standard
// library's remove_all cannot go past the path limit): no recursion, two descriptors at a time;
// each subfolder is first moved up beside the folder, which is then emptied and removed.
void remove_deep(int parent_fd, const std::string& name) {
    std::vector<std::string> pending{name};
    unsigned moved = 0;
    while (!pending.empty()) {
        const std::string folder = pending.back();
        pending.pop_back();
        const int fd =
            ::openat(parent_fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr) {
            std::vector<std::pair<std::string, bool>> children;
            while (const dirent* e = ::readdir(dir)) {
                const std::string child = e->d_name;
                if (child != "." && child != "..") children.push_back({child, e->d_type == DT_DIR});
            }
            for (const auto& [child, is_folder] : children) {
                if (!is_folder) {
                    ::unlinkat(::dirfd(dir), child.c_str(), 0);
                    continue;
                }
                const std::string up = ".removing-" + std::to_string(moved++);
                if (::renameat(::dirfd(dir), child.c_str(), parent_fd, up.c_str()) == 0)
                    pending.push_back(up);
            }
            ::closedir(dir);
        }
        ::unlinkat(parent_fd, folder.c_str(), AT_REMOVEDIR);
    }
}

// Makes `levels` nested folders `name` under the open folder `fd`, and in the deepest one the
// file `file` with `bytes` (none when empty). Two descriptors at a time.
bool make_chain(int fd, const std::string& name, int levels, const std::string& file,
                const std::string& bytes) {
    int at = ::dup(fd);
    for (int i = 0; i < levels && at >= 0; ++i) {
        if (::mkdirat(at, name.c_str(), 0700) != 0) break;
        const int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(at);
        at = next;
        if (i + 1 < levels) continue;
        if (!file.empty()) {
            const int f = ::openat(at, file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            const bool written =
                f >= 0 && ::write(f, bytes.data(), bytes.size()) == ssize_t(bytes.size());
            if (f >= 0) ::close(f);
            if (!written) break;
        }
        ::close(at);
        return true;
    }
    if (at >= 0) ::close(at);
    return false;
}

// The descriptor limit for the time of a test.
class DescriptorLimit {
public:
    DescriptorLimit() { ::getrlimit(RLIMIT_NOFILE, &m_saved); }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool set(rlim_t soft) {
        rlimit limit = m_saved;
        limit.rlim_cur = std::min(soft, m_saved.rlim_max);
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }
    rlim_t hard() const { return m_saved.rlim_max; }

private:
    rlimit m_saved{};
};

std::size_t open_descriptors() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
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
        EXPECT_TRUE(sink.problems.empty());
    }
    remove_deep(root_fd, level);
    ::close(root_fd);
}

std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// The rows of a chain of 400 folders with 200-character names and a file on every level, kept
// all at once as the command line keeps them: each row refers to its folder instead of holding
// its whole path, so they take memory linear in their number (whole paths would take 16 MB).
TEST(ScanFolder, RowsOfADeepChainTakeMemoryLinearInTheirNumber) {
    testing::TempTree tree;
    const std::string level(200, 'L');
    constexpr int kLevels = 400;
    const int root_fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root_fd, 0);
    int fd = ::dup(root_fd);
    for (int i = 0; i < kLevels; ++i) {
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0700), 0);
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(fd = next, 0);
        const int file = ::openat(fd, "f.pdf", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::write(file, "%PDF-1.4", 8), 8);
        ::close(file);
    }
    ::close(fd);
    for (int threads : {1, 3}) {
        const std::size_t before = heap_in_use();
        RecordingSink sink;
        std::atomic<bool> stop{false};
        scan_folder(tree.root().string(), sink, stop, threads);
        const std::size_t held = heap_in_use() - before;
        ASSERT_EQ(sink.rows.size(), static_cast<std::size_t>(kLevels));
        EXPECT_LT(held, std::size_t{3} << 20) << threads;
        EXPECT_EQ(sink.rows.back().path.text().size(),
                  tree.root().string().size() + kLevels * (level.size() + 1) + 6);
    }
    remove_deep(root_fd, level);
    ::close(root_fd);
}

// A chain of 20,000 folders: no recursion to overflow the stack, and a chain holds no
// descriptor per level, so it is walked to its end even under the usual limit of 1024.
TEST(ScanFolder, TwentyThousandLevels) {
    testing::TempTree tree;
    constexpr int kLevels = 20000;
    const int root_fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(root_fd, 0);
    ASSERT_TRUE(make_chain(root_fd, "d", kLevels, "deep.pdf", "%PDF-1.4 JavaScript"));
    std::string deepest = tree.root().string();
    for (int i = 0; i < kLevels; ++i) deepest += "/d";
    DescriptorLimit limit;
    for (rlim_t soft : {rlim_t{1024}, limit.hard()}) {
        ASSERT_TRUE(limit.set(std::max<rlim_t>(soft, open_descriptors() + 16)));
        for (int threads : {1, 2}) {
            RecordingSink sink;
            std::atomic<bool> stop{false};
            scan_folder(tree.root().string(), sink, stop, threads);
            ASSERT_EQ(sink.rows.size(), 1u) << threads;
            EXPECT_EQ(sink.rows[0].path, deepest + "/deep.pdf");
            EXPECT_EQ(sink.rows[0].verdict, "可疑文件");
            EXPECT_TRUE(sink.problems.empty()) << sink.problems.front().second.size();
        }
    }
    remove_deep(root_fd, "d");
    ::close(root_fd);
}

// A folder beyond the descriptor limit is said, with its path, and the walk goes on with
// what it can still open: every file is either listed or inside a folder that was said.
TEST(ScanFolder, FoldersBeyondTheDescriptorLimitAreSaid) {
    testing::TempTree tree;
    // A comb: on each level three leaf folders with one file each, and the next level. While a
    // level still has a folder to walk after the one being walked, it stays open; names differ
    // per level, so that the file system's order puts the next level last on a quarter of them.
    constexpr int kLevels = 60;
    std::string relative;
    std::vector<std::string> files;
    for (int i = 0; i < kLevels; ++i) {
        const std::string level = std::to_string(i);
        for (const char* leaf : {"a", "b", "c"})
            files.push_back(tree.write(relative + "leaf" + level + leaf + "/f.pdf", "%PDF-1.4"));
        relative += "next" + level + "/";
    }
    tree.folder(relative);
    for (int threads : {1, 2}) {
        RecordingSink sink;
        std::atomic<bool> stop{false};
        {
            DescriptorLimit limit;
            ASSERT_TRUE(limit.set(open_descriptors() + 24));
            scan_folder(tree.root().string(), sink, stop, threads);
        }
        // Files too may find no descriptor left; those keep their (empty) rows and are said.
        std::size_t folders_said = 0;
        for (const auto& [problem, path] : sink.problems) {
            if (problem == ScanProblem::folder_unreadable) {
                ++folders_said;
                EXPECT_EQ(path.back(), '/') << path;
            } else {
                EXPECT_EQ(problem, ScanProblem::file_unreadable) << path;
            }
        }
        EXPECT_GT(folders_said, 0u) << threads;
        for (const std::string& file : files) {
            bool accounted = false;
            for (const auto& row : sink.rows)
                accounted |= row.path == file && row.verdict == "正常";
            for (const auto& [problem, path] : sink.problems) accounted |= file.rfind(path, 0) == 0;
            EXPECT_TRUE(accounted) << file;
        }
    }
}

// Every *.pdf entry keeps its row; what could not be read is said: a FIFO is not even opened.
TEST(ScanFolder, UnreadableAndSpecialFilesAreSaid) {
    testing::TempTree tree;
    tree.write("good.pdf", "%PDF-1.4");
    const std::string locked = tree.write("locked.pdf", "%PDF-1.4");
    ::chmod(locked.c_str(), 0);
    ASSERT_EQ(::mkfifo(tree.path("pipe.pdf").c_str(), 0600), 0);
    fs::create_symlink(tree.path("nothing"), tree.root() / "gone.pdf");
    tree.write("folder.pdf/inner.pdf", "%PDF-1.4");  // a folder with the extension: walked
    ::chmod(tree.root().c_str(), 0755);
    // Root reads every file: the walk runs as another user where the test is root.
    const bool as_root = ::geteuid() == 0;
    if (as_root && ::setegid(65534) != 0) GTEST_SKIP() << "cannot take another group";
    if (as_root && ::seteuid(65534) != 0) GTEST_SKIP() << "cannot take another user's identity";
    std::vector<RecordingSink> sinks(2);
    for (int threads : {1, 2}) {
        std::atomic<bool> stop{false};
        scan_folder(tree.root().string(), sinks[threads - 1], stop, threads);
    }
    if (as_root) {
        ASSERT_EQ(::seteuid(0), 0);
        ASSERT_EQ(::setegid(0), 0);
    }
    for (const RecordingSink& sink : sinks) {
        std::map<std::string, PdfScanRow> by_name;
        for (const auto& r : sink.rows) by_name[r.name] = r;
        EXPECT_EQ(by_name.size(), 5u);
        EXPECT_EQ(by_name["good.pdf"].verdict, "正常");
        EXPECT_EQ(by_name["inner.pdf"].verdict, "正常");
        for (const char* empty : {"locked.pdf", "pipe.pdf", "gone.pdf"})
            EXPECT_EQ(by_name[empty],
                      (PdfScanRow{empty, "", "", "", "", "", "", tree.path(empty), {}, {}, {}}));
        EXPECT_EQ(sink.sorted_problems(),
                  (std::vector<Problem>{{ScanProblem::file_missing, tree.path("gone.pdf")},
                                        {ScanProblem::file_unreadable, locked},
                                        {ScanProblem::file_special, tree.path("pipe.pdf")}}));
        EXPECT_TRUE(sink.errors.empty());
    }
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
        EXPECT_EQ(sink.problems, (std::vector<Problem>{{ScanProblem::folder_unreadable, folder}}));
    }
}

// The threads list folders as well as check files; the rows still come in the single walk's
// order: a folder's files (one batch or several), then each subfolder's tree, at every depth,
// with folders that hold only folders, empty ones and a folder named like a PDF file among them.
TEST(ScanFolder, CheckThreadsKeepTheWalkOrder) {
    testing::TempTree tree;
    const auto write = [&tree](const std::string& relative, int f) {
        tree.write(relative, "%PDF-1." + std::to_string(f % 10) + std::string(f * 97, ' ') +
                                 (f % 3 ? " 1 0 obj" : " /JavaScript"));
    };
    for (int d = 0; d < 5; ++d)
        for (int f = 0; f < 40; ++f)
            write("d" + std::to_string(d) + "/s/f" + std::to_string(f) + ".pdf", f);
    for (int f = 0; f < 70; ++f) write("d2/many" + std::to_string(f) + ".pdf", f);
    for (int f = 0; f < 3; ++f) write("top" + std::to_string(f) + ".pdf", f);
    std::string deep = "d3/s";
    for (int level = 0; level < 12; ++level) {
        deep += "/n" + std::to_string(level);
        if (level % 4 == 0) write(deep + "/deep.pdf", level);
        tree.folder(deep + "/empty");
    }
    write("d4/x.pdf/inner.pdf", 1);
    tree.folder("only/folders/here");
    struct CountingSink : RecordingSink {
        void folder_listed() override { ++folders; }
        int folders = 0;
    };
    const auto walk = [&tree](int threads, int& folders) {
        CountingSink sink;
        std::atomic<bool> stop{false};
        scan_folder(tree.root().string(), sink, stop, threads);
        EXPECT_TRUE(sink.problems.empty());
        folders = sink.folders;
        return sink.rows;
    };
    int single_folders = 0;
    const auto single = walk(1, single_folders);
    ASSERT_EQ(single.size(), 200u + 70 + 3 + 3 + 1);
    for (int threads : {2, 3, 4, 8}) {
        int folders = 0;
        EXPECT_EQ(walk(threads, folders), single) << threads;
        EXPECT_EQ(folders, single_folders) << threads;
    }
}

// Rows carry the keyword table of their file only for a sink that asks, with one check thread
// or several; the check's texts are the same either way.
TEST(ScanFolder, KeywordTableOnlyWhenAsked) {
    testing::TempTree tree;
    std::map<std::string, std::string> contents;
    for (int f = 0; f < 30; ++f) {
        const std::string name = "f" + std::to_string(f) + ".pdf";
        contents[name] = (f % 3 == 0 ? "x%PDF-1.4\n" : "%PDF-1.4\n") + std::string(f * 31, ' ') +
                         "1 0 obj /JS" + std::string(f % 4, 'X') + " /J#53 endobj";
        tree.write("d/" + name, contents[name]);
    }
    const auto plain = scan(tree.root().string());
    ASSERT_EQ(plain.size(), 30u);
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        const auto counted = scan(tree.root().string(), threads, true);
        ASSERT_EQ(counted.size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_FALSE(plain[i].keywords.counted);
            PdfScanRow texts_only = counted[i];
            texts_only.keywords = {};
            EXPECT_EQ(texts_only, plain[i]);
            const std::string& bytes = contents[counted[i].name];
            EXPECT_EQ(counted[i].keywords,
                      count_pdf_keywords(reinterpret_cast<const unsigned char*>(bytes.data()),
                                         bytes.size()));
            EXPECT_TRUE(counted[i].keywords.counted);
        }
    }
}

}  // namespace
}  // namespace korvane
