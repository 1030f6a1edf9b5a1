#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct RunResult {
    int exit_code;
    std::string out;
};

RunResult run(const std::string& args) {
    std::string cmd = std::string(KORVANE_CLI_PATH) + " " + args + " 2>/dev/null";
    RunResult r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Cli, VersionAndHelpSucceed) {
    RunResult v = run("--version");
    EXPECT_EQ(v.exit_code, 0);
    EXPECT_NE(v.out.find("korvane-cli 1.0"), std::string::npos);
    EXPECT_EQ(run("--help").exit_code, 0);
}

TEST(Cli, UnknownOptionIsUsageError) {
    EXPECT_EQ(run("--no-such-option").exit_code, 2);
}

}  // namespace
