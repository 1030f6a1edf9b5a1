// korvane-cli carray (FILE | - | --hex BYTES) [--crlf]
//
// The shellcode tool's byte-array declaration for terminals: exactly the dialog's text with
// "\n" line endings ("\r\n" with --crlf), followed by one more ending so the output ends with a
// whole line. Written out in pieces, so a large input's text is never held at once.
#include <CLI/CLI.hpp>

#include <cerrno>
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
#include "platform/block_reader.h"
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

// `shrank`: the file became shorter while it was read (no system error to tell).
int read_failed(const std::string& path, int error, ReadStatus status = ReadStatus::read_failed,
                bool shrank = false) {
    ReadResult failed;
    failed.status = status;
    failed.error = error;
    failed.shrank = shrank;
    return fail(kCommand, read_failure(path, shellcode_read_message(status), failed));
}

// The declaration of a file read block by block, written out as it is read.
int print_file_declaration(const std::string& path, int fd, std::string_view line_end) {
    BlockReaderOptions options;
    options.max_keep = 0;
    BlockReader reader;
    if (reader.adopt(fd, options) != ReadStatus::ok) return read_failed(path, reader.error());
    const std::uint64_t size = reader.known_size();
    Output out;
    out.append(byte_array_head(static_cast<std::size_t>(size), line_end));
    std::uint64_t done = 0;
    while (out.ok() && reader.next()) {
        append_byte_array_window(out.text(), {reader.data(), reader.size()}, reader.offset(), size,
                                 line_end);
        done = reader.offset() + reader.size();
        out.maybe_flush();
    }
    // A file that shrank while it was read would not hold the bytes the head counts.
    if (out.ok() && (reader.status() != ReadStatus::ok || done != size)) {
        out.flush();
        return read_failed(path, reader.error(), ReadStatus::read_failed,
                           reader.shrank() || reader.status() == ReadStatus::ok);
    }
    out.append(byte_array_tail(line_end) + std::string(line_end));
    return finish_output(kCommand, out) ? kExitSuccess : kExitProblem;
}

int run_carray(const CarrayOptions& o) {
    const std::string_view line_end = o.crlf ? "\r\n" : "\n";
    if (o.from_hex) {
        std::vector<std::uint8_t> from_hex;
        std::string error;
        if (!parse_hex(o.hex, from_hex, error)) return usage_error(kCommand, error);
        return print_declaration(from_hex, line_end) ? kExitSuccess : kExitProblem;
    }
    InputSource input = open_input(o.file, false);
    if (!input.ok()) return read_failed(o.file, input.error(), ReadStatus::open_failed);
    if (input.is_regular()) return print_file_declaration(o.file, input.fd(), line_end);
    std::FILE* spool = std::tmpfile();
    if (!spool) return read_failed(o.file, errno);
    int error = 0;
    // A stream's length is known only at its end, and the declaration begins with it: the
    // stream is first copied to an unnamed temporary file, then read like any file.
    int code = spool_stream(input.fd(), spool, error)
                   ? print_file_declaration(o.file, ::fileno(spool), line_end)
                   : read_failed(o.file, error);
    std::fclose(spool);
    return code;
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
