// korvane-cli pdfjs FILE... [--format text|json]: every JavaScript of each PDF file, with the
// object that holds it and what references it.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/input.h"
#include "cli/output.h"
#include "pdfscan/pdf_script_listing.h"
#include "pdfscan/pdf_texts.h"
#include "platform/text_escape.h"
#include "platform/translation.h"

namespace korvane {
namespace {

// Lists the scripts found in each given PDF and turns the outcome into an exit code. The
// registered callback runs the command once the arguments are parsed; each file is read whole, its
// scripts are extracted, and they are rendered as text or gathered into one JSON array. Text goes
// out file by file, while JSON is held in memory until the last file is done. Two flags gathered
// over all files, a problem seen and a script found, decide the exit code at the end.
constexpr char kCommand[] = "pdfjs";

struct PdfjsOptions {
    std::vector<std::string> files;
    std::string format = "text";
};

nlohmann::ordered_json script_json(const PdfScript& s) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["object"] = s.object;
    // Container 0 stands for a script outside any object stream and becomes null; a container of
    // 12 is written as 12.
    j["object_stream"] =
        s.container == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(s.container);
    j["source"] = s.from_stream ? "stream" : "string";
    j["stream_object"] =
        s.from_stream ? nlohmann::ordered_json(s.stream_object) : nlohmann::ordered_json();
    j["decode_failed"] = s.decode_failed;
    nlohmann::ordered_json refs = nlohmann::ordered_json::array();
    for (const PdfScriptReference& r : s.referenced_by) {
        nlohmann::ordered_json ref = nlohmann::ordered_json::object();
        ref["kind"] = r.kind;
        ref["object"] = r.holder;
        ref["detail"] = escape_text(r.detail);
        refs.push_back(std::move(ref));
    }
    j["referenced_by"] = std::move(refs);
    j["references_left_out"] = s.references_left_out;
    // Control bytes and invalid UTF-8 as \xHH (a backslash as \x5C), as in every other field.
    j["text"] = escape_field(s.text);
    return j;
}

// A file that cannot be read is reported and skipped, so the others are still listed; in JSON it
// gets no entry in the array.
int run_pdfjs(const PdfjsOptions& o) {
    Output out;
    bool problem = false, found = false;
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const std::string& path : o.files) {
        const ReadResult read = read_input(path, ReadOptions{});
        if (read.status != ReadStatus::ok) {
            fail(kCommand, read_failure(path, kFileUnreadableText, read));
            problem = true;
            continue;
        }
        const PdfScriptsRead listed = pdf_scripts_of(read.bytes.get(), read.bytes.size());
        const std::vector<PdfScript>& scripts = listed.scripts;
        // Scripts listed before a cut still count as found, but the problem flag outranks them in
        // the exit code.
        found = found || !scripts.empty();
        // A list cut short is no clean result: the scripts beyond the cut are missing.
        problem = problem || listed.cut != PdfReadCut::none;
        if (o.format == "json") {
            nlohmann::ordered_json file = nlohmann::ordered_json::object();
            file["file"] = escape_field(path);
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const PdfScript& s : scripts) list.push_back(script_json(s));
            file["scripts"] = std::move(list);
            const char* cut = pdf_read_cut_key(listed.cut);
            // The key is present for every listed file, null when the reading was not cut, so a
            // consumer can test it without checking that it exists.
            file[kScriptsCutKey] = cut ? nlohmann::ordered_json(cut) : nlohmann::ordered_json();
            all.push_back(std::move(file));
        } else {
            out.append(format_pdf_scripts(input_name(path), scripts));
            out.append(format_pdf_read_cut(
                listed.cut, [](const char* source) { return std::string(ui_text(source)); }));
            out.maybe_flush();
        }
        if (!out.ok()) break;
    }
    // With the replace handler, invalid UTF-8 becomes U+FFFD; the library's default handler would
    // throw instead.
    if (o.format == "json")
        out.append(all.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
                   "\n");
    // The order matters: a failed write or a problem wins over found scripts. Two files, one with
    // a script and one unreadable, give kExitProblem.
    if (!finish_output(kCommand, out)) return kExitProblem;
    if (problem) return kExitProblem;
    return found ? kExitSuccess : kExitNothingFound;
}

}  // namespace

void add_pdfjs_command(CLI::App& app, int& exit_code) {
    // CLI11 keeps references to these fields and fills them during parsing, after this function
    // has returned, so the callback shares ownership. exit_code is captured by reference and must
    // outlive the parse.
    auto o = std::make_shared<PdfjsOptions>();
    CLI::App* cmd = app.add_subcommand(
        "pdfjs",
        "List every JavaScript of PDF files (/JS strings and streams, in object streams too) with "
        "its object and what references it (OpenAction, AA, the Names tree); exit 0 when any was "
        "found, 1 when none was, a file could not be read or its reading stopped early (said "
        "after its scripts: the values' budget, the object limit or the time limit)");
    cmd->add_option("FILE", o->files, "PDF files (- for standard input)")->required();
    cmd->add_option("--format", o->format, "text (scripts between heading and end lines) or json")
        ->check(CLI::IsMember({"text", "json"}));
    cmd->callback([o, &exit_code] { exit_code = run_pdfjs(*o); });
}

}  // namespace korvane
