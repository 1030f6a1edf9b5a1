// One compiled YARA rule set, built by libyara from rule files or loaded from a yarac file, and
// shared read-only by every scanner of a scan.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "yara/yara_define.h"

struct YR_RULES;

namespace korvane {

// A compile error or warning as libyara says it, with the file and line it names (line 0 when
// the message has no line, e.g. a file that cannot be read).
struct YaraCompileMessage {
    bool warning = false;
    std::string file;
    int line = 0;
    std::string rule;  // the rule being compiled, empty when none
    std::string message;
};

// "FILE(LINE): error: rule "R": MESSAGE", the form compilers use, with the file escaped.
std::string describe(const YaraCompileMessage& m);

class YaraRules {
public:
    ~YaraRules();
    YaraRules(const YaraRules&) = delete;
    YaraRules& operator=(const YaraRules&) = delete;

    // Compiles the rule files (a folder stands for its *.yar and *.yara files, sorted by name,
    // not recursed) in the namespace "default", as the yara command line does. A file that
    // begins with the yarac signature is loaded as compiled rules instead; it must then be the
    // only file. Null on any error (all of them in `messages`, warnings too).
    static std::shared_ptr<const YaraRules> build(const std::vector<std::string>& paths,
                                                  const std::vector<YaraExternal>& externals,
                                                  std::vector<YaraCompileMessage>& messages);

    YR_RULES* get() const { return m_rules; }
    int rule_count() const;

private:
    YaraRules();
    YR_RULES* m_rules = nullptr;
};

// The rule files a path stands for: itself when it is not a folder, else its *.yar and *.yara
// entries (regular files and links to them), sorted. False when the folder cannot be listed.
bool rule_files_of(const std::string& path, std::vector<std::string>& files);

// Whether the file begins with the signature of yarac's output.
bool is_compiled_rules_file(const std::string& path);

}  // namespace korvane
