#pragma once

namespace CLI {
class App;
}

namespace korvane {

// Each subcommand family registers itself on the root app. A subcommand's
// callback stores the process exit code in `exit_code` (cli/exit_codes.h;
// CLI11's own usage errors are handled by main).
void add_disasm_command(CLI::App& app, int& exit_code);
void add_pdf_commands(CLI::App& app, int& exit_code);
void add_pdfjs_command(CLI::App& app, int& exit_code);
void add_carray_command(CLI::App& app, int& exit_code);
void add_xor_command(CLI::App& app, int& exit_code);
void add_xorsearch_command(CLI::App& app, int& exit_code);
void add_pe_command(CLI::App& app, int& exit_code);
void add_find_command(CLI::App& app, int& exit_code);
void add_yara_command(CLI::App& app, int& exit_code);
void add_strings_command(CLI::App& app, int& exit_code);
void add_entropy_command(CLI::App& app, int& exit_code);
void add_inspect_command(CLI::App& app, int& exit_code);

}  // namespace korvane
