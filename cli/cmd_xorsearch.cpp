// korvane-cli xorsearch (FILE | -) (--text TEXT | --hex BYTES) [--method xor|inc|dec] [--width
// 1|2|4]
//                       [--include-plain] [--limit N] [--format tsv|json]
//
// Finds the XOR decode tool's operand from a text the decoded file should contain: one row per
// offset where a schedule, with some operand, turns FILE's bytes into the text, in file order:
// offset, method, width, operand and up to 32 decoded bytes from there. The values of a row
// given to `korvane-cli xor FILE --method M --width W --operand KEY` decode that region to the
// text. A schedule whose key the text only just determines checks nothing (every offset fits
// it): it is left out with a note, not listed. Exit 0 with hits, 1 with none (like grep) or an
// unreadable file, 2 for usage errors.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/arg_text.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/input.h"
#include "cli/output.h"
#include "cli/row_format.h"
#include "platform/block_reader.h"
#include "platform/file_io.h"
#include "platform/text_escape.h"
#include "tools/decode_file.h"
#include "tools/xor_decode.h"
#include "tools/xor_search.h"
#include "tools/xor_search_stream.h"

namespace korvane {
namespace {

constexpr std::size_t kSampleBytes = 32;

struct XorSearchCliOptions {
    std::string file;
    std::string text;
    std::string hex;
    bool from_hex = false;
    std::string method;  // empty: all three
    unsigned width = 0;  // 0: all three plain-XOR widths
    bool include_plain = false;
    std::string limit;
    bool has_limit = false;
    std::string format = "tsv";
};

constexpr char kCommand[] = "xorsearch";

void say(const std::string& message) {
    fail(kCommand, message);
}

const char* method_word(DecodeMethod m) {
    switch (m) {
    case DecodeMethod::incrementing: return "inc";
    case DecodeMethod::decrementing: return "dec";
    case DecodeMethod::plain_xor: return "xor";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new method has no word here.
    return "xor";
}

// Phrases for the two notes in run_xorsearch, worded to fit after both "cannot determine" and
// "checks nothing beyond".
const char* width_words(SearchSchedule s) {
    switch (s) {
    case SearchSchedule::xor_word: return "a word key (xor, width 2)";
    case SearchSchedule::xor_double_word: return "a double-word key (xor, width 4)";
    case SearchSchedule::incrementing: return "the inc start value";
    case SearchSchedule::decrementing: return "the dec start value";
    case SearchSchedule::xor_byte: return "a byte key (xor, width 1)";
    }
    return "";
}

// Rows in tsv or json (an array of row objects), written out in blocks.
class Rows {
public:
    explicit Rows(bool json) : m_json(json) {}
    void add(const std::string& offset, const char* method, unsigned width,
             const std::string& operand, const std::string& decoded) {
        if (m_json) {
            m_out.append(m_count ? ",\n  " : "[\n  ");
            m_out.append(json_row({{"offset", offset},
                                   {"method", method},
                                   {"width", width},
                                   {"operand", operand},
                                   {"decoded", decoded}}));
        } else {
            m_out.append(tsv_line({offset, method, std::to_string(width), operand, decoded}));
        }
        ++m_count;
        m_out.maybe_flush();
    }
    void flush() {
        if (!m_out.text().empty()) m_out.flush();
    }
    bool finish() {
        if (m_json) m_out.append(m_count ? "\n]\n" : "[]\n");
        return finish_output(kCommand, m_out);
    }
    std::size_t count() const { return m_count; }

private:
    bool m_json;
    Output m_out;
    std::size_t m_count = 0;
};

int run_xorsearch(const XorSearchCliOptions& o) {
    std::vector<std::uint8_t> text;
    std::string error;
    std::uint64_t limit = UINT64_MAX;
    if (o.has_limit && !parse_limit(o.limit, limit, error)) return usage_error(kCommand, error);
    if (o.from_hex) {
        if (!parse_hex(o.hex, text, error)) return usage_error(kCommand, error);
    } else {
        text.assign(o.text.begin(), o.text.end());
    }

    XorSearchOptions options;
    options.include_plain = o.include_plain;
    const bool xor_asked = o.method.empty() || o.method == "xor";
    options.schedules[static_cast<unsigned>(SearchSchedule::xor_byte)] =
        xor_asked && (o.width == 0 || o.width == 1);
    options.schedules[static_cast<unsigned>(SearchSchedule::xor_word)] =
        xor_asked && (o.width == 0 || o.width == 2);
    options.schedules[static_cast<unsigned>(SearchSchedule::xor_double_word)] =
        xor_asked && (o.width == 0 || o.width == 4);
    options.schedules[static_cast<unsigned>(SearchSchedule::incrementing)] =
        o.method.empty() || o.method == "inc";
    options.schedules[static_cast<unsigned>(SearchSchedule::decrementing)] =
        o.method.empty() || o.method == "dec";

    bool any = false;
    for (unsigned s = 0; s < kSearchScheduleCount; ++s) {
        if (!options.schedules[s]) continue;
        const auto which = static_cast<SearchSchedule>(s);
        const std::size_t need = key_length(which);
        if (text.size() < need) {
            if (!text.empty())
                say("note: a " + std::to_string(text.size()) + "-byte text cannot determine " +
                    width_words(which) + "; skipped");
            options.schedules[s] = false;
            continue;
        }
        if (text.size() == need) {
            // Every offset would be a hit with some key: rows that say nothing.
            say("note: a " + std::to_string(text.size()) + "-byte text checks nothing beyond " +
                width_words(which) + ": every offset fits it; skipped");
            options.schedules[s] = false;
            continue;
        }
        any = true;
    }
    if (!any)
        return usage_error(kCommand, text.empty()
                                         ? "the text is empty"
                                         : "the text is too short for every schedule asked");

    // The input is searched block by block while it is read: memory stays at one block, and
    // rows come out while a pipe is still being written.
    InputSource input = open_input(o.file, false);
    BlockReader reader;
    if (!input.ok() || reader.adopt(input.fd(), xor_search_reader_options(
                                                    text.size(), kSampleBytes)) != ReadStatus::ok) {
        ReadResult failed;
        failed.error = input.ok() ? reader.error() : input.error();
        return fail(kCommand, read_failure(o.file, decode_read_message(failed.status), failed));
    }
    Rows rows(o.format == "json");
    if (limit == 0) return rows.finish() ? kExitNothingFound : kExitProblem;
    std::uint8_t sample[kSampleBytes];
    const XorStreamSearch searched = xor_search_stream(
        reader, text, options, kSampleBytes,
        [&](const XorSearchHit& h, std::span<const std::uint8_t> from_hit) {
            const std::size_t n = std::min(kSampleBytes, from_hit.size());
            apply_schedule(schedule_at(h.schedule, h.offset), from_hit.data(), sample, n);
            char offset[24];
            std::snprintf(offset, sizeof offset, "%08zX", h.offset);
            const unsigned width = static_cast<unsigned>(
                h.schedule.method == DecodeMethod::plain_xor ? h.schedule.width
                                                             : OperandWidth::byte);
            rows.add(offset, method_word(h.schedule.method), width, operand_text(h.schedule),
                     escape_bytes({sample, n}));
            return rows.count() < limit;
        },
        [&] {
            // A slow pipe's rows appear as its bytes arrive, not when it ends.
            if (reader.is_stream()) rows.flush();
        });
    if (!searched.read_ok) {
        rows.finish();
        ReadResult failed;
        failed.status = ReadStatus::read_failed;
        failed.error = reader.error();
        failed.shrank = reader.shrank();
        return fail(kCommand, read_failure(o.file, decode_read_message(failed.status), failed));
    }
    if (!rows.finish()) return kExitProblem;
    return rows.count() ? kExitSuccess : kExitNothingFound;
}

}  // namespace

void add_xorsearch_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<XorSearchCliOptions>();
    CLI::App* cmd = app.add_subcommand("xorsearch",
                                       "Find the XOR decode tool's operand from a text the decoded "
                                       "file contains (exit 1: no hit)");
    cmd->add_option("FILE", options->file, "encoded file (- for standard input)")->required();
    CLI::Option* text =
        cmd->add_option("--text", options->text, "the known text, as typed (UTF-8)");
    CLI::Option* hex =
        cmd->add_option("--hex", options->hex, "the known text as hex pairs (\"4D 5A 90 00\")");
    text->excludes(hex);
    cmd->add_option("--method", options->method, "search only this method (default: all)")
        ->check(CLI::IsMember({"xor", "inc", "dec"}));
    cmd->add_option("--width", options->width,
                    "search plain XOR only with this operand width (default: 1, 2 and 4)")
        ->check(CLI::IsMember({1u, 2u, 4u}));
    cmd->add_flag("--include-plain", options->include_plain,
                  "also report the text stored as it is (operand 00)");
    CLI::Option* limit = cmd->add_option("--limit", options->limit,
                                         "stop after N rows (decimal or 0x hex; 0: none, exit 1)");
    cmd->add_option("--format", options->format, "tsv (default) or json")
        ->check(CLI::IsMember({"tsv", "json"}));
    cmd->callback([options, text, hex, limit, &exit_code] {
        if (text->count() == 0 && hex->count() == 0)
            throw CLI::RequiredError("--text TEXT or --hex BYTES");
        options->from_hex = hex->count() > 0;
        options->has_limit = limit->count() > 0;
        exit_code = run_xorsearch(*options);
    });
}

}  // namespace korvane
