// Runs a shell command line for the command line tests: its standard output and its exit code.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace korvane::testing {

struct CommandRun {
    int exit_code = -1;  // -1 when the command could not start or did not exit normally
    std::string out;
};

inline CommandRun run_command(const std::string& command) {
    CommandRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace korvane::testing
