// korvane-cli xor (FILE | -) --method xor|inc|dec [--width 1|2|4] --operand HEX
//                [--output PATH] [--force] [--quiet]
//
// The XOR decode tool for terminals: decodes FILE whole, writes FILE_decode beside it exactly as
// the dialog does (replacing an earlier one only once the new one is complete), or PATH with
// --output ("-": the decoded bytes to standard output, no preview), then prints the dialog's
// preview with every line ended by "\n". Operand and file errors print the dialog's messages on
// stderr and exit 1; unlike the dialog, a missing FILE is refused, not created. Standard input
// has no name to put "_decode" after: it needs --output. An output without write permission
// bits is left alone unless --force (root could write it, and would, silently); a symbolic link
// under the output's name is never written through.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/input.h"
#include "cli/output.h"
#include "platform/text_escape.h"
#include "tools/decode_file.h"
#include "tools/decode_operand.h"
#include "tools/decode_preview.h"
#include "tools/xor_decode.h"

namespace korvane {
namespace {

struct XorOptions {
    std::string file;
    std::string method_name;
    unsigned width = 1;
    std::string operand;
    std::string output;  // empty: FILE_decode
    bool force = false;
    bool quiet = false;
};

constexpr char kCommand[] = "xor";

// The decoded bytes themselves to standard output (--output -).
bool print_bytes(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    Output out;
    for (std::size_t begin = 0; out.ok() && begin < bytes.size(); begin += kPiece) {
        const std::size_t n = std::min(kPiece, bytes.size() - begin);
        out.text().append(reinterpret_cast<const char*>(bytes.data() + begin), n);
        out.flush();
    }
    return finish_output(kCommand, out);
}

// The preview in pieces of 16 KiB of bytes (whole lines), so a large file's text is never held
// at once.
bool print_preview(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kPiece = std::size_t{1} << 14;
    Output out;
    out.append(std::string(kPreviewIndent));
    for (std::size_t begin = 0; out.ok() && begin < bytes.size(); begin += kPiece) {
        append_preview(out.text(), bytes, begin, begin + kPiece, "\n");
        out.maybe_flush();
    }
    out.append("\n");
    return finish_output(kCommand, out);
}

int run_xor(const XorOptions& o) {
    DecodeSchedule schedule;
    schedule.method = o.method_name == "inc"   ? DecodeMethod::incrementing
                      : o.method_name == "dec" ? DecodeMethod::decrementing
                                               : DecodeMethod::plain_xor;
    schedule.width = static_cast<OperandWidth>(o.width);  // --width admits only 1, 2 and 4
    const OperandStatus status =
        parse_operand(o.operand, schedule.method, schedule.width, schedule.operand);
    if (status != OperandStatus::ok) return usage_error(kCommand, operand_message(status));
    const bool from_stdin = is_standard_input(o.file);
    if (from_stdin && o.output.empty())
        return usage_error(kCommand, "standard input has no FILE_decode: give --output PATH or -");

    ReadResult input = from_stdin ? read_input(o.file, ReadOptions{}) : read_decode_input(o.file);
    if (input.status != ReadStatus::ok)
        return fail(kCommand, read_failure(o.file, decode_read_message(input.status), input));
    std::uint8_t* bytes = input.bytes.get();
    const std::size_t size = input.bytes.size();
    apply_schedule(schedule, bytes, bytes, size);  // in place: the input's copy is not needed again

    if (is_standard_input(o.output))
        return print_bytes({bytes, size}) ? kExitSuccess : kExitProblem;
    const std::string output = o.output.empty() ? decoded_file_path(o.file) : o.output;
    const SaveResult written =
        write_decoded_file_to(output, from_stdin ? std::string() : o.file, bytes, size, o.force);
    if (written.status != WriteStatus::ok)
        return fail(kCommand, decode_write_message(written) + " " + escape_text(output) +
                                  (written.status == WriteStatus::read_only
                                       ? " (it has no write permission; --force overwrites it)"
                                       : ""));
    if (!o.quiet && !print_preview({bytes, size})) return kExitProblem;
    return kExitSuccess;
}

}  // namespace

void add_xor_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<XorOptions>();
    CLI::App* cmd = app.add_subcommand(
        "xor", "Decode a file as the XOR decode tool does: writes FILE_decode, prints the preview");
    cmd->add_option("FILE", options->file, "file to decode, never changed (- for standard input)")
        ->required();
    cmd->add_option(
           "--method", options->method_name,
           "xor: plain XOR; inc/dec: a one-byte operand that rises/falls by one after every byte")
        ->required()
        ->check(CLI::IsMember({"xor", "inc", "dec"}));
    cmd->add_option("--width", options->width,
                    "plain XOR operand width in bytes (ignored for inc and dec)")
        ->check(CLI::IsMember({1u, 2u, 4u}))
        ->default_val(1u);
    cmd->add_option("--operand", options->operand,
                    "the operand as hex digits, most significant first: 2, 4 or 8 of them (C3, "
                    "1234, 11223344)")
        ->required();
    cmd->add_option("--output", options->output,
                    "write the decoded bytes here instead of FILE_decode (- for standard output, "
                    "then without the preview)")
        ->type_name("PATH");
    cmd->add_flag("--force", options->force,
                  "overwrite an output file that has no write permission bits");
    cmd->add_flag("--quiet", options->quiet, "write the decoded file only, no preview");
    cmd->callback([options, &exit_code] { exit_code = run_xor(*options); });
}

}  // namespace korvane
