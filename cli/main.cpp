#include <CLI/CLI.hpp>

#include <cstdio>

#include "cli/commands.h"
#include "cli/version.h"

int main(int argc, char** argv) {
    CLI::App app{"Korvane: PDF scanner, PE inspector, 32-bit x86 disassembler, shellcode and XOR tools for the terminal"};
    app.set_version_flag("--version", std::string("korvane-cli ") + korvane::program_version());
    app.require_subcommand(0, 1);

    int exit_code = 0;
    korvane::add_disasm_command(app, exit_code);
    korvane::add_pdf_commands(app, exit_code);
    korvane::add_carray_command(app, exit_code);
    korvane::add_xor_command(app, exit_code);
    korvane::add_xorsearch_command(app, exit_code);
    korvane::add_pe_command(app, exit_code);
    korvane::add_find_command(app, exit_code);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;  // every usage error exits 2
    }
    if (argc < 2) {
        std::fputs(app.help().c_str(), stdout);
    }
    return exit_code;
}
