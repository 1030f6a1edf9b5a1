/*
 * Runs the built command line tool through the shell and checks its exit codes and output. The
 * codes expected are 0 for success, 1 for output that cannot be written and 2 for a usage error.
 * Redirections in the command choose which stream a test sees.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/cli/run_command.h"

namespace {

using RunResult = korvane::testing::CommandRun;

// The shell splits args into words, so quoting is up to the caller.
RunResult run(const std::string& args) {
    return korvane::testing::run_command(std::string(KORVANE_CLI_PATH) + " " + args +
                                         " 2>/dev/null");
}

TEST(Cli, VersionAndHelpSucceed) {
    RunResult v = run("--version");
    EXPECT_EQ(v.exit_code, 0);
    EXPECT_NE(v.out.find("korvane-cli 1.0"), std::string::npos);
    EXPECT_EQ(run("--help").exit_code, 0);
}

// The exit code of a command line run by the shell.
int exit_code_of(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Help and version text that cannot be written fails like any other output.
TEST(Cli, HelpAndVersionToAnUnwritableOutputFail) {
    for (const char* args : {"", " --help", " --version", " disasm --help", " pdfscan --help"}) {
        // /dev/full opens but fails on write; >&- starts the program with standard output closed.
        for (const char* redirect : {" >/dev/full", " >&-"}) {
            const std::string command =
                std::string(KORVANE_CLI_PATH) + args + redirect + " 2>/dev/null";
            EXPECT_EQ(exit_code_of(command), 1) << command;
        }
    }
}

// A usage error repeats the arguments; file names from a glob reach the terminal escaped.
TEST(Cli, UsageErrorsEscapeTheArguments) {
    // Single quotes keep this one shell argument. The literal is split because \xAE would
    // otherwise take the d as another hex digit.
    const std::string hostile =
        "'b\x1B[31m\nc\xE2\x80\xAE"
        "d'";
    for (const std::string& args :
         {"disasm a " + hostile, "pdfscan a " + hostile, "pdfscan a --format " + hostile}) {
        // Order matters: standard error joins the pipe before standard output is discarded.
        const std::string command = std::string(KORVANE_CLI_PATH) + " " + args + " 2>&1 >/dev/null";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string err;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) err.append(buf, n);
        const int status = pclose(p);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << args;
        // Escaping goes byte by byte: the newline shows as \x0A, U+202E as three escapes.
        EXPECT_NE(err.find("b\\x1B[31m\\x0Ac\\xE2\\x80\\xAEd"), std::string::npos) << err;
        EXPECT_EQ(err.find('\x1B'), std::string::npos) << err;
        EXPECT_EQ(err.find("\xE2\x80\xAE"), std::string::npos) << err;
    }
}

TEST(Cli, UnknownOptionIsUsageError) {
    EXPECT_EQ(run("--no-such-option").exit_code, 2);
}

}  // namespace
