// korvane-cli find (FILE | -) (--hex PATTERN | --text TEXT) [--ignore-case] [--limit N]
//
// The hex view's find for terminals: the offset of every match, overlapping
// ones included, one per line in 8 hex digits. The input is read block by
// block with positioned reads (never mapped: a file truncated meanwhile ends
// the search instead of raising SIGBUS), so memory stays at one block, and it
// is searched with the view's own search code. Exit 0 with a match, 1 without
// (like grep), 2 for usage errors (a malformed pattern among them).
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/arg_text.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/input.h"
#include "cli/output.h"
#include "hexview/byte_search.h"
#include "hexview/hex_find_texts.h"
#include "hexview/stream_search.h"
#include "platform/block_reader.h"
#include "platform/file_io.h"
#include "platform/hex_digits.h"
#include "platform/text_escape.h"

namespace korvane {

namespace {

struct FindOptions {
    std::string file;
    std::string hex;
    std::string text;
    bool ignore_case = false;
    std::string limit;
    bool has_limit = false;
    bool from_text = false;
};

constexpr char kCommand[] = "find";

// "%08X", wider for offsets past 4 GiB.
void append_offset(std::string& out, uint64_t v) {
    char s[16];
    int n = 0;
    do {
        s[n++] = kHexDigits[v & 0xF];
        v >>= 4;
    } while (v != 0 || n < 8);
    while (n > 0) out += s[--n];
    out += '\n';
}

int run_find(const FindOptions& o) {
    uint64_t limit = UINT64_MAX;
    std::string error;
    if (o.has_limit && !parse_limit(o.limit, limit, error)) return usage_error(kCommand, error);
    if (o.ignore_case && !o.from_text)
        return usage_error(kCommand, "--ignore-case applies to --text only");
    SearchPattern pattern;
    if (o.from_text) {
        if (o.text.empty()) return usage_error(kCommand, pattern_error_text(PatternError::empty));
        pattern = text_pattern(o.text, !o.ignore_case);
    } else {
        if (!parse_hex_pattern_arg(o.hex, pattern, error)) return usage_error(kCommand, error);
    }

    InputSource input = open_input(o.file, false);
    BlockReader reader;
    if (!input.ok() || reader.adopt(input.fd(), search_reader_options(pattern)) != ReadStatus::ok) {
        ReadResult failed;
        failed.error = input.ok() ? reader.error() : input.error();
        return fail(kCommand, read_failure(o.file, "打开文件出错!", failed));
    }

    Output out;
    uint64_t found = 0;
    bool read_ok = true;
    if (limit > 0) {
        read_ok = for_each_match_in_stream(
            reader, pattern,
            [&](std::uint64_t at) {
                append_offset(out.text(), at);
                out.maybe_flush();
                return ++found < limit && out.ok();
            },
            [&] {
                // A slow pipe's matches appear as its bytes arrive, not when it ends.
                if (reader.is_stream() && !out.text().empty()) out.flush();
            });
    }
    if (!read_ok) {
        out.flush();
        ReadResult failed;
        failed.status = ReadStatus::read_failed;
        failed.error = reader.error();
        failed.shrank = reader.shrank();
        return fail(kCommand, read_failure(o.file, "打开文件出错!", failed));
    }
    if (!finish_output(kCommand, out)) return kExitProblem;
    return found > 0 ? kExitSuccess : kExitNothingFound;
}

}  // namespace

void add_find_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<FindOptions>();
    CLI::App* cmd = app.add_subcommand(
        "find",
        "Print the offset of every match of a byte pattern or text in a file (exit 1: no match)");
    cmd->add_option("FILE", options->file, "file to search (- for standard input)")->required();
    CLI::Option* hex =
        cmd->add_option("--hex", options->hex,
                        "hex byte pairs, blanks optional, ?? for any byte (\"4D 5A ?? 00\")");
    CLI::Option* text =
        cmd->add_option("--text", options->text, "text, matched as its UTF-8 bytes");
    hex->excludes(text);
    cmd->add_flag("--ignore-case", options->ignore_case,
                  "with --text: ASCII letters match either case");
    CLI::Option* limit = cmd->add_option(
        "--limit", options->limit, "stop after N matches (decimal or 0x hex; 0: none, exit 1)");
    cmd->callback([options, hex, text, limit, &exit_code] {
        if (hex->count() == 0 && text->count() == 0)
            throw CLI::RequiredError("--hex PATTERN or --text TEXT");
        options->from_text = text->count() > 0;
        options->has_limit = limit->count() > 0;
        exit_code = run_find(*options);
    });
}

}  // namespace korvane
