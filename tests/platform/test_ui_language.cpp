// The language rule both programs follow, and the Qt-free English texts korvane-cli prints.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/translation.h"
#include "platform/ui_language.h"

namespace korvane {
namespace {

using Env = std::map<std::string, std::string>;

UiLanguage chosen(const Env& env) {
    return language_from_environment([&env](const char* name) -> const char* {
        const auto at = env.find(name);
        return at == env.end() ? nullptr : at->second.c_str();
    });
}

TEST(UiLanguage, FirstSetVariableDecidesAsGettextDoes) {
    constexpr UiLanguage en = UiLanguage::english, zh = UiLanguage::chinese;
    const struct {
        Env env;
        UiLanguage expected;
    } cases[] = {
        {{}, zh},
        {{{"LANG", "en_US.UTF-8"}}, en},
        {{{"LANG", "en"}}, en},
        {{{"LANG", "en@quot"}}, en},
        {{{"LANG", "zh_CN.UTF-8"}}, zh},
        {{{"LANG", "C"}}, zh},
        {{{"LANG", "C.UTF-8"}}, zh},
        {{{"LANG", "POSIX"}}, zh},
        {{{"LANG", "de_DE.UTF-8"}}, zh},  // no texts of its own: the program's
        {{{"LANG", "eng"}}, zh},          // not "en"
        {{{"LANG", ""}}, zh},             // empty counts as unset
        {{{"LC_MESSAGES", "en_GB"}, {"LANG", "zh_CN"}}, en},
        {{{"LC_MESSAGES", "C"}, {"LANG", "en_US"}}, zh},
        {{{"LC_MESSAGES", ""}, {"LANG", "en_US"}}, en},
        {{{"LC_ALL", "C"}, {"LC_MESSAGES", "en_US"}}, zh},
        {{{"LANGUAGE", "en"}, {"LC_ALL", "zh_CN"}}, en},
        {{{"LANGUAGE", "zh_CN:en"}, {"LANG", "en_US"}}, zh},
        {{{"LANGUAGE", "fr:de:en_GB"}, {"LANG", "zh_CN"}}, en},  // first entry we have texts for
        {{{"LANGUAGE", "fr:de"}, {"LANG", "en_US"}}, zh},        // none: untranslated, as gettext
        {{{"LANGUAGE", ""}, {"LANG", "en_US"}}, en},
        // Under C or POSIX gettext leaves LANGUAGE aside.
        {{{"LANGUAGE", "en"}, {"LANG", "C"}}, zh},
        {{{"LANGUAGE", "en_US:en"}, {"LC_ALL", "POSIX"}, {"LANG", "en_US"}}, zh},
        {{{"LANGUAGE", "en"}, {"LC_MESSAGES", "C.UTF-8"}}, zh},
        {{{"LANGUAGE", "en"}}, zh},  // no locale set: C
    };
    for (const auto& c : cases) {
        std::string said;
        for (const auto& [k, v] : c.env) said += k + "=" + v + " ";
        EXPECT_EQ(chosen(c.env), c.expected) << said;
    }
}

TEST(UiLanguage, LangOptionOverridesAndRefusesOtherValues) {
    EXPECT_EQ(parse_language_option("en"), UiLanguage::english);
    EXPECT_EQ(parse_language_option("zh"), UiLanguage::chinese);
    EXPECT_EQ(parse_language_option("EN"), std::nullopt);
    EXPECT_EQ(parse_language_option(""), std::nullopt);

    const char* separate[] = {"prog", "--lang", "en", "file"};
    EXPECT_EQ(language_from_arguments(4, separate), UiLanguage::english);
    const char* joined[] = {"prog", "pe", "--lang=zh"};
    EXPECT_EQ(language_from_arguments(3, joined), UiLanguage::chinese);
    const char* bad[] = {"prog", "--lang", "fr"};
    EXPECT_EQ(language_from_arguments(3, bad), std::nullopt);
    const char* missing[] = {"prog", "--lang"};
    EXPECT_EQ(language_from_arguments(2, missing), std::nullopt);
    const char* after_dashes[] = {"prog", "--", "--lang", "fr"};  // a file named --lang
    EXPECT_EQ(language_from_arguments(4, after_dashes), language_from_environment());
}

// The table is the one made from the .ts at build time; ui_text follows the language set.
TEST(Translation, EnglishTextsFromTheLinguistFile) {
    EXPECT_STREQ(english_text("可疑文件"), "Suspicious");
    EXPECT_STREQ(english_text("第%1节"), "Section %1");
    EXPECT_EQ(english_text("no such text"), nullptr);
    EXPECT_STREQ(source_of_english("Imports"), "导入表");

    set_ui_language(UiLanguage::chinese);
    EXPECT_STREQ(ui_text("正常"), "正常");
    set_ui_language(UiLanguage::english);
    EXPECT_STREQ(ui_text("正常"), "Normal");
    EXPECT_STREQ(ui_text("kernel32.dll"), "kernel32.dll");  // no table's text: as it is
    set_ui_language(UiLanguage::chinese);
}

TEST(Translation, MessagesPutTogetherFromTexts) {
    set_ui_language(UiLanguage::english);
    const struct {
        const char* message;
        const char* expected;
    } cases[] = {
        {"打开文件出错!", "Error opening the file!"},
        {"打开文件出错! /tmp/x.bin", "Error opening the file! /tmp/x.bin"},
        {"导入模块总数:3", "Imported modules:3"},
        {"写入文件出错!\n原文件内容的副本保存在: /tmp/a~",
         "Error writing the file!\nA copy of the "
         "file's former content was kept at: /tmp/a~"},
        {"/tmp/x.exe: 请选择PE文件!: no \"MZ\" header",
         "/tmp/x.exe: Please choose a PE file!: no \"MZ\" header"},
        {"数据目录0 导出表", "Data directory 0 Exports"},
        {"0x7000 大小 0x38a", "0x7000 size 0x38a"},
        {"可执行文件(EXE) | 动态链接库(DLL) | 32BIT_MACHINE",
         "Executable (EXE) | Dynamic-link library (DLL) | 32BIT_MACHINE"},
        {"/tmp/正常", "/tmp/正常"},  // a text inside a path is no text
        {"正常化", "正常化"},        // nor the start of a longer word
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ui_message(c.message), c.expected) << c.message;
    set_ui_language(UiLanguage::chinese);
    EXPECT_EQ(ui_message("打开文件出错! /tmp/x.bin"), "打开文件出错! /tmp/x.bin");
}

}  // namespace
}  // namespace korvane
