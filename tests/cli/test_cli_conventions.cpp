// The conventions every command shares: exit codes, standard input as "-", the message of a
// failed open, one hex parser, --limit, and the lists of --files-from.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/arg_text.h"
#include "cli/path_list.h"
#include "tests/cli/run_command.h"
#include "tests/platform/temp_folder.h"

namespace {

struct CliRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

class CliConventions : public ::testing::Test {
protected:
    void SetUp() override {
        // A 16-byte file: "MZ", then code bytes; no PE signature.
        TempFolder::write(sample, std::string("MZ\x90\x00\x55\x8B\xEC\xC3http://AAAA", 19));
    }

    // Runs `korvane-cli ARGS` through the shell (so ARGS may redirect) in the C locale, so
    // that the system's error texts are the English ones.
    CliRun run(const std::string& args) const {
        const std::string err_file = dir.file("stderr");
        const korvane::testing::CommandRun r = korvane::testing::run_command(
            "LC_ALL=C " + std::string(KORVANE_CLI_PATH) + " " + args + " 2>" + err_file);
        return {r.exit_code, r.out, TempFolder::read(err_file)};
    }

    TempFolder dir;
    const std::string sample = dir.file("sample.bin");
};

// 0 success or found, 1 nothing found or a problem, 2 usage: the same answer from every
// command for the same kind of case.
TEST_F(CliConventions, ExitCodesAgreeAcrossCommands) {
    const std::string f = "'" + sample + "'";
    struct Case {
        std::string args;
        int exit_code;
    };
    const Case cases[] = {
        // A malformed --hex is a usage error everywhere.
        {"disasm --hex '5'", 2},
        {"carray --hex '5'", 2},
        {"find " + f + " --hex '5'", 2},
        {"xorsearch " + f + " --hex '5'", 2},
        {"disasm --hex 'ZZ'", 2},
        {"find " + f + " --hex 'ZZ'", 2},
        // So is an operand of the wrong length or with a non-hex digit.
        {"xor " + f + " --method xor --operand 1 --output -", 2},
        {"xor " + f + " --method xor --width 2 --operand ZZZZ --output -", 2},
        // Found, and not found, as grep has it.
        {"find " + f + " --hex '55 8B'", 0},
        {"find " + f + " --hex 'FF FF'", 1},
        {"xorsearch " + f + " --text http:// --method xor --include-plain", 0},
        {"xorsearch " + f + " --text nowhere --method xor", 1},
        // --limit 0 lists nothing and so found nothing, in both commands that take it.
        {"find " + f + " --hex 55 --limit 0", 1},
        {"xorsearch " + f + " --text http:// --limit 0", 1},
        {"find " + f + " --hex 55 --limit x", 2},
        {"xorsearch " + f + " --text http:// --limit x", 2},
        // An item the file does not have is a problem reported, not an empty answer.
        {"pe " + f + " --view NOSUCH", 1},
        // An input that cannot be read is a problem (1), in every command.
        {"disasm " + dir.file("none"), 1},
        {"carray " + dir.file("none"), 1},
        {"find " + dir.file("none") + " --hex 00", 1},
        {"xorsearch " + dir.file("none") + " --text abcd", 1},
        {"xor " + dir.file("none") + " --method xor --operand 00", 1},
        {"pe " + dir.file("none"), 1},
        {"pdfcheck " + dir.file("none"), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.args + " >/dev/null").exit_code, c.exit_code) << c.args;
}

TEST_F(CliConventions, AWriteErrorExitsOneInEveryCommand) {
    const std::string f = "'" + sample + "'";
    for (const std::string& args :
         {"disasm " + f, "carray " + f, "find " + f + " --hex 55", "pe " + f + " --tree",
          "xorsearch " + f + " --text http:// --method xor", "pdfcheck " + f,
          "xor " + f + " --method xor --operand 00 --output -"}) {
        const CliRun r = run(args + " >/dev/full");
        // pe refuses this file (no PE signature) before it writes anything: also 1.
        EXPECT_EQ(r.exit_code, 1) << args << ": " << r.err;
    }
}

// Every command that reads one file reads standard input as "-", a pipe included, and gives
// what it gives for the file.
TEST_F(CliConventions, StandardInputAsDash) {
    const std::string f = "'" + sample + "'";
    struct Case {
        std::string file_args, stdin_args;
    };
    const Case cases[] = {
        {"disasm " + f, "disasm -"},
        {"carray " + f, "carray -"},
        {"find " + f + " --hex 41", "find - --hex 41"},
        {"xorsearch " + f + " --text http:// --include-plain",
         "xorsearch - --text http:// --include-plain"},
        {"xor " + f + " --method xor --operand 11 --output -",
         "xor - --method xor --operand 11 --output -"},
    };
    for (const Case& c : cases) {
        const CliRun from_file = run(c.file_args);
        ASSERT_EQ(from_file.exit_code, 0) << c.file_args << ": " << from_file.err;
        EXPECT_FALSE(from_file.out.empty()) << c.file_args;
        const CliRun redirected = run(c.stdin_args + " < " + f);
        EXPECT_EQ(redirected.exit_code, 0) << c.stdin_args << ": " << redirected.err;
        EXPECT_EQ(redirected.out, from_file.out) << c.stdin_args;
        const korvane::testing::CommandRun piped = korvane::testing::run_command(
            "cat " + f + " | " + std::string(KORVANE_CLI_PATH) + " " + c.stdin_args);
        EXPECT_EQ(piped.out, from_file.out) << c.stdin_args << " (a pipe)";
    }
    // xor has no FILE_decode for standard input: it asks for --output.
    const CliRun no_output = run("xor - --method xor --operand 11 < " + f);
    EXPECT_EQ(no_output.exit_code, 2);
    EXPECT_NE(no_output.err.find("--output"), std::string::npos) << no_output.err;
}

// A failed open says why after the tool's own message; the name comes first, escaped.
TEST_F(CliConventions, AFailedOpenSaysWhy) {
    const std::string missing = dir.file("no\x1B[1mne");
    const std::string folder = dir.path().string();
    struct Case {
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {"carray '" + missing + "'", "korvane-cli carray: " + dir.file("no\\x1B[1mne") +
                                         ": 打开文件出错!: No such file or directory\n"},
        {"xor '" + missing + "' --method xor --operand 00",
         "korvane-cli xor: " + dir.file("no\\x1B[1mne") +
             ": 打开文件出错!: No such file or directory\n"},
        {"find '" + folder + "' --hex 00",
         "korvane-cli find: " + folder + ": 打开文件出错!: Is a directory\n"},
        {"xorsearch '" + folder + "' --text abcde",
         "korvane-cli xorsearch: " + folder + ": 打开文件出错!: Is a directory\n"},
        {"pe '" + folder + "'", "korvane-cli pe: " + folder + ": 打开文件出错!: Is a directory\n"},
        // The commands that read block by block say it in the same order.
        {"strings '" + missing + "'", "korvane-cli strings: " + dir.file("no\\x1B[1mne") +
                                          ": 打开文件出错!: No such file or directory\n"},
        {"entropy '" + folder + "'",
         "korvane-cli entropy: " + folder + ": 打开文件出错!: Is a directory\n"},
        {"inspect --offset 0 '" + missing + "'",
         "korvane-cli inspect: " + dir.file("no\\x1B[1mne") +
             ": 打开文件出错!: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exit_code, 1) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
    }
}

// An offset at or past the end is said to be so, however far past: one beyond what the system's
// file offset holds is not a failure to open the file.
TEST_F(CliConventions, InspectPastTheEndSaysSo) {
    for (const char* offset :
         {"19", "0x7FFFFFFFFFFFFFF0", "0x8000000000000000", "18446744073709551615"}) {
        const CliRun r = run("inspect '" + sample + "' --offset " + offset);
        EXPECT_EQ(r.exit_code, 1) << offset;
        EXPECT_NE(r.err.find("past the end of the file"), std::string::npos) << offset << r.err;
    }
}

// One hex parser: the same texts refused with the same message by every command.
TEST_F(CliConventions, OneHexParser) {
    std::string disasm_err = run("disasm --hex '55 8'").err;
    std::string find_err = run("find '" + sample + "' --hex '55 8'").err;
    ASSERT_NE(disasm_err.find("十六进制数字须成对输入"), std::string::npos) << disasm_err;
    EXPECT_EQ(disasm_err.substr(disasm_err.find(':')), find_err.substr(find_err.find(':')));

    struct Case {
        const char* text;
        bool ok;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"55 8B EC", true, {0x55, 0x8B, 0xEC}},
        {"558bec", true, {0x55, 0x8B, 0xEC}},
        {"", true, {}},
        {"  ", true, {}},
        {"5 5", false, {}},
        {"55 ??", false, {}},  // only find takes wildcards
        {"GG", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_EQ(korvane::parse_hex(c.text, out, error), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(out, c.bytes) << c.text;
        else
            EXPECT_FALSE(error.empty()) << c.text;
    }
    uint64_t limit = 7;
    std::string error;
    EXPECT_TRUE(korvane::parse_limit("0x10", limit, error));
    EXPECT_EQ(limit, 16u);
    EXPECT_FALSE(korvane::parse_limit("99999999999999999999999", limit, error));
    EXPECT_LT(error.size(), 100u);  // no bound of hundreds of digits
}

// A list made on Windows ends its lines with CR LF: the CR is no part of the path. A
// NUL-separated list keeps every byte.
TEST(PathList, LineListsLoseTheCrOfCrLf) {
    struct Case {
        std::string list;
        bool nul;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"a.pdf\r\nb.pdf\r\n", false, {"a.pdf", "b.pdf"}},
        {"a.pdf\r\nlast.pdf\r", false, {"a.pdf", "last.pdf"}},
        {"a.pdf\nb.pdf", false, {"a.pdf", "b.pdf"}},
        {"\r\n\n", false, {}},
        {std::string("a.pdf\r\0b\0", 9), true, {"a.pdf\r", "b"}},
    };
    for (const Case& c : cases) {
        std::FILE* f = ::fmemopen(const_cast<char*>(c.list.data()), c.list.size(), "rb");
        ASSERT_NE(f, nullptr);
        PathListReader reader(f, c.nul);
        std::vector<std::string> got;
        for (std::string p; reader.next(p);) got.push_back(p);
        std::fclose(f);
        EXPECT_EQ(got, c.paths);
    }
}

TEST_F(CliConventions, FilesFromTakesACrLfList) {
    TempFolder::write(dir.file("list.txt"), sample + "\r\n");
    const CliRun r = run("pdfcheck --files-from '" + dir.file("list.txt") + "'");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("sample.bin"), std::string::npos) << r.out;
}

}  // namespace
