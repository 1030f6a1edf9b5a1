#include <CLI/CLI.hpp>

#include "cli/commands.h"

void add_pdf_commands(CLI::App&, int&) {}
