// korvane-cli pe (FILE | -) [--view ITEM | --tree | --entry | --listing [--crlf] | --dump]
//                [--format text|json]
//
// The PE inspector for terminals: what its tree, list, fields and listing window show after
// Load. By default every tree item in display order, each as "[ITEM]" and one "label\tvalue"
// line per row of the view it selects (none for the roots "PE Header" and "节查看器").
// Texts from the file are escaped (control bytes, invalid UTF-8 and backslashes as \xHH), so
// each row stays one line and a terminal sees no control sequences.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cmd_pe_dump.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/input.h"
#include "cli/output.h"
#include "cli/stream_listing.h"
#include "disasm/listing.h"
#include "pe/pe_image.h"
#include "pe/pe_item_names.h"
#include "pe/pe_load.h"
#include "pe/pe_texts.h"
#include "pe/pe_tree.h"
#include "platform/block_reader.h"
#include "platform/text_escape.h"
#include "platform/translation.h"

namespace korvane {
namespace {

namespace t = pe_texts;
using Json = nlohmann::ordered_json;

struct PeOptions {
    std::string file;
    std::string view;
    bool has_view = false;
    bool tree = false;
    bool entry = false;
    bool listing = false;
    bool crlf = false;
    bool dump = false;
    std::string format = "text";
};

struct Item {
    std::string text;
    PeRows rows;
};

// Items and rows the default listing writes at most. Each view holds no more than the file does,
// but many import descriptors can share one long entry table, so the views together grow with
// the square of the file's size (a 64 KiB file claimed 53 million rows). Real images stay far
// below this; a listing cut here ends with the item pe_texts::kRestLeftOut.
constexpr std::size_t kMaxListedLines = std::size_t{1} << 18;

std::vector<Item> items_in_tree_order(const PeImage& image) {
    std::vector<Item> items;
    std::size_t lines = 0;
    for (const PeTreeRoot& root : build_pe_tree(image)) {
        std::vector<const PeTreeItem*> all = {&root.item};
        for (const PeTreeItem& child : root.children) all.push_back(&child);
        for (const PeTreeItem* item : all) {
            if (lines >= kMaxListedLines) {
                items.push_back({t::kRestLeftOut, {}});
                return items;
            }
            items.push_back({item->text, rows_for_item(image, *item).value_or(PeRows{})});
            lines += 1 + items.back().rows.size();
        }
    }
    return items;
}

// Every text is escaped before it gets here, so it is valid UTF-8; should one not be, it is
// written with U+FFFD rather than ending the command with an exception.
std::string json_text(const Json& document) {
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

Json rows_json(const PeRows& rows) {
    Json out = Json::array();
    for (const PeInfoRow& row : rows) {
        Json cells = {escape_field(row.label), escape_field(row.value)};
        if (!row.detail.empty()) cells.push_back(escape_field(row.detail));
        out.push_back(std::move(cells));
    }
    return out;
}

std::string items_text(const std::vector<Item>& items, bool json) {
    if (json) {
        Json list = Json::array();
        for (const Item& item : items)
            list.push_back({{"item", escape_field(item.text)}, {"rows", rows_json(item.rows)}});
        return json_text(Json{{"items", std::move(list)}});
    }
    std::string out;
    for (const Item& item : items) {
        // Text output in the chosen language: item names, labels and the inspector's own values.
        out += "[" + escape_field(shown_item_name(item.text)) + "]\n";
        for (const PeInfoRow& row : item.rows) {
            out += escape_field(ui_message(row.label)) + "\t" + escape_field(ui_message(row.value));
            if (!row.detail.empty()) out += "\t" + escape_field(ui_message(row.detail));
            out += "\n";
        }
    }
    return out;
}

std::string tree_text(const PeImage& image, bool json) {
    const std::vector<PeTreeRoot> tree = build_pe_tree(image);
    if (json) {
        Json roots = Json::array();
        for (const PeTreeRoot& root : tree) {
            Json children = Json::array();
            for (const PeTreeItem& child : root.children)
                children.push_back(escape_field(child.text));
            roots.push_back(
                {{"item", escape_field(root.item.text)}, {"children", std::move(children)}});
        }
        return json_text(Json{{"tree", std::move(roots)}});
    }
    std::string out;
    for (const PeTreeRoot& root : tree) {
        out += escape_field(shown_item_name(root.item.text)) + "\n";
        for (const PeTreeItem& child : root.children)
            out += "  " + escape_field(shown_item_name(child.text)) + "\n";
    }
    return out;
}

std::string entry_text(const PeImage& image, bool json) {
    const PeEntryFields fields = describe_entry(image);
    const PeRows rows = {{t::field_name(t::kEntryPointField), fields.entry_point},
                         {t::field_name(t::kCodeLengthField), fields.code_size},
                         {t::field_name(t::kFirstBytesField), fields.first_bytes}};
    if (json) return json_text(Json{{"rows", rows_json(rows)}});
    std::string out;
    const char* const names[] = {t::kEntryPointField, t::kCodeLengthField, t::kFirstBytesField};
    for (std::size_t i = 0; i < rows.size(); ++i)
        out += t::field_name(ui_text(names[i])) + "\t" + rows[i].value + "\n";
    return out;
}

// The listing's text as a piece of a JSON string (without its quotes).
std::string json_string_piece(const std::string& text) {
    const std::string quoted = Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

// The listing Load prepares, written out while it is made instead of built whole first (the
// text is some eight times the code's size). The listing window's text ends its lines with
// CR LF; a terminal listing ends them with LF, as every other command does, unless asked.
// `file`, when open, is the regular file a header image was read from: its code is read from the
// same descriptor, and it must still have the length it had then.
bool write_listing(const PeImage& image, const std::string& path, const InputSource& file,
                   bool json, bool crlf, Output& out) {
    const PeCodeRange range = pe_code_range(image);
    const LineEnding ending = crlf ? LineEnding::CrLf : LineEnding::Lf;
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    std::string lines;
    if (json) out.append("{\n  \"listing\": \"");
    auto append = [&](const DecodedInstruction& insn, std::uint64_t address) {
        if (!out.ok()) return false;
        append_pe_line(json ? lines : out.text(), insn, address, ending);
        if (json && lines.size() >= kPiece) {
            out.append(json_string_piece(lines));
            lines.clear();
        }
        out.maybe_flush();
        return true;
    };
    // A file's code is read again block by block for the listing, decoded as the listing
    // decodes it, rather than copied out of the image: memory stays at one block however large
    // the code. Standard input, read whole already, is listed from its records.
    bool listed = false;
    if (!is_standard_input(path) && range.count > 0) {
        BlockReader reader;
        const ReadStatus opened =
            file.ok() ? reader.adopt(file.fd(), listing_reader_options(range.start, range.count))
                      : reader.open(path, listing_reader_options(range.start, range.count));
        const std::uint64_t length = file.ok() ? file.size() : image.size();
        if (opened == ReadStatus::ok && !reader.is_stream() && reader.known_size() == length) {
            std::uint64_t address = range.address;
            const StreamListing r = list_stream(
                reader, true, UINT64_MAX,
                [&](const DecodedInstruction& insn) {
                    const bool go_on = append(insn, address);
                    address += static_cast<std::uint32_t>(insn.opcode_size) + insn.prefix_size;
                    return go_on;
                },
                {}, range.address,
                pe_code_mode(image) == PeCodeMode::x86_64 ? CpuMode::Bits64 : CpuMode::Bits32);
            listed = r.read_ok && (r.stopped || r.end == range.start + range.count);
            if (!listed && !r.stopped) {
                out.flush();
                fail("pe", input_name(path) + ": " + t::kOpenFailed +
                               ": the file changed while it was listed");
                return false;
            }
        }
    }
    if (!listed && image.HeadersOnly() && range.count > 0) {
        // A header image holds none of the code: without the file as it was, nothing to list.
        out.flush();
        fail("pe",
             input_name(path) + ": " + t::kOpenFailed + ": the file changed while it was listed");
        return false;
    }
    if (!listed && !image.HeadersOnly()) {
        list_pe_code_records(image);
        g_pe_listing.ForEachLine(0, g_pe_listing.LineCount(), [&](const PeListing::Line& line) {
            append(line.insn, line.address);
        });
        g_pe_listing.Clear();
    }
    if (json) out.append(json_string_piece(lines) + "\"\n}\n");
    return finish_output("pe", out);
}

constexpr char kCommand[] = "pe";

// The tree item named `text`: as it stands, or as --tree prints it (escaped), so that a name
// copied from --tree finds its item.
const PeTreeItem* find_tree_item(const std::vector<PeTreeRoot>& tree, std::string_view text) {
    for (const bool escaped : {false, true}) {
        const auto named = [&](const PeTreeItem& item) {
            return (escaped ? escape_field(item.text) : item.text) == text;
        };
        for (const PeTreeRoot& root : tree) {
            if (named(root.item)) return &root.item;
            for (const PeTreeItem& child : root.children)
                if (named(child)) return &child;
        }
    }
    return nullptr;
}

// Loads the image: a path read, standard input read whole into `bytes`. On failure says which
// of "cannot be opened (why)", "empty" and "not a PE file" it was.
// With `headers_only` a file is read only as far as its headers (PeImage::OpenHeaders) and
// stays open in `file`. Standard input is read whole; FIFOs and devices are refused, as Open
// refuses them.
int load_image(const std::string& path, PeImage& image, ReadResult& bytes, bool headers_only,
               InputSource& file) {
    if (headers_only && !is_standard_input(path)) {
        file = open_input(path, false);
        // Anything but an open regular file takes the whole-file way, which says what it is.
        if (!file.ok() || !file.is_regular()) file = InputSource();
    }
    if (file.ok()) {
        if (file.size() == 0)
            return fail(kCommand, input_name(path) + ": " + t::kNotPe + ": the file is empty");
        if (!image.OpenHeaders(file.fd())) {
            ReadResult failed;
            failed.error = errno;
            return fail(kCommand, read_failure(path, t::kOpenFailed, failed));
        }
    } else if (is_standard_input(path)) {
        bytes = read_input(path, ReadOptions{});
        if (bytes.status != ReadStatus::ok)
            return fail(kCommand, read_failure(path, t::kOpenFailed, bytes));
        image.Attach({bytes.bytes.get(), bytes.bytes.size()});
    } else if (!image.Open(path)) {
        // Open refuses an empty file as it refuses a missing one: tell them apart.
        const InputSource source = open_input(path, false);
        if (source.ok() && source.is_regular() && source.size() == 0)
            return fail(kCommand, input_name(path) + ": " + t::kNotPe + ": the file is empty");
        ReadResult failed;
        failed.error = source.error();
        return fail(kCommand, read_failure(path, t::kOpenFailed, failed));
    }
    if (image.size() == 0)
        return fail(kCommand, input_name(path) + ": " + t::kNotPe + ": the input is empty");
    if (!image.IsPe())
        return fail(kCommand, input_name(path) + ": " + t::kNotPe +
                                  ": no \"MZ\" header with a \"PE\\0\\0\" signature");
    return kExitSuccess;
}

int run_pe(const PeOptions& o) {
    if (o.file.empty()) return fail(kCommand, t::kChooseFile);
    PeImage image;
    ReadResult bytes;  // standard input's bytes, which the image views
    InputSource file;  // the listing's file, whose headers only the image holds
    if (const int failed = load_image(o.file, image, bytes, o.listing, file);
        failed != kExitSuccess)
        return failed;
    if (image.Format() == PeFormat::unknown)
        return fail(kCommand,
                    input_name(o.file) + ": " +
                        t::unsupported_magic(image.Magic().value_or(0), image.Magic().has_value()));
    if (o.dump) {
        Output output;
        output.text() = pe_dump_json(image);
        return finish_output("pe", output) ? kExitSuccess : kExitProblem;
    }

    const bool json = o.format == "json";
    if (o.listing) {
        Output output;
        return write_listing(image, o.file, file, json, o.crlf, output) ? kExitSuccess
                                                                        : kExitProblem;
    }
    std::string out;
    if (o.tree)
        out = tree_text(image, json);
    else if (o.entry)
        out = entry_text(image, json);
    else if (o.has_view) {
        // The item as the tree names it (its text or its escaped text), or by its English name
        // ("Section 0", "Imports").
        const bool named = rows_for_tree_item(image, o.view) ||
                           find_tree_item(build_pe_tree(image), o.view) != nullptr;
        const std::string name = named ? o.view : item_from_name(o.view);
        std::string item_text = name;
        std::optional<PeRows> rows = rows_for_tree_item(image, name);
        if (!rows) {
            const std::vector<PeTreeRoot> tree = build_pe_tree(image);
            if (const PeTreeItem* item = find_tree_item(tree, name)) {
                // A root selects no rows.
                rows = rows_for_item(image, *item).value_or(PeRows{});
                item_text = item->text;
            }
        }
        if (!rows)
            return fail(kCommand, "--view: no tree item \"" + escape_text(o.view) +
                                      "\" in this file (--tree lists them)");
        out = items_text({{item_text, std::move(*rows)}}, json);
    } else
        out = items_text(items_in_tree_order(image), json);

    Output output;
    output.text() = std::move(out);
    return finish_output(kCommand, output) ? kExitSuccess : kExitProblem;
}

}  // namespace

void add_pe_command(CLI::App& app, int& exit_code) {
    auto o = std::make_shared<PeOptions>();
    CLI::App* cmd = app.add_subcommand(
        "pe", "Show a PE file's headers, sections, imports and exports as the inspector does");
    cmd->add_option("FILE", o->file, "PE file (- for standard input)")->required();
    CLI::Option* view =
        cmd->add_option("--view", o->view, "only the rows that selecting tree item ITEM shows");
    view->type_name("ITEM");
    CLI::Option* tree =
        cmd->add_flag("--tree", o->tree, "the tree items in display order, children indented");
    CLI::Option* entry =
        cmd->add_flag("--entry", o->entry, "the entry point, code size and first bytes");
    CLI::Option* listing =
        cmd->add_flag("--listing", o->listing, "the disassembly listing Load prepares");
    cmd->add_flag("--crlf", o->crlf, "with --listing: end lines with CR LF, as the window does")
        ->needs(listing);
    CLI::Option* dump = cmd->add_flag(
        "--dump", o->dump, "every header, table and the entry as one JSON document, for scripts");
    view->excludes(tree)->excludes(entry)->excludes(listing)->excludes(dump);
    dump->excludes(tree)->excludes(entry)->excludes(listing);
    tree->excludes(entry)->excludes(listing);
    entry->excludes(listing);
    cmd->add_option("--format", o->format, "output format")->check(CLI::IsMember({"text", "json"}));
    cmd->callback([o, view, &exit_code] {
        o->has_view = view->count() > 0;
        exit_code = run_pe(*o);
    });
}

}  // namespace korvane
