// korvane-cli yara --rules FILE [--rules FILE...] PATH... [--threads N] [--strings]
//                  [--timeout S] [--format text|json|tsv] [--define NAME=VALUE...]
//
// Runs YARA rules (compiled by libyara, or yarac's output) over files and folder trees. The text
// form is the yara command line's, "RULE PATH" and with --strings "0xOFFSET:$id: DATA", so
// scripts written for yara keep working; paths are escaped as in every other command. Exit 0
// when a rule matched, 1 when none did, 2 on errors (a compile error, an unreadable or skipped
// file, a time limit passed), like xorsearch.
#include <CLI/CLI.hpp>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/output.h"
#include "cli/row_format.h"
#include "platform/text_escape.h"
#include "yara/yara_define.h"
#include "yara/yara_output.h"
#include "yara/yara_rules.h"
#include "yara/yara_scan.h"

namespace korvane {
namespace {

struct YaraCliOptions {
    std::vector<std::string> rules;
    std::vector<std::string> paths;
    std::vector<std::string> defines;
    int threads = 0;  // 0: the usable cores
    bool strings = false;
    int timeout = 0;
    std::string format = "text";
};

class PrintingSink : public YaraScanSink {
public:
    PrintingSink(const YaraCliOptions& o) : m_options(o) {}
    void file_matched(YaraFileResult&& r) override {
        for (const YaraRuleMatch& m : r.matches) {
            if (m_options.format == "json") {
                m_out.append(m_rows++ ? ",\n  " : "[\n  ");
                m_out.append(json_row(yara_json_row(r.path, m)));
            } else if (m_options.format == "tsv") {
                m_out.append(yara_tsv_lines(r.path, m, m_options.strings));
            } else {
                m_out.append(yara_text_lines(r.path, m, m_options.strings));
            }
        }
        m_out.maybe_flush();
    }
    void report_problem(YaraProblem p, const std::string& path) override {
        // The results so far go out first, so that stdout and stderr read in order on a terminal.
        m_out.flush();
        std::fprintf(stderr, "%s: %s\n", escape_text(path).c_str(), yara_problem_text(p));
    }
    bool finish() {
        if (m_options.format == "json") m_out.append(m_rows ? "\n]\n" : "[]\n");
        return finish_output("yara", m_out);
    }

private:
    const YaraCliOptions& m_options;
    Output m_out;
    std::size_t m_rows = 0;
};

int run_yara(const YaraCliOptions& o) {
    std::vector<YaraExternal> externals;
    for (const std::string& d : o.defines) {
        YaraExternal e;
        std::string error;
        if (!parse_yara_define(d, e, error)) {
            std::fprintf(stderr, "korvane-cli yara: --define %s: %s\n", escape_text(d).c_str(),
                         error.c_str());
            return 2;
        }
        externals.push_back(std::move(e));
    }
    std::vector<YaraCompileMessage> messages;
    const auto rules = YaraRules::build(o.rules, externals, messages);
    for (const YaraCompileMessage& m : messages) std::fprintf(stderr, "%s\n", describe(m).c_str());
    if (!rules) return 2;

    YaraScanOptions options;
    options.threads = o.threads > 0 ? o.threads : usable_cores();
    options.settings.collect_strings = o.strings || o.format == "json";
    options.settings.timeout_seconds = o.timeout;
    PrintingSink sink(o);
    const std::atomic<bool> stop{false};
    const YaraScanTotals totals = yara_scan_paths(rules, o.paths, options, sink, stop);
    if (!sink.finish()) return 2;
    if (totals.errors) return 2;
    return totals.matched ? 0 : 1;
}

}  // namespace

void add_yara_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<YaraCliOptions>();
    CLI::App* cmd = app.add_subcommand(
        "yara", "Run YARA rules over files and folder trees (exit 0: a match, 1: none, 2: errors)");
    cmd->add_option("--rules", options->rules,
                    "a rule file, yarac's compiled rules, or a folder of .yar files; repeatable")
        ->required()
        ->allow_extra_args(false)  // one value per --rules: the paths after it are to scan
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cmd->add_option("PATH", options->paths, "files and folders to scan (folders are walked)")
        ->required();
    cmd->add_option("--threads", options->threads, "scanning threads (default: the usable cores)")
        ->check(CLI::Range(1, 256));
    cmd->add_flag("--strings", options->strings, "print the matching strings with their offsets");
    cmd->add_option("--timeout", options->timeout,
                    "seconds a file may take; a file that takes longer is reported")
        ->check(CLI::Range(0, 86400));
    cmd->add_option("--format", options->format, "text (yara's own, default), json or tsv")
        ->check(CLI::IsMember({"text", "json", "tsv"}));
    cmd->add_option("--define", options->defines, "external variable NAME=VALUE; repeatable")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cmd->callback([options, &exit_code] { exit_code = run_yara(*options); });
}

}  // namespace korvane
