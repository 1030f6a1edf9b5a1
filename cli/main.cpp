#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/version.h"
#include "platform/text_escape.h"
#include "platform/translation.h"
#include "platform/ui_language.h"

namespace {

// Usage errors repeat the arguments, and a glob in a sample folder makes those hostile file
// names: escaped like every other name the commands print.
std::string escaped_failure(const CLI::App* app, const CLI::Error& e) {
    std::string text = CLI::FailureMessage::simple(app, e);
    const std::string what = e.what();
    if (text.compare(0, what.size(), what) == 0)
        text = korvane::escape_text(what) + text.substr(what.size());
    return text;
}

// Help and version text to /dev/full or a closed stdout is a failure like a cut listing.
int checked_exit(int code) {
    errno = 0;
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
    const int error = errno;
    std::fprintf(stderr, "korvane-cli: writing the output failed%s%s\n", error ? ": " : "",
                 error ? std::strerror(error) : "");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Korvane: PDF scanner, PE inspector, 32-bit x86 disassembler, shellcode and XOR tools for "
        "the terminal"};
    app.set_version_flag("--version", std::string("korvane-cli ") + korvane::program_version());
    app.require_subcommand(0, 1);
    app.failure_message(escaped_failure);

    // The language of messages and headings, chosen before anything is said; the option is
    // also declared below so that the parser accepts it everywhere.
    const std::optional<korvane::UiLanguage> language =
        korvane::language_from_arguments(argc, argv);
    korvane::set_ui_language(language.value_or(korvane::UiLanguage::chinese));

    int exit_code = 0;
    korvane::add_disasm_command(app, exit_code);
    korvane::add_pdf_commands(app, exit_code);
    korvane::add_pdfjs_command(app, exit_code);
    korvane::add_carray_command(app, exit_code);
    korvane::add_xor_command(app, exit_code);
    korvane::add_xorsearch_command(app, exit_code);
    korvane::add_pe_command(app, exit_code);
    korvane::add_find_command(app, exit_code);
    korvane::add_yara_command(app, exit_code);
    korvane::add_strings_command(app, exit_code);
    korvane::add_entropy_command(app, exit_code);
    korvane::add_inspect_command(app, exit_code);

    std::string lang;
    const char* const lang_help =
        "language of messages and headings: zh (the program's own texts) or en; without it "
        "LANGUAGE, LC_ALL, LC_MESSAGES or LANG decides (English for en*). JSON never changes";
    app.add_option("--lang", lang, lang_help)->check(CLI::IsMember({"zh", "en"}));
    for (CLI::App* sub : app.get_subcommands({}))
        sub->add_option("--lang", lang, lang_help)->check(CLI::IsMember({"zh", "en"}));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return checked_exit(app.exit(e));
    } catch (const CLI::CallForAllHelp& e) {
        return checked_exit(app.exit(e));
    } catch (const CLI::CallForVersion& e) {
        return checked_exit(app.exit(e));
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;  // every usage error exits 2
    }
    if (argc < 2) {
        std::fputs(app.help().c_str(), stdout);
        return checked_exit(exit_code);
    }
    return exit_code;
}
