// korvane-cli xor (FILE | -) --method xor|inc|dec [--width 1|2|4] --operand HEX
//                [--output PATH] [--force] [--quiet]
//
// The XOR decode tool for terminals: decodes FILE piece by piece while it writes FILE_decode
// beside it (memory stays at one piece whatever the size) exactly as the dialog does
// (replacing an earlier one only once the new one is complete), or PATH with --output ("-":
// the decoded bytes to standard output, no preview), then prints the dialog's
// preview with every line ended by "\n". Operand and file errors print the dialog's messages on
// stderr and exit 1; unlike the dialog, a missing FILE is refused, not created. Standard input
// has no name to put "_decode" after: it needs --output. An output without write permission
// bits is left alone unless --force (root could write it, and would, silently); a symbolic link
// under the output's name is never written through.
#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/input.h"
#include "cli/output.h"
#include "platform/block_reader.h"
#include "platform/text_escape.h"
#include "tools/decode_file.h"
#include "tools/decode_operand.h"
#include "tools/decode_preview.h"
#include "tools/xor_decode.h"
#include "tools/xor_search.h"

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

// Bytes decoded at a time: memory stays at one piece whatever the input's size.
constexpr std::size_t kPiece = std::size_t{1} << 20;  // a multiple of the preview's 16 a line

// The input, a regular file read by positioned reads (standard input is first copied to an
// unnamed temporary file), decoded piece by piece wherever it is asked: for the save, which may
// ask twice, for standard output and for the preview.
class DecodedInput {
public:
    DecodedInput(int fd, std::uint64_t size, const DecodeSchedule& schedule)
        : m_fd(fd), m_size(size), m_schedule(schedule) {}
    std::uint64_t size() const { return m_size; }
    int error() const { return m_error; }
    bool failed() const { return m_failed; }
    bool shrank() const { return m_failed && m_error == 0; }
    // The decoded bytes [offset, offset + n); false when the input no longer holds them.
    bool fill(std::uint64_t offset, std::uint8_t* into, std::size_t n) {
        for (std::size_t done = 0; done < n;) {
            const ssize_t got =
                ::pread(m_fd, into + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                m_error = got < 0 ? errno : 0;  // 0: the file shrank while it was decoded
                m_failed = true;
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        apply_schedule(schedule_at(m_schedule, static_cast<std::size_t>(offset)), into, into, n);
        return true;
    }

private:
    int m_fd;
    std::uint64_t m_size;
    DecodeSchedule m_schedule;
    int m_error = 0;
    bool m_failed = false;
};

// The decoded bytes themselves to standard output (--output -).
bool print_bytes(DecodedInput& input, bool& read_ok) {
    Output out;
    std::vector<std::uint8_t> piece(kPiece);
    for (std::uint64_t at = 0; out.ok() && at < input.size(); at += kPiece) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, input.size() - at));
        if (!input.fill(at, piece.data(), n)) {
            read_ok = false;
            break;
        }
        out.text().append(reinterpret_cast<const char*>(piece.data()), n);
        out.flush();
    }
    return finish_output(kCommand, out);
}

// The preview piece by piece, so a large file's text is never held at once.
bool print_preview(DecodedInput& input, bool& read_ok) {
    Output out;
    out.append(std::string(kPreviewIndent));
    std::vector<std::uint8_t> piece(kPiece);
    for (std::uint64_t at = 0; out.ok() && at < input.size(); at += kPiece) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, input.size() - at));
        if (!input.fill(at, piece.data(), n)) {
            read_ok = false;
            break;
        }
        // A piece after the first begins a line of its own.
        if (at > 0) out.append("\n" + std::string(kPreviewIndent));
        append_preview(out.text(), {piece.data(), n}, 0, n, "\n");
        out.maybe_flush();
    }
    out.append("\n");
    return finish_output(kCommand, out);
}

