/*
 * Pins down how a bar-separated filter string becomes a list of named patterns, how one such entry
 * becomes a single display string, and how a path without an extension gets a default one. Paths
 * here are plain strings: no test touches the disk.
 */
#include <gtest/gtest.h>

#include "platform/file_filter.h"

using namespace korvane;

TEST(FileFilter, ParsesChoicesUpToEndMark) {
    // Names and patterns alternate between bars. The empty name after the fourth pair ends the
    // list, so "ignored" and its pattern are not counted and four filters remain.
    const auto filters =
        parse_file_filters("(*.pdf)|*.pdf|(*.doc)|*.doc|(*.exe)|*.exe|(*.*)|*.*||ignored|*.x|");
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[0].name, "(*.pdf)");
    EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.pdf"});
    EXPECT_EQ(filters[3].name, "(*.*)");
    EXPECT_EQ(filters[3].patterns, std::vector<std::string>{"*.*"});

    // Semicolons split one pattern field and the space after them is dropped; "Dangling" has no
    // pattern field, so it yields no entry.
    const auto multi = parse_file_filters("Logs|*.txt; *.log|Dangling");
    ASSERT_EQ(multi.size(), 1u);
    EXPECT_EQ(multi[0].patterns, (std::vector<std::string>{"*.txt", "*.log"}));
    EXPECT_TRUE(parse_file_filters("").empty());
    EXPECT_TRUE(parse_file_filters("||").empty());
}

TEST(FileFilter, ToolkitNameFilters) {
    struct Case {
        FileFilter filter;
        const char* expected;
    };
    const Case cases[] = {
        {{"(*.pdf)", {"*.pdf"}}, "(*.pdf) (*.pdf)"},
        {{"(*.*)", {"*.*"}}, "(*.*) (*)"},  // "*.*" means every entry, dotless names too
        {{"Logs", {"*.txt", "*.log"}}, "Logs (*.txt *.log)"},
        {{"", {"*.pdf"}}, " (*.pdf)"},
    };
    for (const Case& c : cases) EXPECT_EQ(to_name_filter(c.filter), c.expected);
}

TEST(FileFilter, DefaultExtension) {
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    // The last two rows have no file name to extend, so the path comes back unchanged.
    const Case cases[] = {
        {"/tmp/report", ".pdf", "/tmp/report.pdf"},
        {"/tmp/report", "pdf", "/tmp/report.pdf"},
        {"/tmp/report.doc", ".pdf", "/tmp/report.doc"},
        {"/tmp/.hidden", ".pdf", "/tmp/.hidden.pdf"},  // a leading dot is no extension
        {"/tmp/dir.d/name", ".pdf", "/tmp/dir.d/name.pdf"},
        {"C:\\dir.d\\name", ".pdf", "C:\\dir.d\\name.pdf"},
        {"/tmp/report", "", "/tmp/report"},
        {"/tmp/", ".pdf", "/tmp/"},
        {"", ".pdf", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(add_default_extension(c.path, c.extension), c.expected) << c.path;
}
