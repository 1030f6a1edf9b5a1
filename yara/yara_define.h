// External variables given as NAME=VALUE (the command line's --define): the value's type is read
// from its text the way the yara command line reads it, so a rule file behaves alike in both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

struct YaraExternal {
    enum class Type { boolean, integer, floating, string };
    std::string name;
    Type type = Type::string;
    bool boolean = false;
    std::int64_t integer = 0;
    double floating = 0;
    std::string text;  // the value as given, for every type
};

// "true"/"false" are booleans, decimal digits with an optional minus an integer (in 64 bits),
// digits with one inner dot a float, anything else a string taken as it stands (quotes
// included). The name must be an identifier. False with `error` set otherwise.
bool parse_yara_define(std::string_view text, YaraExternal& out, std::string& error);

}  // namespace korvane
