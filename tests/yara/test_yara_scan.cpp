// The scan: folder trees (links not followed, FIFOs reported, unreadable files and folders
// reported, empty folders), the same results on any number of threads, buffers in memory,
// per-file time limits and stopping.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/yara/yara_test_support.h"

namespace {

using namespace korvane;
using namespace korvane::yaratest;
namespace fs = std::filesystem;

// Scans small temporary trees, or a buffer in memory, and compares what a RecordingSink collected
// (file and rule pairs, string hits, problems) with the totals that the scan returns. The rules
// below tell the files apart: mz wants 4D 5A at offset 0, word wants either of its two strings,
// and empty_file wants a size of zero. A file can match more than one of them, or none. The time
// limit test brings rules of its own, since these finish too quickly for it.
constexpr char kRules[] = R"(
rule mz : pe { strings: $mz = { 4D 5A } condition: $mz at 0 }
rule word { meta: family = "demo" strings: $w = "needle" $r = /ne+dle[0-9]/ condition: any of them }
rule empty_file { condition: filesize == 0 }
)";

// Where the test runs as root, the scope runs as nobody, for whom mode 000 means something.
struct OtherUser {
    // Read before the identity changes, and declared before taken, whose initializer uses it.
    bool as_root = ::geteuid() == 0;
    // Without root the && stops before seteuid and the test keeps its own user. seteuid leaves the
    // saved id alone, which is what lets the destructor return to 0. The effective id counts for
    // the whole process, so the scan's worker threads have it too.
    bool taken = as_root && ::seteuid(65534) == 0;
    ~OtherUser() {
        // Going on under the wrong user would upset every later test in the process, so a failed
        // return ends it.
        if (taken && ::seteuid(0) != 0) std::abort();
    }
};

TEST(YaraScan, WalksTheTreeWithoutFollowingLinksAndSaysWhatItSkipped) {
    TempFolder rules_folder, tree;
    const auto rules = compile(rules_folder, kRules);
    ASSERT_TRUE(rules);
    const fs::path root = tree.path();
    fs::create_directories(root / "a" / "b" / "c");
    fs::create_directories(root / "emptydir");
    TempFolder::write((root / "top.exe").string(), "MZ\x90");
    // "needle" starts at 3 and "neeedle7" at 13. The first has no digit after it, so $r passes it
    // by, and the second has three e's in a row, so $w does: one hit for each string.
    TempFolder::write((root / "a" / "b" / "c" / "deep.txt").string(), "xx needle xx neeedle7");
    TempFolder::write((root / "empty").string(), "");
    TempFolder::write((root / "plain").string(), "nothing here");
    fs::create_symlink(root / "top.exe", root / "link.exe");  // a file link: not followed
    fs::create_symlink(root, root / "a" / "loop");            // a folder link: not followed
    fs::create_symlink(root / "gone", root / "dangling");     // nothing behind it
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);    // would block a reader

    RecordingSink sink;
    const YaraScanTotals totals = scan(rules, {root.string()}, sink);
    const std::string r = root.string() + "/";
    EXPECT_EQ(sink.pairs(), (std::vector<std::pair<std::string, std::string>>{
                                {r + "a/b/c/deep.txt", "word"},
                                {r + "empty", "empty_file"},
                                {r + "top.exe", "mz"},
                            }));
    EXPECT_EQ(sink.hits(), (decltype(sink.hits()){
                               {r + "a/b/c/deep.txt", "word", "$r", 13},
                               {r + "a/b/c/deep.txt", "word", "$w", 3},
                               {r + "top.exe", "mz", "$mz", 0},
                           }));
    // None of the three links is listed as a problem, not even the dangling one.
    EXPECT_EQ(sink.problems, (std::vector<std::pair<YaraProblem, std::string>>{
                                 {YaraProblem::file_special, r + "fifo"}}));
    // top.exe, deep.txt, empty and plain are scanned, and all but plain match. The FIFO counts as
    // an error and not as scanned.
    EXPECT_EQ(totals.scanned, 4u);
    EXPECT_EQ(totals.matched, 3u);
    EXPECT_EQ(totals.errors, 1u);
    EXPECT_EQ(sink.last_progress, 4u);

    // Rule details come along: namespace, tags, meta and the hit's bytes.
    const auto top = std::find_if(sink.results.begin(), sink.results.end(),
                                  [&](const YaraFileResult& f) { return f.path == r + "top.exe"; });
    ASSERT_NE(top, sink.results.end());
    ASSERT_EQ(top->matches.size(), 1u);
    EXPECT_EQ(top->matches[0].ns, "default");
    EXPECT_EQ(top->matches[0].tags, std::vector<std::string>{"pe"});
    ASSERT_EQ(top->matches[0].strings.size(), 1u);
    EXPECT_TRUE(top->matches[0].strings[0].hex_string);
    // The file has a third byte, 0x90, but the data ends with the matched string.
    EXPECT_EQ(top->matches[0].strings[0].data, (std::vector<std::uint8_t>{0x4D, 0x5A}));

    // A path given by name is followed even when it is a link: the user asked for it.
    RecordingSink named;
    scan(rules, {(root / "link.exe").string()}, named);
    EXPECT_EQ(named.pairs().size(), 1u);
}

