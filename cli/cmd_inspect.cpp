// korvane-cli inspect FILE --offset N [--format text|json]
//
// The hex view's data inspector for terminals: the bytes at one offset as integers, floats,
// times, a GUID and a character. Text rows are "KEY<TAB>VALUE" (an empty value where too few
// bytes remain); in json integers are numbers, floats numbers where finite, the rest strings,
// and a field without enough bytes is null.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/arg_text.h"
#include "cli/byte_stream.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "hexview/data_inspector.h"
#include "platform/text_escape.h"

namespace korvane {
namespace {

struct InspectOptions {
    std::string file;
    std::string offset;
    std::string format = "text";
};

nlohmann::json json_value(std::string_view key, const std::string& text) {
    const bool integer = (key[0] == 'u' || key[0] == 'i') && key != "unix32" && key != "unix64" &&
                         key != "utf8" && key != "utf16le";
    if (integer) {
        if (key[0] == 'u') return std::stoull(text);
        return std::stoll(text);
    }
    if (key[0] == 'f' && key != "filetime") {
        const double v = std::strtod(text.c_str(), nullptr);
        if (std::isfinite(v)) return nlohmann::json::parse(text);
        return text;
    }
    return text;
}

int run_inspect(const InspectOptions& o) {
    std::uint64_t offset = 0;
    if (!parse_number(o.offset, offset)) {
        std::fprintf(stderr,
                     "korvane-cli inspect: --offset takes a number (decimal or 0x hex): %s\n",
                     escape_text(o.offset).c_str());
        return 2;
    }
    std::string bytes;
    const ByteStreamResult read = read_range(o.file, offset, 16, bytes);
    if (!read.ok) {
        std::fprintf(stderr, "korvane-cli inspect: %s\n", read.message.c_str());
        return 1;
    }
    if (bytes.empty()) {
        std::fprintf(stderr, "korvane-cli inspect: offset 0x%llX is past the end of the file\n",
                     static_cast<unsigned long long>(offset));
        return 1;
    }
    const auto values =
        inspect_bytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    Output out;
    if (o.format == "json") {
        nlohmann::ordered_json doc;
        doc["offset"] = offset;
        for (const InspectorValue& v : values)
            doc[std::string(v.key)] = v.text ? json_value(v.key, *v.text) : nlohmann::json(nullptr);
        out.append(doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
    } else {
        for (const InspectorValue& v : values)
            out.append(std::string(v.key) + "\t" + (v.text ? escape_text(*v.text) : "") + "\n");
    }
    return finish_output("inspect", out) ? 0 : 1;
}

}  // namespace

void add_inspect_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<InspectOptions>();
    CLI::App* cmd = app.add_subcommand(
        "inspect",
        "Show the bytes at an offset as integers, floats, times, a GUID and a character");
    cmd->add_option("FILE", options->file, "the file, or - for standard input")->required();
    cmd->add_option("--offset", options->offset, "where to read (decimal or 0x hex)")->required();
    cmd->add_option("--format", options->format, "text (default) or json")
        ->check(CLI::IsMember({"text", "json"}));
    cmd->callback([options, &exit_code] { exit_code = run_inspect(*options); });
}

}  // namespace korvane
