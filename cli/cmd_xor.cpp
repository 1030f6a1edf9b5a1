// korvane-cli xor FILE --method xor|inc|dec [--width 1|2|4] --operand HEX [--quiet]
//
// The XOR decode tool for terminals: decodes FILE whole, writes FILE_decode beside it exactly as
// the dialog does (replacing an earlier one only once the new one is complete), then prints the
// dialog's preview with every line ended by "\n". Operand and file errors print the dialog's
// messages on stderr and exit 1; unlike the dialog, a missing FILE is refused, not created.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "cli/commands.h"
#include "cli/output.h"
#include "platform/text_escape.h"
#include "platform/translation.h"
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
    bool quiet = false;
};

// A path in a message: control and invalid bytes of a hostile name escaped.
void fail(const char* message, const std::string& path = {}) {
    const std::string shown = ui_message(message);  // in the chosen language
    if (path.empty())
        std::fprintf(stderr, "korvane-cli xor: %s\n", shown.c_str());
    else
        std::fprintf(stderr, "korvane-cli xor: %s %s\n", shown.c_str(), escape_text(path).c_str());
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
    return finish_output("xor", out);
}

int run_xor(const XorOptions& o) {
    DecodeSchedule schedule;
    schedule.method = o.method_name == "inc"   ? DecodeMethod::incrementing
                      : o.method_name == "dec" ? DecodeMethod::decrementing
                                               : DecodeMethod::plain_xor;
    schedule.width = static_cast<OperandWidth>(o.width);  // --width admits only 1, 2 and 4
    const OperandStatus status =
        parse_operand(o.operand, schedule.method, schedule.width, schedule.operand);
    if (status != OperandStatus::ok) {
        fail(operand_message(status));
        return 1;
    }

    ReadResult input = read_decode_input(o.file, OpenMode::existing);
    if (input.status != ReadStatus::ok) {
        fail(decode_read_message(input.status), o.file);
        return 1;
    }
    std::uint8_t* bytes = input.bytes.get();
    const std::size_t size = input.bytes.size();
    apply_schedule(schedule, bytes, bytes, size);  // in place: the input's copy is not needed again

    const SaveResult written = write_decoded_file(o.file, bytes, size);
    if (written.status != WriteStatus::ok) {
        fail(decode_write_message(written).c_str(), decoded_file_path(o.file));
        return 1;
    }
    if (!o.quiet && !print_preview({bytes, size})) return 1;
    return 0;
}

}  // namespace

void add_xor_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<XorOptions>();
    CLI::App* cmd = app.add_subcommand(
        "xor", "Decode a file as the XOR decode tool does: writes FILE_decode, prints the preview");
    cmd->add_option("FILE", options->file, "file to decode (never changed)")->required();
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
    cmd->add_flag("--quiet", options->quiet, "write FILE_decode only, no preview");
    cmd->callback([options, &exit_code] { exit_code = run_xor(*options); });
}

}  // namespace korvane
