// --define NAME=VALUE on arbitrary bytes: a value is accepted with exactly the name before the
// first '=' and the text after it, and its type agrees with that text (a boolean is "true" or
// "false", an integer reads back to the same number, a float has its one dot).
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/require.h"
#include "yara/yara_define.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    korvane::YaraExternal e;
    std::string error;
    const bool ok = korvane::parse_yara_define(text, e, error);
    const std::size_t eq = text.find('=');
    if (!ok) {
        require(!error.empty(), "a refusal says why");
        return 0;
    }
    require(eq != std::string::npos && eq > 0, "an accepted text has a name and '='");
    require(e.name == text.substr(0, eq), "the name is the text before the first '='");
    require(e.text == text.substr(eq + 1), "the value is the text after it");
    for (char c : e.name)
        require(
            c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'),
            "the name is an identifier");
    using Type = korvane::YaraExternal::Type;
    switch (e.type) {
    case Type::boolean:
        require(e.text == "true" || e.text == "false", "a boolean is true or false");
        require(e.boolean == (e.text == "true"), "the boolean's value");
        break;
    case Type::integer: {
        std::int64_t again = 0;
        const auto r = std::from_chars(e.text.data(), e.text.data() + e.text.size(), again);
        require(r.ptr == e.text.data() + e.text.size() && again == e.integer,
                "an integer reads back to its value");
        break;
    }
    case Type::floating:
        require(e.text.find('.') != std::string::npos, "a float has its dot");
        break;
    case Type::string: break;
    }
    return 0;
}
