// korvane-cli strings FILE [--min N] [--encoding ascii|utf16le|all] [--format text|json]
//
// The hex view's strings panel for terminals: printable runs as GNU `strings -a` (and `-e l`)
// finds them, with their offsets. Read in blocks and printed as found, so memory does not grow
// with the input (only with the longest run).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/byte_stream.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "hexview/string_runs.h"
#include "platform/text_escape.h"

namespace korvane {
namespace {

struct StringsOptions {
    std::string file;
    std::size_t min = 4;
    std::string encoding = "ascii";
    std::string format = "text";
};

void append_offset(std::string& out, std::uint64_t offset) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%08llX", static_cast<unsigned long long>(offset));
    out += buf;
}

class RunPrinter {
public:
    RunPrinter(Output& out, bool json) : m_out(out), m_json(json) {
        if (m_json) m_out.append("[");
    }
    void print(const StringRun& run) {
        std::string& t = m_out.text();
        if (m_json) {
            t += m_first ? "\n" : ",\n";
            t += nlohmann::json{{"offset", run.offset},
                                {"encoding", std::string(string_encoding_name(run.encoding))},
                                {"text", run.text}}
                     .dump();
        } else {
            append_offset(t, run.offset);
            t += ' ';
            t += string_encoding_name(run.encoding);
            t += ' ';
            t += escape_text(run.text);
            t += '\n';
        }
        m_first = false;
        m_out.maybe_flush();
    }
    void end() {
        if (m_json) m_out.append(m_first ? "]\n" : "\n]\n");
    }

private:
    Output& m_out;
    bool m_json;
    bool m_first = true;
};

int run_strings(const StringsOptions& o) {
    const bool ascii = o.encoding != "utf16le";
    const bool utf16 = o.encoding != "ascii";
    Output out;
    RunPrinter printer(out, o.format == "json");
    StringScanner a(StringEncoding::ascii, o.min);
    StringScanner w(StringEncoding::utf16le, o.min);
    // With both encodings the runs are printed in order of offset: a run waits until neither
    // scanner can still report one that starts before it.
    std::deque<StringRun> from_a, from_w;
    const StringRunSink keep_a = [&from_a](const StringRun& r) { from_a.push_back(r); };
    const StringRunSink keep_w = [&from_w](const StringRun& r) { from_w.push_back(r); };
    // Ties go to ASCII, so a UTF-16 run waits while an ASCII run could still start at its offset.
    auto drain = [&](bool final) {
        for (;;) {
            const std::uint64_t bound_a = !from_a.empty()
                                              ? from_a.front().offset
                                              : (ascii && !final ? a.pending_offset() : UINT64_MAX);
            const std::uint64_t bound_w = !from_w.empty()
                                              ? from_w.front().offset
                                              : (utf16 && !final ? w.pending_offset() : UINT64_MAX);
            if (!from_a.empty() && from_a.front().offset <= bound_w) {
                printer.print(from_a.front());
                from_a.pop_front();
            } else if (!from_w.empty() && from_w.front().offset < bound_a) {
                printer.print(from_w.front());
                from_w.pop_front();
            } else {
                return;
            }
        }
    };
    const ByteStreamResult read = read_in_blocks(
        o.file,
        [&](std::span<const std::uint8_t> block) {
            if (ascii) a.feed(block, keep_a);
            if (utf16) w.feed(block, keep_w);
            drain(false);
            return out.ok();
        },
        std::size_t{1} << 20, [&out] { out.flush(); });
    if (ascii) a.finish(keep_a);
    if (utf16) w.finish(keep_w);
    drain(true);
    printer.end();
    if (!read.ok) {
        std::fprintf(stderr, "korvane-cli strings: %s\n", read.message.c_str());
        finish_output("strings", out);
        return 1;
    }
    return finish_output("strings", out) ? 0 : 1;
}

}  // namespace

void add_strings_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<StringsOptions>();
    CLI::App* cmd = app.add_subcommand(
        "strings", "Print printable runs with their offsets, as GNU strings -a finds them");
    cmd->add_option("FILE", options->file, "the file, or - for standard input")->required();
    cmd->add_option("--min,-n", options->min, "shortest run shown, in characters (default 4)")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 20));
    cmd->add_option("--encoding,-e", options->encoding,
                    "ascii (default), utf16le (as strings -e l) or all")
        ->check(CLI::IsMember({"ascii", "utf16le", "all"}));
    cmd->add_option("--format", options->format, "text (default) or json")
        ->check(CLI::IsMember({"text", "json"}));
    cmd->callback([options, &exit_code] { exit_code = run_strings(*options); });
}

}  // namespace korvane
