// korvane-cli disasm (FILE | --hex BYTES) [--mode 16|32|64] [--pe] [--fields] [--crlf]
//                    [--start N] [--count N]
//
// Lists x86 code (32-bit unless --mode says otherwise) with the same loop as the shellcode tool and
// the PE listing. The listing is streamed to stdout in blocks, so a large input is never held twice
// as text.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/arg_text.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/input.h"
#include "cli/output.h"
#include "disasm/listing.h"
#include "platform/file_io.h"
#include "platform/hex_digits.h"
#include "platform/text_escape.h"

namespace korvane {

namespace {

struct DisasmOptions {
    std::string file;
    std::string hex;
    bool from_hex = false;
    bool pe = false;
    bool fields = false;
    bool crlf = false;
    std::string start, count;
    bool has_start = false, has_count = false;
    int mode = 32;
};

constexpr char kCommand[] = "disasm";

void fail(const std::string& message) {
    korvane::fail(kCommand, message);
}

// A listing addresses its bytes with 32-bit offsets.
constexpr std::uint64_t kMaxInput = UINT32_MAX;

// Reads the input: a regular file by its known length, once; a pipe, FIFO or device (standard
// input as "-") until its end. Input longer than a listing can address is refused (a file before
// any byte is read, a stream as soon as it passes the limit) unless only a range at its start is
// wanted: then reading stops at the range's end, `needed`. Says why on failure.
bool read_code(const std::string& path, std::optional<std::uint64_t> needed,
               korvane::FileBuffer& out) {
    const std::uint64_t limit = needed && *needed < kMaxInput ? *needed : kMaxInput;
    const korvane::OverLimit over =
        needed && *needed < kMaxInput ? korvane::OverLimit::cut : korvane::OverLimit::refuse;
    korvane::ReadOptions options;
    options.max_size = limit;
    options.over_limit = over;
    options.streams = true;
    korvane::ReadResult r = korvane::read_input(path, options);
    switch (r.status) {
    case korvane::ReadStatus::ok: out = std::move(r.bytes); return true;
    case korvane::ReadStatus::too_large:
        fail(input_name(path) + ": 4 GiB or more, which a listing cannot address");
        return false;
    default: fail(read_failure(path, "打开文件出错!", r)); return false;
    }
}

void append_hex8(std::string& out, uint32_t v) {
    char s[8];
    for (int i = 7; i >= 0; --i, v >>= 4) s[i] = korvane::kHexDigits[v & 0xF];
    out.append(s, 8);
}

// address \t opcode_hex \t text \t remark \t opcode_size \t prefix_size
void append_fields(std::string& out, const DecodedInstruction& insn, const char* ending) {
    append_hex8(out, insn.address);
    out += '\t';
    out += insn.opcode_hex;
    out += '\t';
    out += insn.text;
    out += '\t';
    out += insn.remark;
    out += '\t';
    out += std::to_string(insn.opcode_size);
    out += '\t';
    out += std::to_string(insn.prefix_size);
    out += ending;
}

int run_disasm(const DisasmOptions& o) {
    // A malformed number is a usage error whatever the input: checked before it is read.
    uint64_t start = 0, count = 0;
    if (o.has_start && !parse_number(o.start, start))
        return usage_error(kCommand, "--start: not a number: " + korvane::escape_text(o.start));
    if (o.has_count && !parse_number(o.count, count))
        return usage_error(kCommand, "--count: not a number: " + korvane::escape_text(o.count));

    std::vector<uint8_t> hex_code;
    korvane::FileBuffer file_code;
    const uint8_t* code = nullptr;
    uint64_t size = 0;
    if (o.from_hex) {
        std::string error;
        if (!parse_hex(o.hex, hex_code, error)) return usage_error(kCommand, error);
        code = hex_code.data();
        size = hex_code.size();
    } else {
        // With --count only the bytes up to the range's end are read; the range is then checked
        // against what arrived, as against a whole input.
        std::optional<std::uint64_t> needed;
        if (o.has_count) needed = start + count < start ? UINT64_MAX : start + count;
        if (!read_code(o.file, needed, file_code)) return kExitProblem;
        code = file_code.get();
        size = file_code.size();
    }

    if (start > size) {
        fail("--start " + o.start + " lies past the end of the input (" + std::to_string(size) +
             " bytes)");
        return 1;
    }
    if (!o.has_count) count = size - start;
    if (count > size - start) {
        fail("--count " + o.count + " from offset " + std::to_string(start) +
             " runs past the end of the input (" + std::to_string(size) + " bytes)");
        return 1;
    }

    const LineEnding ending = o.crlf ? LineEnding::CrLf : LineEnding::Lf;
    const char* ending_text = o.crlf ? "\r\n" : "\n";
    const ListingStyle style = o.pe ? ListingStyle::Pe : ListingStyle::Shellcode;
    Output out;
    const CpuMode mode = o.mode == 16   ? CpuMode::Bits16
                         : o.mode == 64 ? CpuMode::Bits64
                                        : CpuMode::Bits32;
    for_each_instruction(code, static_cast<uint32_t>(size), static_cast<uint32_t>(start),
                         static_cast<uint32_t>(count), !o.fields, mode,
                         [&](const DecodedInstruction& insn) {
                             if (o.fields)
                                 append_fields(out.text(), insn, ending_text);
                             else
                                 append_line(out.text(), insn, style, ending);
                             out.maybe_flush();
                         });
    return finish_output(kCommand, out) ? kExitSuccess : kExitProblem;
}

}  // namespace

void add_disasm_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<DisasmOptions>();
    CLI::App* cmd = app.add_subcommand("disasm", "List x86 code as the shellcode tool does");
    cmd->add_option("--mode", options->mode, "16-, 32- or 64-bit code (default 32)")
        ->check(CLI::IsMember({16, 32, 64}));
    CLI::Option* file =
        cmd->add_option("FILE", options->file, "raw code file (- for standard input)");
    CLI::Option* hex =
        cmd->add_option("--hex", options->hex, "code as hex pairs, blanks optional (\"55 8B EC\")");
    file->excludes(hex);
    CLI::Option* pe =
        cmd->add_flag("--pe", options->pe, "PE listing lines (16-column opcode field)");
    cmd->add_flag(
           "--fields", options->fields,
           "one instruction a line, tab-separated: address, opcode_hex, text, remark, opcode_size, "
           "prefix_size")
        ->excludes(pe);
    cmd->add_flag("--crlf", options->crlf, "end lines with CR LF");
    CLI::Option* start = cmd->add_option("--start", options->start,
                                         "first byte offset (decimal or 0x hex; default 0)");
    CLI::Option* count =
        cmd->add_option("--count", options->count, "number of bytes (default: to the end)");
    cmd->callback([options, file, hex, start, count, &exit_code] {
        if (file->count() == 0 && hex->count() == 0)
            throw CLI::RequiredError("FILE or --hex BYTES");
        options->from_hex = hex->count() > 0;
        options->has_start = start->count() > 0;
        options->has_count = count->count() > 0;
        exit_code = run_disasm(*options);
    });
}

}  // namespace korvane
