// The three output forms, and korvane-cli yara end to end: exit codes, compile errors, the text
// form beside the yara command line's own.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/run_command.h"
#include "tests/yara/yara_test_support.h"
#include "yara/yara_output.h"

namespace {

using namespace korvane;
using namespace korvane::yaratest;
using korvane::testing::run_command;

YaraRuleMatch sample_match() {
    YaraRuleMatch m;
    m.rule = "demo";
    m.ns = "default";
    m.tags = {"t1", "t2"};
    m.meta = {{"author", YaraMeta::Type::string, 0, "a\nb"},
              {"score", YaraMeta::Type::integer, 7, ""},
              {"live", YaraMeta::Type::boolean, 1, ""}};
    m.strings = {{"$h", 0, 4, true, {0x4D, 0x5A, 0x90, 0x00}},
                 {"$t", 0x1a, 6, false, {'a', '\\', '"', 0x01, 0x7F, 0xFF}}};
    return m;
}

TEST(YaraOutput, TextFormIsTheYaraCommandLinesWithTheNameEscaped) {
    const YaraRuleMatch m = sample_match();
    EXPECT_EQ(yara_text_lines("/x/a b", m, false), "demo /x/a b\n");
    EXPECT_EQ(yara_text_lines("/x/a b", m, true),
              "demo /x/a b\n"
              "0x0:$h: 4D 5A 90 00\n"
              "0x1a:$t: a\\\"\\x01\\x7F\\xFF\n");
    // yara shows a hex string's first 64 bytes only; the other strings are shown whole.
    YaraRuleMatch longer = m;
    longer.strings = {{"$h", 0, 65, true, std::vector<std::uint8_t>(65, 0x41)},
                      {"$t", 0, 65, false, std::vector<std::uint8_t>(65, 0x41)}};
    std::string hex_shown = "41";
    for (int i = 1; i < 64; ++i) hex_shown += " 41";
    EXPECT_EQ(yara_text_lines("/p", longer, true),
              "demo /p\n0x0:$h: " + hex_shown + " ...\n0x0:$t: " + std::string(65, 'A') + "\n");
    longer.strings.resize(1);
    longer.strings[0].data.resize(64);
    EXPECT_EQ(yara_text_lines("/p", longer, true), "demo /p\n0x0:$h: " + hex_shown + "\n");
    // A line break or escape sequence in a sample's name must not forge lines or drive the
    // terminal (yara prints those raw); a backslash in the name begins an escape.
    EXPECT_EQ(yara_text_lines("/x/evil\nfake 0x0\x1b[2J\\", m, false),
              "demo /x/evil\\x0Afake 0x0\\x1B[2J\\x5C\n");
}

TEST(YaraOutput, TsvRowsPerRuleOrPerHit) {
    YaraRuleMatch m = sample_match();
    EXPECT_EQ(yara_tsv_lines("/p\tq", m, false), "/p\\x09q\tdemo\tdefault\tt1,t2\n");
    EXPECT_EQ(yara_tsv_lines("/p", m, true),
              "/p\tdemo\tdefault\tt1,t2\t$h\t0x0\t4\t4D5A9000\n"
              "/p\tdemo\tdefault\tt1,t2\t$t\t0x1a\t6\t615C22017FFF\n");
    m.strings.clear();  // a condition without strings still matched
    EXPECT_EQ(yara_tsv_lines("/p", m, true), "/p\tdemo\tdefault\tt1,t2\t\t\t\t\n");
}

TEST(YaraOutput, JsonRowCarriesEveryField) {
    const nlohmann::ordered_json row = yara_json_row("/x/\xff.bin", sample_match());
    EXPECT_EQ(row.dump(),
              R"({"path":"/x/\\xFF.bin","rule":"demo","namespace":"default","tags":["t1","t2"],)"
              R"("meta":{"author":"a\\x0Ab","score":7,"live":true},"strings":[)"
              R"({"id":"$h","offset":0,"length":4,"data":"4D5A9000"},)"
              R"({"id":"$t","offset":26,"length":6,"data":"615C22017FFF"}]})");
}

// The command line over a small tree: what each format prints and the exit codes.
class YaraCli : public ::testing::Test {
protected:
    void SetUp() override {
        TempFolder::write(m_rules.file("r.yar"),
                          "rule mz : pe { meta: n = 1 strings: $mz = { 4D 5A } condition: $mz at "
                          "0 }\nrule txt { strings: $a = \"needle\" condition: $a }\n");
        TempFolder::write(m_tree.file("one.exe"), "MZ needle");
        TempFolder::write(m_tree.file("two.txt"), "no match");
    }
    std::string cli(const std::string& args) const {
        return std::string(KORVANE_CLI_PATH) + " yara --rules " + m_rules.file("r.yar") + " " +
               args;
    }
    TempFolder m_rules, m_tree;
};

TEST_F(YaraCli, FormatsAndExitCodes) {
    const std::string one = m_tree.file("one.exe");
    auto r = run_command(cli("--threads 1 " + one));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "mz " + one + "\ntxt " + one + "\n");

