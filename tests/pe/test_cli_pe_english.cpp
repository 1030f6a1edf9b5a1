// korvane-cli pe in English: chosen by the locale or --lang, the same items and rows with their
// English names, `--view` taking the English item names as well, and JSON that never changes.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/run_command.h"
#include "tests/pe/pe_builder.h"
#include "tests/platform/temp_folder.h"

namespace korvane {
namespace {

// Runs the command-line tool's pe command on one freshly written executable and compares its text
// and JSON output between Chinese and English. SetUp writes the sample before each test, and Pe
// turns a locale and arguments into a shell command, returning what was printed and, on request,
// the exit code. The Chinese output serves as the baseline that other locales and the JSON runs
// must reproduce exactly.
class CliPeEnglish : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::write_file(exe, test::typical_exe().Build())); }
    // Runs `pe` with no locale but `locale` ("LANG=en_US.UTF-8"); stderr joins stdout.
    std::string Pe(const std::string& locale, const std::string& args, int* code = nullptr) {
        // The inherited variables are removed before the given assignment is applied, so the
        // language never depends on the shell running the tests. Arguments go in unquoted, so a
        // caller must quote names with spaces itself.
        const std::string cmd = "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " + locale + " " +
                                KORVANE_CLI_PATH + " pe '" + exe + "' " + args + " 2>&1";
        const testing::CommandRun run = testing::run_command(cmd);
        if (code) *code = run.exit_code;
        return run.out;
    }

    TempFolder dir;
    // Members are initialized in declaration order, so the folder must stay declared above this
    // path.
    std::string exe = dir.file("sample.exe");
};

TEST_F(CliPeEnglish, TreeAndRowsFollowTheLanguage) {
    const std::string zh = Pe("", "--tree");
    EXPECT_NE(zh.find("节查看器\n  第0节\n"), std::string::npos) << zh;
    // Index 5 is the first character after "LANG=", so only "LANG=en_US" gets "--lang zh", which
    // shows the option overriding an English locale.
    for (const char* locale : {"LANG=C", "LANG=POSIX", "LANG=zh_CN.UTF-8", "LANG=en_US"})
        EXPECT_EQ(Pe(locale, std::string("--tree") + (locale[5] == 'e' ? " --lang zh" : "")), zh)
            << locale;

    const std::string en = Pe("LANG=en_US.UTF-8", "--tree");
    EXPECT_EQ(Pe("LANG=C", "--tree --lang en"), en);
    // LANGUAGE is a priority list: its first entry, en, wins over the Chinese LANG.
    EXPECT_EQ(Pe("LANGUAGE=en:zh LANG=zh_CN", "--tree"), en);
    EXPECT_NE(en.find("Sections\n  Section 0\n  Section 1\n"), std::string::npos) << en;
    EXPECT_NE(en.find("Imports\n  KERNEL32.dll\n  USER32.dll\n"), std::string::npos) << en;

    const std::string rows = Pe("", "--lang en");  // every item: nothing left in Chinese
    EXPECT_NE(rows.find("[FileHeader]\nCPU\tInter ix86\nNumber of sections:\t3\n"),
              std::string::npos)
        << rows;
    EXPECT_NE(rows.find("File type:\tNo relocation information | Executable (EXE) | "),
              std::string::npos)
        << rows;
    // UTF-8 uses only bytes from 0x80 up for characters outside ASCII. The loop variable is
    // unsigned because a signed char would make those bytes negative and let them pass.
    for (unsigned char c : rows) EXPECT_LT(c, 0x80) << rows;
}

TEST_F(CliPeEnglish, ViewTakesEitherNameAndJsonStaysTheSame) {
    const struct {
        const char* name;
        const char* heading;
    } views[] = {{"Section 1", "[Section 1]\nSection name\t.data\n"},
                 {"第1节", "[Section 1]\nSection name\t.data\n"},
                 {"Imports", "[Imports]\nImported modules:2\t\n"},
                 {"FileHeader", "[FileHeader]\nCPU\tInter ix86\n"}};
    for (const auto& v : views) {
        const std::string out = Pe("", std::string("--lang en --view '") + v.name + "'");
        EXPECT_EQ(out.rfind(v.heading, 0), 0u) << v.name << "\n" << out;
    }
    // The Chinese face takes the English names too and answers in its own texts.
    EXPECT_EQ(Pe("LANG=C", "--view 'Section 1'"), Pe("LANG=C", "--view 第1节"));

    for (const char* args : {"--format json", "--tree --format json", "--entry --format json",
                             "--view Imports --format json"}) {
        const std::string zh = Pe("LANG=C", args);
        EXPECT_EQ(Pe("", std::string(args) + " --lang en"), zh) << args;
        // Equal outputs alone would also pass if both were English, so this requires a string
        // starting with a Chinese character.
        EXPECT_NE(zh.find("\"\xE5"), std::string::npos) << args << "\n" << zh;  // Chinese
    }
}

TEST_F(CliPeEnglish, MessagesAndBadLanguage) {
    int code = 0;
    EXPECT_EQ(
        Pe("", "--lang en --view DosHeader", &code).rfind("[DosHeader]\nNT header offset:", 0), 0u);
    const std::string bad = Pe("", "--lang fr", &code);
    EXPECT_EQ(code, 2);
    EXPECT_NE(bad.find("--lang"), std::string::npos) << bad;
    TempFolder::write(dir.file("text.txt"), "not a PE image");
    // Pe always names the sample executable, so the command for the text file is assembled here.
    const std::string cmd = std::string("env LANG=en_US.UTF-8 ") + KORVANE_CLI_PATH + " pe '" +
                            dir.file("text.txt") + "' 2>&1";
    const testing::CommandRun run = testing::run_command(cmd);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.out.find(": Please choose a PE file!"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace korvane
