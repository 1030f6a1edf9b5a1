// One libyara scanner over a shared rule set: it is made once per thread and reused for every
// buffer that thread scans, which spares libyara's per-scan set-up of its matching tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "yara/yara_rules.h"

struct YR_SCAN_CONTEXT;  // libyara's YR_SCANNER

namespace korvane {

struct YaraMeta {
    enum class Type { integer, string, boolean };
    std::string id;
    Type type = Type::string;
    std::int64_t integer = 0;
    std::string text;
};

// One match of one string. `data` holds the matched bytes as libyara keeps them (at most its
// match-data limit, 512 bytes by default); `length` is the whole match's.
struct YaraStringHit {
    std::string id;  // "$a"
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    bool hex_string = false;  // a { ... } string: the yara command line prints its data as hex
    std::vector<std::uint8_t> data;
};

struct YaraRuleMatch {
    std::string rule;
    std::string ns;
    std::vector<std::string> tags;
    std::vector<YaraMeta> meta;
    std::vector<YaraStringHit> strings;  // only when the scan collects strings
};

enum class YaraScanStatus {
    ok,
    timeout,           // the time limit passed: the rules that matched before are kept
    too_many_matches,  // a string matched more often than libyara keeps: its hits are cut
    stopped,           // the scan was asked to stop
    failed,            // libyara could not scan (no memory, a module's error)
};

struct YaraScanOutcome {
    YaraScanStatus status = YaraScanStatus::ok;
    int error = 0;  // libyara's code when failed
    std::vector<YaraRuleMatch> matches;
};

struct YaraScanSettings {
    bool collect_strings = false;
    int timeout_seconds = 0;  // 0: none
    bool fast = false;        // libyara's fast mode: one hit per string is enough
};

class YaraScanner {
public:
    // Null scanner (ok() false) when libyara has no memory for it.
    YaraScanner(std::shared_ptr<const YaraRules> rules, const YaraScanSettings& settings);
    ~YaraScanner();
    YaraScanner(const YaraScanner&) = delete;
    YaraScanner& operator=(const YaraScanner&) = delete;
    bool ok() const { return m_scanner != nullptr; }

    // Scans one buffer. `stop`, when given, is looked at from libyara's callback: a stop ends
    // the scan at the next rule reported.
    YaraScanOutcome scan(const std::uint8_t* data, std::size_t size,
                         const std::atomic<bool>* stop = nullptr);

private:
    std::shared_ptr<const YaraRules> m_rules;
    YaraScanSettings m_settings;
    YR_SCAN_CONTEXT* m_scanner = nullptr;
};

}  // namespace korvane