TEST(YaraScan, EmptyFolderMissingPathsAndSpecialPathsGivenByName) {
    TempFolder rules_folder, tree;
    const auto rules = compile(rules_folder, kRules);
    ASSERT_TRUE(rules);
    RecordingSink empty;
    const YaraScanTotals t = scan(rules, {tree.path().string()}, empty);
    EXPECT_TRUE(empty.results.empty());
    EXPECT_TRUE(empty.problems.empty());
    // An empty folder is a normal result: nothing scanned, and no error either.
    EXPECT_EQ(t.scanned, 0u);
    EXPECT_EQ(t.errors, 0u);

    RecordingSink named;
    ASSERT_EQ(::mkfifo(tree.file("fifo").c_str(), 0600), 0);
    scan(rules, {tree.file("missing"), tree.file("fifo"), "/dev/null"}, named);
    // The paths went in as missing, fifo, /dev/null; the sorted list makes the check independent
    // of the order in which they are reported.
    EXPECT_EQ(named.sorted_problems(), (std::vector<std::pair<YaraProblem, std::string>>{
                                           {YaraProblem::file_unreadable, tree.file("missing")},
                                           {YaraProblem::file_special, "/dev/null"},
                                           {YaraProblem::file_special, tree.file("fifo")},
                                       }));
}

TEST(YaraScan, UnreadableFilesAndFoldersAreReportedAndTheWalkGoesOn) {
    TempFolder rules_folder, tree;
    const auto rules = compile(rules_folder, kRules);
    ASSERT_TRUE(rules);
    fs::create_directories(tree.path() / "locked");
    // Has to be written now, before the folder loses its rights below.
    TempFolder::write(tree.file("locked/inside"), "needle");
    TempFolder::write(tree.file("secret"), "needle");
    TempFolder::write(tree.file("open"), "needle");
    ::chmod(tree.file("secret").c_str(), 0);
    ::chmod(tree.file("locked").c_str(), 0);
    ::chmod(tree.path().c_str(), 0777);  // another user may list the root itself
    RecordingSink sink;
    {
        // The other identity lasts only for the scan. It ends with this block, before the folder's
        // rights are given back.
        OtherUser nobody;
        // A user other than root is already bound by mode 000, so only a root that could not
        // change its identity has to skip.
        if (nobody.as_root && !nobody.taken) GTEST_SKIP() << "cannot take another identity";
        scan(rules, {tree.path().string()}, sink);
    }
    ::chmod(tree.file("locked").c_str(), 0700);
    EXPECT_EQ(sink.pairs(),
              (std::vector<std::pair<std::string, std::string>>{{tree.file("open"), "word"}}));
    // The locked folder is named with a trailing slash. The file inside it is not reported on its
    // own, because the walk cannot list it.
    EXPECT_EQ(sink.sorted_problems(), (std::vector<std::pair<YaraProblem, std::string>>{
                                          {YaraProblem::folder_unreadable, tree.file("locked/")},
                                          {YaraProblem::file_unreadable, tree.file("secret")},
                                      }));
}

