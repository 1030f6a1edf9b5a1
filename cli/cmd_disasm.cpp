#include <CLI/CLI.hpp>

#include "cli/commands.h"

void add_disasm_command(CLI::App&, int&) {}
