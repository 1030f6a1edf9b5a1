/*
 * Builds a rule set from rule sources or from one precompiled file. build first expands the given
 * paths into a file list, then either loads the compiled file or feeds all the sources to one
 * libyara compiler; externals are defined in both cases. Each failure returns null with a message
 * added, and compiler_callback collects what libyara itself reports. The finished set keeps
 * libyara initialised for as long as it lives.
 */
#include "yara/yara_rules.h"

#include <yara.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <type_traits>

#include "platform/open_folder.h"
#include "platform/text_escape.h"
#include "yara/yara_library.h"

namespace korvane {
namespace {

constexpr char kNamespace[] = "default";  // the yara command line's namespace for plain files

// Only the name is folded to lower case, so `suffix` must be given in lower case: "A.YAR" matches
// ".yar".
bool ends_with_ignoring_case(const std::string& name, std::string_view suffix) {
    if (name.size() <= suffix.size()) return false;  // ".yar" alone is no rule file
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = name[name.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

// Reaches compiler_callback through libyara's user pointer. It does not own the messages, so both
// it and the vector must outlive the compiling.
struct CompileContext {
    std::vector<YaraCompileMessage>* messages;
    int errors = 0;
};

void compiler_callback(int level, const char* file, int line, const YR_RULE* rule,
                       const char* message, void* user) {
    auto* context = static_cast<CompileContext*>(user);
    YaraCompileMessage m;
    // Every level other than warning counts as an error, and one error is enough for build to give
    // up.
    m.warning = level == YARA_ERROR_LEVEL_WARNING;
    if (!m.warning) ++context->errors;
    m.file = file ? file : "";
    m.line = line;
    if (rule && rule->identifier) m.rule = rule->identifier;
    m.message = message ? message : "";
    context->messages->push_back(std::move(m));
}

// Leaves the line at 0, which describe takes as no line: "libyara: error: not enough memory".
YaraCompileMessage plain_error(const std::string& file, std::string message) {
    YaraCompileMessage m;
    m.file = file;
    m.message = std::move(message);
    return m;
}

std::string library_error(int code) {
    switch (code) {
    case ERROR_INSUFFICIENT_MEMORY: return "not enough memory";
    case ERROR_COULD_NOT_OPEN_FILE: return "the file cannot be opened";
    case ERROR_INVALID_FILE: return "not a compiled rules file";
    case ERROR_CORRUPT_FILE: return "the compiled rules file is damaged";
    case ERROR_UNSUPPORTED_FILE_VERSION:
        return "the compiled rules were made by another version of yarac";
    case ERROR_INVALID_ARGUMENT: return "not declared in the compiled rules, or of another type";
    case ERROR_INVALID_EXTERNAL_VARIABLE_TYPE:
        return "the compiled rules declare it with another type";
    default: return "libyara error " + std::to_string(code);
    }
}

// Gives one external to the compiler or to loaded rules; libyara's code.
template <class Target>
int define(Target* target, const YaraExternal& e) {
    const char* name = e.name.c_str();
    // The two function families take different pointer types, so the branch for the other target
    // must be discarded at compile time; a plain if would not compile.
    if constexpr (std::is_same_v<Target, YR_COMPILER>) {
        switch (e.type) {
        case YaraExternal::Type::boolean:
            return yr_compiler_define_boolean_variable(target, name, e.boolean);
        case YaraExternal::Type::integer:
            return yr_compiler_define_integer_variable(target, name, e.integer);
        case YaraExternal::Type::floating:
            return yr_compiler_define_float_variable(target, name, e.floating);
        case YaraExternal::Type::string:
            return yr_compiler_define_string_variable(target, name, e.text.c_str());
        }
    } else {
        switch (e.type) {
        case YaraExternal::Type::boolean:
            return yr_rules_define_boolean_variable(target, name, e.boolean);
        case YaraExternal::Type::integer:
            return yr_rules_define_integer_variable(target, name, e.integer);
        case YaraExternal::Type::floating:
            return yr_rules_define_float_variable(target, name, e.floating);
        case YaraExternal::Type::string:
            return yr_rules_define_string_variable(target, name, e.text.c_str());
        }
    }
    // Reached only with a type outside the four enumerators.
    return ERROR_INVALID_ARGUMENT;
}

struct CompilerDeleter {
    void operator()(YR_COMPILER* c) const { yr_compiler_destroy(c); }
};

}  // namespace

std::string describe(const YaraCompileMessage& m) {
    std::string s = escape_text(m.file);
    if (m.line > 0) s += "(" + std::to_string(m.line) + ")";
    s += m.warning ? ": warning: " : ": error: ";
    if (!m.rule.empty()) s += "rule \"" + m.rule + "\": ";
    s += escape_text(m.message);
    return s;
}

bool rule_files_of(const std::string& path, std::vector<std::string>& files) {
    // Opening the path as a folder doubles as the test whether it is one.
    const auto folder = OpenFolder::open(path);
    if (!folder) {
        files.push_back(path);  // a file, or nothing: the compile says which
        return true;
    }
    std::vector<FolderEntry> entries;
    if (!folder->list(entries)) return false;
    std::vector<std::string> found;
    for (const FolderEntry& e : entries) {
        // Links to files are accepted here, while the scan's folder walk skips them.
        if (e.kind != EntryKind::file && e.kind != EntryKind::file_link) continue;
        if (!ends_with_ignoring_case(e.name, ".yar") && !ends_with_ignoring_case(e.name, ".yara"))
            continue;
        std::string full = path;
        if (full.empty() || full.back() != kPathSeparator) full += kPathSeparator;
        found.push_back(full + e.name);
    }
    // Listing order is not fixed, so sorting makes the compile order repeatable. Names compare by
    // bytes, "B.yar" before "a.yar", and files of earlier paths keep their place in front.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

bool is_compiled_rules_file(const std::string& path) {
    // Only a regular file is looked into: the first bytes of a pipe (--rules <(...)) would be
    // gone for the compiler that reads it next.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[4] = {};
    // A file shorter than four bytes fails the count and is treated as source.
    const bool yes = std::fread(head, 1, 4, f) == 4 && std::memcmp(head, "YARA", 4) == 0;
    std::fclose(f);
    return yes;
}

YaraRules::YaraRules() = default;

YaraRules::~YaraRules() {
    // The pointer is null when build gave up before it had rules.
    if (m_rules) yr_rules_destroy(m_rules);
}

int YaraRules::rule_count() const {
    return m_rules ? static_cast<int>(m_rules->num_rules) : 0;
}

// Messages are appended, and a successful build may add warnings too, so the result and not an
// empty list tells success.
std::shared_ptr<const YaraRules> YaraRules::build(const std::vector<std::string>& paths,
                                                  const std::vector<YaraExternal>& externals,
                                                  std::vector<YaraCompileMessage>& messages) {
    // The library stays initialised while any rule set lives: the set holds a reference.
    auto library = std::make_shared<YaraLibrary>();
    if (!library->ok()) {
        messages.push_back(plain_error("libyara", "cannot be initialised"));
        return nullptr;
    }
    std::vector<std::string> files;
    for (const std::string& p : paths) {
        if (!rule_files_of(p, files)) {
            messages.push_back(plain_error(p, "the folder cannot be listed"));
            return nullptr;
        }
    }
    // Reached with no paths at all, or with folders that hold no matching file; a path that does
    // not exist is still in the list and fails later.
    if (files.empty()) {
        messages.push_back(plain_error(paths.empty() ? "" : paths.front(), "no rule files"));
        return nullptr;
    }

    // The deleter's copy of `library` goes away only after the delete, so yr_rules_destroy runs
    // before the matching yr_finalize. make_shared is no choice here: the constructor is private
    // and the deleter is needed.
    std::shared_ptr<YaraRules> rules(new YaraRules(), [library](YaraRules* r) { delete r; });
    const auto compiled = std::find_if(files.begin(), files.end(), is_compiled_rules_file);
    if (compiled != files.end()) {
        // One compiled file anywhere in the list is enough: a folder's source file next to it
        // makes the build fail.
        if (files.size() > 1) {
            messages.push_back(
                plain_error(*compiled, "compiled rules cannot be combined with other rule files"));
            return nullptr;
        }
        const int code = yr_rules_load(compiled->c_str(), &rules->m_rules);
        if (code != ERROR_SUCCESS) {
            // Keeps the destructor from destroying whatever a failed load left in the pointer.
            rules->m_rules = nullptr;
            messages.push_back(plain_error(*compiled, library_error(code)));
            return nullptr;
        }
        // Here the variables come after loading, since they are set in the finished rules, and
        // before the set is shared as const.
        for (const YaraExternal& e : externals) {
            const int d = define(rules->m_rules, e);
            if (d != ERROR_SUCCESS) {
                messages.push_back(plain_error(
                    *compiled, "external variable " + e.name + ": " + library_error(d)));
                return nullptr;
            }
        }
        return rules;
    }

    YR_COMPILER* raw = nullptr;
    if (yr_compiler_create(&raw) != ERROR_SUCCESS) {
        messages.push_back(plain_error("libyara", "not enough memory"));
        return nullptr;
    }
    // Declared after `library` and `rules`, so on every return the compiler is destroyed first,
    // while libyara is still initialised.
    std::unique_ptr<YR_COMPILER, CompilerDeleter> compiler(raw);
    CompileContext context{&messages};
    // Set before the first file is added, so that no message is lost.
    yr_compiler_set_callback(compiler.get(), compiler_callback, &context);
    // The variables must be known before any source is compiled: a rule that uses an undeclared
    // name is an error.
    for (const YaraExternal& e : externals) {
        const int d = define(compiler.get(), e);
        if (d != ERROR_SUCCESS) {
            messages.push_back(
                plain_error("--define", "external variable " + e.name + ": " + library_error(d)));
            return nullptr;
        }
    }
    for (const std::string& file : files) {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) {
            messages.push_back(plain_error(file, std::strerror(errno)));
            return nullptr;
        }
        // The outcome is read from context.errors, which compiler_callback raises during this
        // call; warnings alone let the loop go on. The file name is passed for the messages.
        yr_compiler_add_file(compiler.get(), f, kNamespace, file.c_str());
        std::fclose(f);
        // libyara takes no more files once one has failed.
        if (context.errors > 0) return nullptr;
    }
    // Asked for only once all files compiled without error. The rules outlive the compiler, which
    // is destroyed on return.
    if (yr_compiler_get_rules(compiler.get(), &rules->m_rules) != ERROR_SUCCESS) {
        rules->m_rules = nullptr;
        messages.push_back(plain_error("libyara", "not enough memory"));
        return nullptr;
    }
    return rules;
}

}  // namespace korvane