// `shrank`: the file became shorter while it was read (no system error to tell).
int read_failed(const std::string& path, int error, ReadStatus status = ReadStatus::read_failed,
                bool shrank = false) {
    ReadResult failed;
    failed.status = status;
    failed.error = error;
    failed.shrank = shrank;
    return fail(kCommand, read_failure(path, decode_read_message(status), failed));
}

// Standard input decoded straight to standard output (--output -): nothing to save and no
// preview, so nothing is copied aside first, and a slow pipe's bytes come out as they arrive.
int print_stream_bytes(const std::string& path, const DecodeSchedule& schedule) {
    BlockReaderOptions options;
    options.max_keep = 0;
    BlockReader reader;
    if (reader.adopt(0, options) != ReadStatus::ok) return read_failed(path, reader.error());
    Output out;
    while (out.ok() && reader.next()) {
        std::string& text = out.text();
        const std::size_t at = text.size();
        text.append(reinterpret_cast<const char*>(reader.data()), reader.size());
        auto* bytes = reinterpret_cast<std::uint8_t*>(text.data() + at);
        apply_schedule(schedule_at(schedule, static_cast<std::size_t>(reader.offset())), bytes,
                       bytes, reader.size());
        out.flush();
    }
    if (out.ok() && reader.status() != ReadStatus::ok) return read_failed(path, reader.error());
    return finish_output(kCommand, out) ? kExitSuccess : kExitProblem;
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

    // The input is never held whole: a regular file is decoded piece by piece as the output is
    // written, and read again for the preview; standard input to be saved is first copied aside.
    InputSource input;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> spool(nullptr, &std::fclose);
    int fd = -1;
    std::uint64_t size = 0;
    if (from_stdin && is_standard_input(o.output)) return print_stream_bytes(o.file, schedule);
    if (from_stdin) {
        spool.reset(std::tmpfile());
        int error = errno;
        if (!spool || !spool_stream(0, spool.get(), error)) return read_failed(o.file, error);
        fd = ::fileno(spool.get());
        struct stat st {};
        if (::fstat(fd, &st) != 0) return read_failed(o.file, errno);
        size = static_cast<std::uint64_t>(st.st_size);
    } else {
        input = open_input(o.file, false);
        if (!input.ok()) return read_failed(o.file, input.error(), ReadStatus::open_failed);
        if (!input.is_regular()) return read_failed(o.file, 0, ReadStatus::open_failed);
        fd = input.fd();
        size = input.size();
    }
    DecodedInput decoded(fd, size, schedule);
    bool read_ok = true;
    if (is_standard_input(o.output)) {
        const bool written = print_bytes(decoded, read_ok);
        if (!read_ok)
            return read_failed(o.file, decoded.error(), ReadStatus::read_failed, decoded.shrank());
        return written ? kExitSuccess : kExitProblem;
    }
    const std::string output = o.output.empty() ? decoded_file_path(o.file) : o.output;
    SaveContent content;
    content.size = size;
    content.read = [&decoded](std::uint64_t offset, std::uint8_t* into, std::size_t n) {
        return decoded.fill(offset, into, n);
    };
    const SaveResult written =
        write_decoded_content_to(output, from_stdin ? std::string() : o.file, content, o.force);
    if (written.status != WriteStatus::ok) {
        // An input cut short while it was decoded: the old output stays, as after any failure.
        if (decoded.failed())
            return read_failed(o.file, decoded.error(), ReadStatus::read_failed, decoded.shrank());
        return fail(kCommand, decode_write_message(written) + " " + escape_text(output) +
                                  (written.status == WriteStatus::read_only
                                       ? " (it has no write permission; --force overwrites it)"
                                       : ""));
    }
    if (o.quiet) return kExitSuccess;
    const bool printed = print_preview(decoded, read_ok);
    if (!read_ok)
        return read_failed(o.file, decoded.error(), ReadStatus::read_failed, decoded.shrank());
    return printed ? kExitSuccess : kExitProblem;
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
