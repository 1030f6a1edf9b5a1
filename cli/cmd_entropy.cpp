// korvane-cli entropy FILE [--block N] [--format text|json]
//
// The hex view's entropy strip for terminals: Shannon entropy in bits per byte of every block
// of N bytes (the last one over its own bytes). Text rows are "OFFSET VALUE" with six decimals;
// json is {"block": N, "values": [...]} with each value written exactly.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>

#include "cli/byte_stream.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "hexview/data_inspector.h"
#include "platform/entropy.h"

namespace korvane {
namespace {

struct EntropyOptions {
    std::string file;
    std::size_t block = 1024;
    std::string format = "text";
};

int run_entropy(const EntropyOptions& o) {
    Output out;
    const bool json = o.format == "json";
    if (json) out.append("{\"block\":" + std::to_string(o.block) + ",\"values\":[");
    std::uint64_t offset = 0;
    bool first = true;
    const BlockEntropy::Sink print = [&](double value) {
        std::string& t = out.text();
        if (json) {
            if (!first) t += ',';
            t += python_float_repr(value);
        } else {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%08llX %.6f\n", static_cast<unsigned long long>(offset),
                          value);
            t += buf;
        }
        first = false;
        offset += o.block;
        out.maybe_flush();
    };
    BlockEntropy entropy(o.block);
    const ByteStreamResult read = read_in_blocks(
        o.file,
        [&](std::span<const std::uint8_t> bytes) {
            entropy.feed(bytes, print);
            return out.ok();
        },
        std::size_t{1} << 20, [&out] { out.flush(); });
    entropy.finish(print);
    if (json) out.append("]}\n");
    if (!read.ok) {
        std::fprintf(stderr, "korvane-cli entropy: %s\n", read.message.c_str());
        finish_output("entropy", out);
        return 1;
    }
    return finish_output("entropy", out) ? 0 : 1;
}

}  // namespace

void add_entropy_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<EntropyOptions>();
    CLI::App* cmd = app.add_subcommand(
        "entropy", "Print the Shannon entropy (bits per byte) of every block of the file");
    cmd->add_option("FILE", options->file, "the file, or - for standard input")->required();
    cmd->add_option("--block", options->block, "block size in bytes (default 1024)")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 30));
    cmd->add_option("--format", options->format, "text (default) or json")
        ->check(CLI::IsMember({"text", "json"}));
    cmd->callback([options, &exit_code] { exit_code = run_entropy(*options); });
}

}  // namespace korvane
