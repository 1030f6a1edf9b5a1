// Rule files, trees and a recording sink for the YARA scan's tests.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/platform/temp_folder.h"
#include "yara/yara_rules.h"
#include "yara/yara_scan.h"

namespace korvane::yaratest {

// Compiles one rule text written to `folder`/rules.yar; null (with the messages) on errors.
inline std::shared_ptr<const YaraRules> compile(const TempFolder& folder, const std::string& text,
                                                std::vector<YaraCompileMessage>* messages = nullptr,
                                                const std::vector<YaraExternal>& externals = {}) {
    const std::string path = folder.file("rules.yar");
    TempFolder::write(path, text);
    std::vector<YaraCompileMessage> own;
    return YaraRules::build({path}, externals, messages ? *messages : own);
}

// Everything a scan said, ordered so that runs with any thread count compare equal.
class RecordingSink : public YaraScanSink {
public:
    void file_matched(YaraFileResult&& r) override { results.push_back(std::move(r)); }
    void report_problem(YaraProblem p, const std::string& path) override {
        problems.emplace_back(p, path);
    }
    void progress(std::uint64_t scanned, std::uint64_t) override { last_progress = scanned; }

    // (path, rule) of every match, sorted.
    std::vector<std::pair<std::string, std::string>> pairs() const {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& r : results)
            for (const auto& m : r.matches) out.emplace_back(r.path, m.rule);
        std::sort(out.begin(), out.end());
        return out;
    }
    // (path, rule, string, offset) of every hit, sorted.
    std::vector<std::tuple<std::string, std::string, std::string, std::uint64_t>> hits() const {
        std::vector<std::tuple<std::string, std::string, std::string, std::uint64_t>> out;
        for (const auto& r : results)
            for (const auto& m : r.matches)
                for (const auto& h : m.strings) out.emplace_back(r.path, m.rule, h.id, h.offset);
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::pair<YaraProblem, std::string>> sorted_problems() const {
        auto p = problems;
        std::sort(p.begin(), p.end());
        return p;
    }

    std::vector<YaraFileResult> results;
    std::vector<std::pair<YaraProblem, std::string>> problems;
    std::uint64_t last_progress = 0;
};

inline YaraScanTotals scan(const std::shared_ptr<const YaraRules>& rules,
                           const std::vector<std::string>& paths, RecordingSink& sink,
                           int threads = 1, bool strings = true, int timeout = 0) {
    YaraScanOptions o;
    o.threads = threads;
    o.settings.collect_strings = strings;
    o.settings.timeout_seconds = timeout;
    const std::atomic<bool> stop{false};
    return yara_scan_paths(rules, paths, o, sink, stop);
}

}  // namespace korvane::yaratest
