// korvane-cli disasm (FILE | --hex BYTES) [--pe] [--fields] [--crlf] [--start N] [--count N]
//
// Lists 32-bit x86 code with the same loop as the shellcode tool and the PE
// listing. The listing is streamed to stdout in blocks, so a large input is
// never held twice as text.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/arg_text.h"
#include "cli/commands.h"
#include "disasm/listing.h"
#include "platform/hex_digits.h"

namespace korvane {

namespace {

using korvane::append_line;
using korvane::DecodedInstruction;
using korvane::for_each_instruction;
using korvane::LineEnding;
using korvane::ListingStyle;

struct DisasmOptions {
    std::string file;
    std::string hex;
    bool from_hex = false;
    bool pe = false;
    bool fields = false;
    bool crlf = false;
    std::string start, count;
    bool has_start = false, has_count = false;
};

void fail(const std::string& message) { std::fprintf(stderr, "korvane-cli disasm: %s\n", message.c_str()); }

// Reads the whole file. 1 with "打开文件出错!" when it cannot be opened or read.
bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        fail(std::string("打开文件出错! ") + path + ": " + std::strerror(errno));
        return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(f, std::fclose);
    char block[1 << 16];
    for (;;) {
        const size_t n = std::fread(block, 1, sizeof block, f);
        out.insert(out.end(), block, block + n);
        if (out.size() > UINT32_MAX) {
            fail(path + ": larger than 4 GiB, which a listing cannot address");
            return false;
        }
        if (n < sizeof block) break;
    }
    if (std::ferror(f)) {
        fail(std::string("打开文件出错! ") + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

// Collects output and writes it in blocks.
class Output {
public:
    Output() { buffer_.reserve(kFlushAt + 4096); }
    std::string& text() { return buffer_; }
    void maybe_flush() {
        if (buffer_.size() >= kFlushAt) flush();
    }
    bool flush() {
        if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) ok_ = false;
        buffer_.clear();
        return ok_;
    }
    bool finish() { return flush() && std::fflush(stdout) == 0 && ok_; }

private:
    static constexpr size_t kFlushAt = 1 << 16;
    std::string buffer_;
    bool ok_ = true;
};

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
    if (o.has_start && !parse_number(o.start, start)) {
        fail("--start: not a number: " + o.start);
        return 2;
    }
    if (o.has_count && !parse_number(o.count, count)) {
        fail("--count: not a number: " + o.count);
        return 2;
    }

    std::vector<uint8_t> code;
    if (o.from_hex) {
        std::string error;
        if (!parse_hex(o.hex, code, error)) {
            fail(error);
            return 1;
        }
    } else if (!read_file(o.file, code)) {
        return 1;
    }

    const uint64_t size = code.size();
    if (start > size) {
        fail("--start " + o.start + " lies past the end of the input (" + std::to_string(size) + " bytes)");
        return 1;
    }
    if (!o.has_count) count = size - start;
    if (count > size - start) {
        fail("--count " + o.count + " from offset " + std::to_string(start) + " runs past the end of the input (" +
             std::to_string(size) + " bytes)");
        return 1;
    }

    const LineEnding ending = o.crlf ? LineEnding::CrLf : LineEnding::Lf;
    const char* ending_text = o.crlf ? "\r\n" : "\n";
    const ListingStyle style = o.pe ? ListingStyle::Pe : ListingStyle::Shellcode;
    Output out;
    for_each_instruction(code.data(), static_cast<uint32_t>(size), static_cast<uint32_t>(start), static_cast<uint32_t>(count), !o.fields,
                         [&](const DecodedInstruction& insn) {
                             if (o.fields) append_fields(out.text(), insn, ending_text);
                             else append_line(out.text(), insn, style, ending);
                             out.maybe_flush();
                         });
    if (!out.finish()) {
        fail(std::string("writing the listing failed: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace

void add_disasm_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<DisasmOptions>();
    CLI::App* cmd = app.add_subcommand("disasm", "List 32-bit x86 code as the shellcode tool does");
    CLI::Option* file = cmd->add_option("FILE", options->file, "raw code file");
    CLI::Option* hex = cmd->add_option("--hex", options->hex, "code as hex pairs, blanks optional (\"55 8B EC\")");
    file->excludes(hex);
    CLI::Option* pe = cmd->add_flag("--pe", options->pe, "PE listing lines (16-column opcode field)");
    cmd->add_flag("--fields", options->fields,
                  "one instruction a line, tab-separated: address, opcode_hex, text, remark, opcode_size, "
                  "prefix_size")
        ->excludes(pe);
    cmd->add_flag("--crlf", options->crlf, "end lines with CR LF");
    CLI::Option* start = cmd->add_option("--start", options->start, "first byte offset (decimal or 0x hex; default 0)");
    CLI::Option* count = cmd->add_option("--count", options->count, "number of bytes (default: to the end)");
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
