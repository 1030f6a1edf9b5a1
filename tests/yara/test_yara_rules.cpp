// Compiling rules through libyara: errors name the file, the line and libyara's message;
// folders of rule files, compiled (yarac) rules and external variables.
#include <gtest/gtest.h>
#include <yara.h>

#include "tests/yara/yara_test_support.h"
#include "yara/yara_define.h"
#include "yara/yara_library.h"

namespace {

using namespace korvane;
using namespace korvane::yaratest;

// Builds rule sets from source text, folders and saved compiled rules, and checks what comes back:
// a rule set or nothing, and the list of messages. The longest path compiles a source with
// declared externals, saves it through libyara, loads it again with values read by
// parse_yara_define and scans a file, which shows that the values reached the condition. The last
// test takes parse_yara_define alone, through a table of accepted and refused texts.
TEST(YaraRules, CompileErrorsNameFileLineAndMessage) {
    const struct {
        const char* text;
        int line;
        const char* message;  // a part of libyara's message
    } cases[] = {
        {"rule a { condition: true }\n\nrule b { strings: $x = \"x\" condition: $y }\n", 3,
         "undefined string \"$y\""},
        {"rule a {\n condition:\n  true and\n}\n", 4, "syntax error"},
        {"rule a { condition: true }\nrule a { condition: false }\n", 2, "duplicated identifier"},
        {"import \"nosuchmodule\"\nrule a { condition: true }\n", 1, "unknown module"},
        {"rule a { strings: $h = { 4D 5 } condition: $h }\n", 1, ""},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        std::vector<YaraCompileMessage> messages;
        EXPECT_FALSE(compile(folder, c.text, &messages)) << c.text;
        // The list can hold warnings too, so the first entry that is not one is compared.
        const auto error = std::find_if(messages.begin(), messages.end(),
                                        [](const YaraCompileMessage& m) { return !m.warning; });
        ASSERT_NE(error, messages.end()) << c.text;
        EXPECT_EQ(error->file, folder.file("rules.yar"));
        EXPECT_EQ(error->line, c.line) << c.text;
        // An empty expected part is found in every string, so the broken hex string is checked for
        // its line but not for its wording.
        EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
        const std::string said = describe(*error);
        // rfind from position 0 can only match at the start, which makes this a prefix test.
        EXPECT_EQ(
            said.rfind(folder.file("rules.yar") + "(" + std::to_string(c.line) + "): error: ", 0),
            0u)
            << said;
    }
}

TEST(YaraRules, MissingFilesAndEmptyFoldersAreErrorsNotEmptyRuleSets) {
    TempFolder folder;
    std::vector<YaraCompileMessage> messages;
    EXPECT_FALSE(YaraRules::build({folder.file("none.yar")}, {}, messages));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().file, folder.file("none.yar"));
    // Cleared so that the message of the first build cannot satisfy the check after the second.
    messages.clear();
    EXPECT_FALSE(YaraRules::build({folder.path().string()}, {}, messages));  // no .yar in it
    ASSERT_FALSE(messages.empty());
}

TEST(YaraRules, AFolderStandsForItsRuleFilesSorted) {
    TempFolder folder;
    // Written in the reverse of the expected order. The two files that must be left out hold text
    // that does not compile, so picking one up would also make the build below fail.
    TempFolder::write(folder.file("b.yar"), "rule second { condition: true }");
    TempFolder::write(folder.file("a.YARA"), "rule first { condition: true }");
    TempFolder::write(folder.file("notes.txt"), "not a rule file {");
    TempFolder::write(folder.file(".yar"), "not a rule file either {");
    std::vector<std::string> files;
    ASSERT_TRUE(rule_files_of(folder.path().string(), files));
    EXPECT_EQ(files, (std::vector<std::string>{folder.file("a.YARA"), folder.file("b.yar")}));
    std::vector<YaraCompileMessage> messages;
    const auto rules = YaraRules::build({folder.path().string()}, {}, messages);
    ASSERT_TRUE(rules);
    EXPECT_EQ(rules->rule_count(), 2);
}