    r = run_command(cli("--threads 1 --strings " + one));
    EXPECT_EQ(r.out, "mz " + one + "\n0x0:$mz: 4D 5A\ntxt " + one + "\n0x3:$a: needle\n");

    r = run_command(cli("--format tsv --strings " + one));
    EXPECT_EQ(r.out, one + "\tmz\tdefault\tpe\t$mz\t0x0\t2\t4D5A\n" + one +
                         "\ttxt\tdefault\t\t$a\t0x3\t6\t6E6565646C65\n");

    r = run_command(cli("--format json " + one));
    const auto rows = nlohmann::json::parse(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["rule"], "mz");
    EXPECT_EQ(rows[0]["meta"]["n"], 1);
    EXPECT_EQ(rows[1]["strings"][0]["data"], "6E6565646C65");

    r = run_command(cli(m_tree.file("two.txt")));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    r = run_command(cli("--format json " + m_tree.file("two.txt")));
    EXPECT_EQ(r.out, "[]\n");

    // Rules from a pipe are read once, whole: nothing is taken from it to look for yarac's mark.
    r = run_command("cat " + m_rules.file("r.yar") + " | " + KORVANE_CLI_PATH +
                    " yara --threads 1 --rules /dev/stdin " + one);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "mz " + one + "\ntxt " + one + "\n");

    // An unreadable path is an error even when something else matched.
    r = run_command(cli(one + " " + m_tree.file("missing") + " 2>/dev/null"));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find("mz " + one), std::string::npos);
}

TEST_F(YaraCli, CompileErrorsAndBadDefinesExitTwo) {
    TempFolder::write(m_rules.file("bad.yar"),
                      "rule ok { condition: true }\n\nrule b { condition: $x }\n");
    auto r = run_command(std::string(KORVANE_CLI_PATH) + " yara --rules " +
                         m_rules.file("bad.yar") + " " + m_tree.file("one.exe") + " 2>&1");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find(m_rules.file("bad.yar") + "(3): error: rule \"b\": undefined string"),
              std::string::npos)
        << r.out;
    r = run_command(cli("--define 9x=1 " + m_tree.file("one.exe") + " 2>&1"));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find("--define 9x=1"), std::string::npos) << r.out;
}

// The yara command line is the yardstick: the same lines for the same rules and files.
TEST_F(YaraCli, TextFormMatchesTheYaraCommandLine) {
    if (run_command("command -v yara >/dev/null").exit_code != 0)
        GTEST_SKIP() << "the yara command line is not installed";
    const std::string one = m_tree.file("one.exe");
    for (const char* flag : {"", "-s"}) {
        const std::string ours =
            run_command(cli(std::string("--threads 1 ") + (*flag ? "--strings " : "") + one)).out;
        const std::string theirs =
            run_command(std::string("yara ") + flag + " " + m_rules.file("r.yar") + " " + one).out;
        EXPECT_EQ(ours, theirs) << flag;
    }
}

}  // namespace
