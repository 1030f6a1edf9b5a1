// korvane-cli carray (FILE | - | --hex BYTES) [--crlf]
//
// The shellcode tool's byte-array declaration for terminals: exactly the dialog's text with
// "\n" line endings ("\r\n" with --crlf), followed by one more ending so the output ends with a
// whole line. Written out in pieces, so a large input's text is never held at once.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arg_text.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/input.h"
#include "cli/output.h"
#include "tools/byte_array.h"
#include "tools/shellcode_file.h"

namespace korvane {
namespace {

struct CarrayOptions {
    std::string file;
    std::string hex;
    bool from_hex = false;
    bool crlf = false;
};

constexpr char kCommand[] = "carray";

bool print_declaration(std::span<const std::uint8_t> bytes, std::string_view line_end) {
    constexpr std::size_t kPiece = std::size_t{1} << 14;
    Output out;
    out.append(byte_array_head(bytes.size(), line_end));
    for (std::size_t begin = 0; out.ok() && begin < bytes.size(); begin += kPiece) {
        append_byte_array_entries(out.text(), bytes, begin, begin + kPiece, line_end);
        out.maybe_flush();
    }
    out.append(byte_array_tail(line_end) + std::string(line_end));
    return finish_output("carray", out);
}

int run_carray(const CarrayOptions& o) {
    std::vector<std::uint8_t> from_hex;
    ReadResult file;
    std::span<const std::uint8_t> bytes;
    if (o.from_hex) {
        std::string error;
        if (!parse_hex(o.hex, from_hex, error)) return usage_error(kCommand, error);
        bytes = from_hex;
    } else {
        file = read_input(o.file, ReadOptions{});
        if (file.status != ReadStatus::ok)
            return fail(kCommand, read_failure(o.file, shellcode_read_message(file.status), file));
        bytes = {file.bytes.get(), file.bytes.size()};
    }
    return print_declaration(bytes, o.crlf ? "\r\n" : "\n") ? kExitSuccess : kExitProblem;
}

}  // namespace

void add_carray_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<CarrayOptions>();
    CLI::App* cmd = app.add_subcommand(
        "carray", "Print a file's bytes as the shellcode tool's C byte-array declaration");
    CLI::Option* file =
        cmd->add_option("FILE", options->file, "raw code file (- for standard input)");
    CLI::Option* hex = cmd->add_option("--hex", options->hex,
                                       "the bytes as hex pairs, blanks optional (\"90 90 C3\")");
    file->excludes(hex);
    cmd->add_flag("--crlf", options->crlf, "end lines with CR LF, as the dialog does");
    cmd->callback([options, file, hex, &exit_code] {
        if (file->count() == 0 && hex->count() == 0)
            throw CLI::RequiredError("FILE or --hex BYTES");
        options->from_hex = hex->count() > 0;
        exit_code = run_carray(*options);
    });
}

}  // namespace korvane