TEST(YaraScan, ManyThreadsFindExactlyWhatOneThreadFinds) {
    TempFolder rules_folder, tree;
    const auto rules = compile(rules_folder, kRules);
    ASSERT_TRUE(rules);
    for (int d = 0; d < 8; ++d) {
        fs::create_directories(tree.path() / std::to_string(d));
        for (int f = 0; f < 40; ++f) {
            // In each folder 14 files begin with MZ, 10 contain needle and 4 of these do both, so
            // 20 of the 40 match and the rest show that nothing extra is found.
            std::string content = f % 3 == 0 ? "MZ" : "..";
            // Uneven padding from 0 to 499 bytes gives the threads files of different sizes: file
            // 13 gets 481 bytes, file 14 gets 18.
            content += std::string(static_cast<size_t>(f * 37 % 500), 'x');
            if (f % 4 == 0) content += "needle";
            TempFolder::write(tree.file(std::to_string(d) + "/" + std::to_string(f)), content);
        }
    }
    RecordingSink one, many;
    const YaraScanTotals t1 = scan(rules, {tree.path().string()}, one, 1);
    const YaraScanTotals t8 = scan(rules, {tree.path().string()}, many, 8);
    EXPECT_EQ(t1.scanned, 320u);
    EXPECT_EQ(t8.scanned, 320u);
    EXPECT_EQ(t1.matched, t8.matched);
    EXPECT_EQ(one.pairs(), many.pairs());
    EXPECT_EQ(one.hits(), many.hits());
    // Equal lists would prove nothing if both were empty.
    EXPECT_FALSE(one.pairs().empty());
}

TEST(YaraScan, ABufferIsScannedAsItIsAndNamedByTheGivenPath) {
    TempFolder rules_folder;
    const auto rules = compile(rules_folder, kRules);
    ASSERT_TRUE(rules);
    const std::string edited = "MZ..needle";
    RecordingSink sink;
    YaraScanOptions o;
    // Asks for the string hits that are compared below.
    o.settings.collect_strings = true;
    const std::atomic<bool> stop{false};
    // The path only labels the results; the bytes come from the buffer, where "needle" starts at
    // 4.
    const YaraScanTotals t =
        yara_scan_buffer(rules, "/some/file", reinterpret_cast<const std::uint8_t*>(edited.data()),
                         edited.size(), o, sink, stop);
    EXPECT_EQ(t.scanned, 1u);
    EXPECT_EQ(sink.hits(), (decltype(sink.hits()){{"/some/file", "mz", "$mz", 0},
                                                  {"/some/file", "word", "$w", 4}}));
    // An empty buffer is a file of size 0, not a failure.
    RecordingSink none;
    // A null pointer goes with the size of 0, and the rule on filesize still runs.
    yara_scan_buffer(rules, "/e", nullptr, 0, o, none, stop);
    EXPECT_EQ(none.pairs(),
              (std::vector<std::pair<std::string, std::string>>{{"/e", "empty_file"}}));
}

TEST(YaraScan, AFileThatPassesTheTimeLimitIsReported) {
    TempFolder rules_folder, tree;
    // Quadratic in the file's size: far more than a second for 64 KiB.
    const auto rules = compile(rules_folder, R"(
rule slow { condition: for all i in (0..filesize-1) : (for all j in (0..filesize-1) : (uint8(i) == uint8(j) or true)) }
rule quick { condition: filesize < 100 }
)");
    ASSERT_TRUE(rules);
    // 65536 squared is about 4.3 billion steps, and "or true" makes each one hold, so no early
    // failure shortens the loops.
    TempFolder::write(tree.file("big"), std::string(65536, 'a'));
    TempFolder::write(tree.file("small"), "a");
    RecordingSink sink;
    // The last argument is the limit in seconds.
    const YaraScanTotals t = scan(rules, {tree.path().string()}, sink, 2, false, 1);
    EXPECT_EQ(sink.problems, (std::vector<std::pair<YaraProblem, std::string>>{
                                 {YaraProblem::timeout, tree.file("big")}}));
    // A timeout counts as an error in the totals.
    EXPECT_EQ(t.errors, 1u);
    // The other file is scanned to its end.
    EXPECT_EQ(sink.pairs(), (std::vector<std::pair<std::string, std::string>>{
                                {tree.file("small"), "quick"}, {tree.file("small"), "slow"}}));
}

TEST(YaraScan, AStoppedScanDeliversNothingMore) {
    TempFolder rules_folder, tree;
    const auto rules = compile(rules_folder, kRules);
    ASSERT_TRUE(rules);
    // Each of these files would match the word rule, so an empty result can only come from the
    // stop.
    for (int f = 0; f < 20; ++f) TempFolder::write(tree.file(std::to_string(f)), "needle");
    for (int threads : {1, 4}) {
        RecordingSink sink;
        YaraScanOptions o;
        o.threads = threads;
        // Already set before the call, so it must be noticed before the first file is scanned, on
        // one thread as well as on four.
        const std::atomic<bool> stop{true};
        const YaraScanTotals t = yara_scan_paths(rules, {tree.path().string()}, o, sink, stop);
        EXPECT_TRUE(t.stopped);
        EXPECT_EQ(t.scanned, 0u) << threads;
        EXPECT_TRUE(sink.results.empty());
    }
}

}  // namespace
