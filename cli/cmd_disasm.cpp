// korvane-cli disasm (FILE | --hex BYTES) [--mode 16|32|64] [--pe] [--fields] [--crlf]
//                    [--start N] [--count N]
//
// Lists x86 code (32-bit unless --mode says otherwise) with the same loop as the shellcode
// tool and the PE listing. The input is decoded while it is read, block by block, and the
// listing written out as it goes: memory stays at one block whatever the input (a pipe,
// /dev/zero), and `| head` sees its lines at once.
#include <CLI/CLI.hpp>

#include <algorithm>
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
#include "cli/stream_listing.h"
#include "disasm/listing.h"
#include "platform/block_reader.h"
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

int fail_code(const std::string& message) {
    fail(message);
    return kExitProblem;
}

std::string too_long_text(const std::string& path) {
    return input_name(path) + ": 4 GiB or more, which a listing cannot address";
}

std::string start_past_end(const DisasmOptions& o, std::uint64_t size) {
    return "--start " + o.start + " lies past the end of the input (" + std::to_string(size) +
           " bytes)";
}

std::string count_past_end(const DisasmOptions& o, std::uint64_t start, std::uint64_t size) {
    return "--count " + o.count + " from offset " + std::to_string(start) +
           " runs past the end of the input (" + std::to_string(size) + " bytes)";
}

// The listing of --hex BYTES, held in memory.
template <class Append>
int list_hex(const DisasmOptions& o, std::uint64_t start, std::uint64_t count, CpuMode mode,
             Append& append, Output& out) {
    std::vector<uint8_t> code;
    std::string error;
    if (!parse_hex(o.hex, code, error)) return usage_error(kCommand, error);
    const std::uint64_t size = code.size();
    if (start > size) return fail_code(start_past_end(o, size));
    if (!o.has_count) count = size - start;
    if (count > size - start) return fail_code(count_past_end(o, start, size));
    for_each_instruction(code.data(), static_cast<uint32_t>(size), static_cast<uint32_t>(start),
                         static_cast<uint32_t>(count), !o.fields, mode,
                         [&](const DecodedInstruction& insn) { append(insn); });
    return finish_output(kCommand, out) ? kExitSuccess : kExitProblem;
}

int run_disasm(const DisasmOptions& o) {
    // A malformed number is a usage error whatever the input: checked before it is read.
    uint64_t start = 0, count = 0;
    if (o.has_start && !parse_number(o.start, start))
        return usage_error(kCommand, "--start: not a number: " + korvane::escape_text(o.start));
    if (o.has_count && !parse_number(o.count, count))
        return usage_error(kCommand, "--count: not a number: " + korvane::escape_text(o.count));

    const LineEnding ending = o.crlf ? LineEnding::CrLf : LineEnding::Lf;
    const char* ending_text = o.crlf ? "\r\n" : "\n";
    const ListingStyle style = o.pe ? ListingStyle::Pe : ListingStyle::Shellcode;
    Output out;
    auto append = [&](const DecodedInstruction& insn) {
        if (o.fields)
            append_fields(out.text(), insn, ending_text);
        else
            append_line(out.text(), insn, style, ending);
        out.maybe_flush();
        return out.ok();
    };
    const CpuMode mode = o.mode == 16   ? CpuMode::Bits16
                         : o.mode == 64 ? CpuMode::Bits64
                                        : CpuMode::Bits32;
    if (o.from_hex) return list_hex(o, start, count, mode, append, out);

    // The file or stream is listed while it is read, block by block: memory stays at one block,
    // and a pipe's listing starts with its first bytes. A regular file's range is checked before
    // anything is read; a stream's once it has ended.
    const std::uint64_t needed =
        o.has_count ? (start + count < start ? UINT64_MAX : start + count) : UINT64_MAX;
    const bool range_fits = needed < kMaxInput;
    InputSource input = open_input(o.file, true);
    if (!input.ok()) {
        ReadResult failed;
        failed.error = input.error();
        return fail_code(read_failure(o.file, "打开文件出错!", failed));
    }
    if (input.is_regular()) {
        const std::uint64_t size = input.size();
        if (size > kMaxInput && !range_fits) return fail_code(too_long_text(o.file));
        if (start > size) return fail_code(start_past_end(o, size));
        if (o.has_count && count > size - start) return fail_code(count_past_end(o, start, size));
    }
    BlockReader reader;
    if (reader.adopt(input.fd(), listing_reader_options(start, o.has_count ? count : UINT64_MAX)) !=
        ReadStatus::ok) {
        ReadResult failed;
        failed.error = reader.error();
        return fail_code(read_failure(o.file, "打开文件出错!", failed));
    }
    const bool stream = reader.is_stream();
    const StreamListing listed = list_stream(
        reader, !o.fields, range_fits ? UINT64_MAX : kMaxInput, append,
        [&] {
            if (stream) out.flush();  // a slow pipe's lines appear as its bytes arrive
        },
        kListingBaseAddress, mode);
    if (!finish_output(kCommand, out)) return kExitProblem;
    if (listed.stopped) return kExitProblem;  // only a failed write stops the listing
    if (!listed.read_ok) {
        ReadResult failed;
        failed.status = ReadStatus::read_failed;
        failed.error = reader.error();
        failed.shrank = reader.shrank();
        return fail_code(read_failure(o.file, "打开文件出错!", failed));
    }
    if (listed.too_long) return fail_code(too_long_text(o.file));
    const std::uint64_t arrived = std::max(listed.end, reader.offset());
    if (start > arrived) return fail_code(start_past_end(o, arrived));
    if (o.has_count && listed.end < start + count)
        return fail_code(count_past_end(o, start, listed.end));
    return kExitSuccess;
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