TEST(YaraRules, CompiledRulesLoadAndTakeExternals) {
    TempFolder folder;
    // The condition can name limit and name only because both are declared to the compiler, and
    // this fixes their types. Under the values given here, 0 and an empty text, the condition is
    // false, so a later match must come from the defines.
    const auto source =
        compile(folder, "rule big { condition: limit > 3 and name == \"x\" }", nullptr,
                {{"limit", YaraExternal::Type::integer, false, 0, 0, "0"},
                 {"name", YaraExternal::Type::string, false, 0, 0, ""}});
    ASSERT_TRUE(source);
    const std::string saved = folder.file("rules.yarc");
    ASSERT_EQ(yr_rules_save(source->get(), saved.c_str()), ERROR_SUCCESS);
    EXPECT_TRUE(is_compiled_rules_file(saved));
    EXPECT_FALSE(is_compiled_rules_file(folder.file("rules.yar")));

    TempFolder::write(folder.file("x.bin"), "data");
    const struct {
        std::vector<std::string> defines;
        // Each false case breaks one half of the condition: 3 is the largest limit that still
        // fails "limit > 3", and y is the wrong name.
        bool matched;
    } cases[] = {
        {{"limit=4", "name=x"}, true},
        {{"limit=3", "name=x"}, false},
        {{"limit=4", "name=y"}, false},
    };
    for (const auto& c : cases) {
        std::vector<YaraExternal> externals;
        for (const std::string& d : c.defines) {
            YaraExternal e;
            std::string error;
            ASSERT_TRUE(parse_yara_define(d, e, error)) << d;
            externals.push_back(e);
        }
        std::vector<YaraCompileMessage> messages;
        // Loaded afresh for each case, so no value is carried over from the one before.
        const auto rules = YaraRules::build({saved}, externals, messages);
        ASSERT_TRUE(rules) << (messages.empty() ? "" : describe(messages.front()));
        RecordingSink sink;
        scan(rules, {folder.file("x.bin")}, sink);
        // The condition looks at the externals alone, so the content of x.bin plays no part. A
        // file without a match delivers no result.
        EXPECT_EQ(sink.results.size(), c.matched ? 1u : 0u) << c.defines[0] << c.defines[1];
    }

    // Compiled rules are one whole set: they cannot be joined with a source file, and an
    // external they do not declare is refused.
    std::vector<YaraCompileMessage> messages;
    EXPECT_FALSE(YaraRules::build({saved, folder.file("rules.yar")}, {}, messages));
    messages.clear();
    YaraExternal other;
    std::string error;
    ASSERT_TRUE(parse_yara_define("other=1", other, error));
    EXPECT_FALSE(YaraRules::build({saved}, {other}, messages));
    // A value of another type than the one declared says so, not a bare libyara code.
    messages.clear();
    // "many" is neither true, false nor a number, so it parses as a string, while limit was
    // declared an integer.
    ASSERT_TRUE(parse_yara_define("limit=many", other, error));
    EXPECT_FALSE(YaraRules::build({saved}, {other}, messages));
    ASSERT_EQ(messages.size(), 1u);
    // No line number follows the path here, unlike the "(3)" form of an error in source text.
    EXPECT_EQ(describe(messages[0]),
              saved +
                  ": error: external variable limit: the compiled rules declare it with "
                  "another type");
}

TEST(YaraDefine, ValueTypesAsTheYaraCommandLineReadsThem) {
    using Type = YaraExternal::Type;
    // A number needs digits on both sides of its point to be floating, so "1." and ".5" stay
    // strings. Twenty nines look like an integer but do not fit in 64 bits, and are refused
    // instead of falling back to a string. A name may begin with an underscore but not with a
    // digit.
    const struct {
        const char* text;
        bool ok;
        Type type;
        const char* name;
    } cases[] = {
        {"a=true", true, Type::boolean, "a"},
        {"a=false", true, Type::boolean, "a"},
        {"n=42", true, Type::integer, "n"},
        {"n=-7", true, Type::integer, "n"},
        {"f=2.5", true, Type::floating, "f"},
        {"f=-0.25", true, Type::floating, "f"},
        {"s=0x10", true, Type::string, "s"},  // yara reads no hex numbers here
        {"s=1.", true, Type::string, "s"},
        {"s=.5", true, Type::string, "s"},
        {"s=True", true, Type::string, "s"},
        {"s=", true, Type::string, "s"},
        {"s=a=b", true, Type::string, "s"},
        {"s=\"q\"", true, Type::string, "s"},  // quotes stay: they are the string's
        {"_x9=1", true, Type::integer, "_x9"},
        {"n=99999999999999999999", false, Type::integer, ""},
        {"noequals", false, Type::string, ""},
        {"=1", false, Type::string, ""},
        {"9a=1", false, Type::string, ""},
        {"a b=1", false, Type::string, ""},
    };
    for (const auto& c : cases) {
        YaraExternal e;
        std::string error;
        EXPECT_EQ(parse_yara_define(c.text, e, error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(error.empty()) << c.text;
            // A refused text has only its error checked; the type and name in its row are fillers.
            continue;
        }
        EXPECT_EQ(e.type, c.type) << c.text;
        EXPECT_EQ(e.name, c.name) << c.text;
    }
    YaraExternal e;
    std::string error;
    // The lowest 64-bit value. Its digits alone are one more than INT64_MAX, so reading them first
    // and negating afterwards would overflow.
    ASSERT_TRUE(parse_yara_define("n=-9223372036854775808", e, error));
    EXPECT_EQ(e.integer, INT64_MIN);
    ASSERT_TRUE(parse_yara_define("f=2.5", e, error));
    // 2.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(e.floating, 2.5);
    ASSERT_TRUE(parse_yara_define("s=a=b", e, error));
    // The text is split at the first equals sign; later ones belong to the value.
    EXPECT_EQ(e.text, "a=b");
}

}  // namespace
