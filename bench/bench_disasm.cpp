// Throughput over real code: the .text of Debian's i386 libc (libc6-i386) in
// 32-bit mode and of its x86-64 libc in 64-bit mode, each repeated to at
// least 8 MiB. Ours: the listing (decode, text, upper-case, line into a
// reserved text), decode and text without lines, and the table decoder alone
// (structured records, no text). Beside it in the same run, Zydis 4: decode
// and format into Intel text, and decode alone.
//
//   bench_disasm [benchmark flags]          Google Benchmark run
//   bench_disasm --count=ours|zydis [FILE]  one pass over .text only, for
//                                           valgrind --tool=callgrind (see
//                                           scripts/bench-disasm-callgrind.sh)
//
// KORVANE_BENCH_ELF=path picks another ELF32 file, KORVANE_BENCH_ELF64 an ELF64 one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disasm/listing.h"
#include "disasm/x86_decode.h"

#if KORVANE_HAVE_ZYDIS
#include <Zydis/Zydis.h>
#endif

#if defined(_MSC_VER)
#define KORVANE_NOINLINE __declspec(noinline)
#else
#define KORVANE_NOINLINE __attribute__((noinline))
#endif

namespace {

using korvane::DecodedInstruction;
using korvane::for_each_instruction;
using korvane::LineEnding;
using korvane::list_to_text;
using korvane::listing_capacity_hint;
using korvane::ListingStyle;

std::string g_elf_override;  // FILE of the --count mode

uint32_t le32(const std::vector<uint8_t>& f, size_t at) {
    return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<uint32_t>(f[at + 3]) << 24;
}
uint16_t le16(const std::vector<uint8_t>& f, size_t at) {
    return static_cast<uint16_t>(f[at] | f[at + 1] << 8);
}

// The bytes of the section named ".text" of an ELF32 little-endian file, or
// nothing (with a message) when the file is not one.
std::vector<uint8_t> elf32_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bad = [&](const char* why) {
        std::fprintf(stderr, "bench_disasm: %s: %s\n", path.c_str(), why);
        return std::vector<uint8_t>();
    };
    if (f.size() < 52 ||
        std::memcmp(f.data(),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        f[4] != 1 || f[5] != 1)
        return bad("not an ELF32 little-endian file");
    const uint32_t shoff = le32(f, 0x20);
    const uint16_t shentsize = le16(f, 0x2E), shnum = le16(f, 0x30), shstrndx = le16(f, 0x32);
    if (shentsize < 40 || shstrndx >= shnum || shoff > f.size() ||
        static_cast<uint64_t>(shnum) * shentsize > f.size() - shoff)
        return bad("bad section header table");
    auto section = [&](uint32_t i) {
        return static_cast<size_t>(shoff) + static_cast<size_t>(i) * shentsize;
    };
    const uint32_t strtab = le32(f, section(shstrndx) + 16),
                   strsize = le32(f, section(shstrndx) + 20);
    if (strtab > f.size() || strsize > f.size() - strtab) return bad("bad section name table");
    for (uint32_t i = 0; i < shnum; ++i) {
        const uint32_t name = le32(f, section(i)), offset = le32(f, section(i) + 16),
                       size = le32(f, section(i) + 20);
        if (name >= strsize || std::strncmp(reinterpret_cast<const char*>(&f[strtab + name]),
                                            ".text", strsize - name) != 0)
            continue;
        if (offset > f.size() || size > f.size() - offset)
            return bad(".text lies outside the file");
        return std::vector<uint8_t>(f.begin() + offset, f.begin() + offset + size);
    }
    return bad("no .text section");
}

uint64_t le64(const std::vector<uint8_t>& f, size_t at) {
    return le32(f, at) | static_cast<uint64_t>(le32(f, at + 4)) << 32;
}

// The same for an ELF64 little-endian file.
std::vector<uint8_t> elf64_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto bad = [&](const char* why) {
        std::fprintf(stderr, "bench_disasm: %s: %s\n", path.c_str(), why);
        return std::vector<uint8_t>();
    };
    if (f.size() < 64 ||
        std::memcmp(f.data(),
                    "\x7F"
                    "ELF",
                    4) != 0 ||
        f[4] != 2 || f[5] != 1)
        return bad("not an ELF64 little-endian file");
    const uint64_t shoff = le64(f, 0x28);
    const uint16_t shentsize = le16(f, 0x3A), shnum = le16(f, 0x3C), shstrndx = le16(f, 0x3E);
    if (shentsize < 64 || shstrndx >= shnum || shoff > f.size() ||
        static_cast<uint64_t>(shnum) * shentsize > f.size() - shoff)
        return bad("bad section header table");
    auto section = [&](uint32_t i) {
        return static_cast<size_t>(shoff) + static_cast<size_t>(i) * shentsize;
    };
    const uint64_t strtab = le64(f, section(shstrndx) + 0x18),
                   strsize = le64(f, section(shstrndx) + 0x20);
    if (strtab > f.size() || strsize > f.size() - strtab) return bad("bad section name table");
    for (uint32_t i = 0; i < shnum; ++i) {
        const uint32_t name = le32(f, section(i));
        const uint64_t offset = le64(f, section(i) + 0x18), size = le64(f, section(i) + 0x20);
        if (name >= strsize || std::strncmp(reinterpret_cast<const char*>(&f[strtab + name]),
                                            ".text", strsize - name) != 0)
            continue;
        if (offset > f.size() || size > f.size() - offset)
            return bad(".text lies outside the file");
        return std::vector<uint8_t>(f.begin() + static_cast<long>(offset),
                                    f.begin() + static_cast<long>(offset + size));
    }
    return bad("no .text section");
}

std::string corpus64_path() {
    if (const char* env = std::getenv("KORVANE_BENCH_ELF64")) return env;
    return "/lib/x86_64-linux-gnu/libc.so.6";
}

const std::vector<uint8_t>& text_section64() {
    static const std::vector<uint8_t> text = elf64_text(corpus64_path());
    return text;
}

std::vector<uint8_t> repeated(const std::vector<uint8_t>& text) {
    std::vector<uint8_t> out;
    if (text.empty()) return out;
    while (out.size() < (8u << 20)) out.insert(out.end(), text.begin(), text.end());
    return out;
}

std::string corpus_path() {
    if (!g_elf_override.empty()) return g_elf_override;
    if (const char* env = std::getenv("KORVANE_BENCH_ELF")) return env;
    for (const char* p : {"/usr/lib32/libc.so.6", "/lib32/libc.so.6"})
        if (std::ifstream(p).good()) return p;
    return "/usr/lib32/libc.so.6";
}

const std::vector<uint8_t>& text_section() {
    static const std::vector<uint8_t> text = elf32_text(corpus_path());
    return text;
}

// .text repeated to at least 8 MiB.
const std::vector<uint8_t>& corpus() {
    static const std::vector<uint8_t> code = repeated(text_section());
    return code;
}
const std::vector<uint8_t>& corpus64() {
    static const std::vector<uint8_t> code = repeated(text_section64());
    return code;
}

// The corpus of a benchmark's argument: 32 or 64 (bits).
const std::vector<uint8_t>& corpus_of(const benchmark::State& state) {
    return state.range(0) == 64 ? corpus64() : corpus();
}
korvane::CpuMode mode_of(const benchmark::State& state) {
    return state.range(0) == 64 ? korvane::CpuMode::Bits64 : korvane::CpuMode::Bits32;
}

// Our listing: decode, upper-case and append the shellcode line to a text
// whose capacity was reserved once.
KORVANE_NOINLINE uint64_t korvane_listing_pass(const std::vector<uint8_t>& code, std::string& out,
                                               korvane::CpuMode mode = korvane::CpuMode::Bits32) {
    out.clear();
    const uint32_t n = static_cast<uint32_t>(code.size());
    return list_to_text(out, code.data(), n, 0, n, ListingStyle::Shellcode, LineEnding::CrLf, mode);
}

#if KORVANE_HAVE_ZYDIS
struct Zydis {
    ZydisDecoder decoder;
    ZydisFormatter formatter;
    explicit Zydis(bool bits64 = false) {
        ZydisDecoderInit(&decoder,
                         bits64 ? ZYDIS_MACHINE_MODE_LONG_64 : ZYDIS_MACHINE_MODE_LEGACY_32,
                         bits64 ? ZYDIS_STACK_WIDTH_64 : ZYDIS_STACK_WIDTH_32);
        ZydisFormatterInit(&formatter, ZYDIS_FORMATTER_STYLE_INTEL);
    }
};

// Zydis decoding alone: every instruction with its operands, no text.
KORVANE_NOINLINE uint64_t zydis_decode_pass(const Zydis& z, const std::vector<uint8_t>& code,
                                            uint64_t& checksum) {
    ZydisDecodedInstruction insn;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    uint64_t count = 0;
    size_t offset = 0;
    while (offset < code.size()) {
        if (ZYAN_SUCCESS(ZydisDecoderDecodeFull(&z.decoder, code.data() + offset,
                                                code.size() - offset, &insn, operands))) {
            checksum += insn.mnemonic;
            offset += insn.length;
        } else {
            offset += 1;
        }
        ++count;
    }
    return count;
}

// Zydis: decode every instruction with its operands and format it as Intel
// text into a line buffer; an undecodable byte is skipped as one byte.
KORVANE_NOINLINE uint64_t zydis_listing_pass(const Zydis& z, const std::vector<uint8_t>& code,
                                             uint64_t& checksum) {
    ZydisDecodedInstruction insn;
    ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
    char line[256];
    uint64_t count = 0;
    size_t offset = 0;
    while (offset < code.size()) {
        const ZyanU64 address = 0x00401000 + offset;
        if (ZYAN_SUCCESS(ZydisDecoderDecodeFull(&z.decoder, code.data() + offset,
                                                code.size() - offset, &insn, operands))) {
            ZydisFormatterFormatInstruction(&z.formatter, &insn, operands,
                                            insn.operand_count_visible, line, sizeof line, address,
                                            ZYAN_NULL);
            checksum += static_cast<uint8_t>(line[0]);
            offset += insn.length;
        } else {
            offset += 1;
        }
        ++count;
    }
    return count;
}
#endif

void report(benchmark::State& state, uint64_t instructions, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["instructions/s"] = benchmark::Counter(
        static_cast<double>(instructions) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["instructions"] = static_cast<double>(instructions);
}

constexpr const char* kNoCorpus = "no .text to list (install libc6-i386; x86-64 libc)";

// The shellcode listing: decode, text, upper-case, line.
void BM_Listing_Korvane(benchmark::State& state) {
    const auto& code = corpus_of(state);
    if (code.empty()) return state.SkipWithError(kNoCorpus);
    std::string out;
    out.reserve(listing_capacity_hint(static_cast<uint32_t>(code.size())));
    uint64_t instructions = 0;
    for (auto _ : state) {
        instructions = korvane_listing_pass(code, out, mode_of(state));
        benchmark::DoNotOptimize(out.data());
    }
    report(state, instructions, code.size());
    state.counters["text MiB"] = static_cast<double>(out.size()) / (1 << 20);
}
BENCHMARK(BM_Listing_Korvane)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

// Decode and text (the record's fields), no lines: what Zydis's decode and
// format does.
void BM_DecodeFormat_Korvane(benchmark::State& state) {
    const auto& code = corpus_of(state);
    if (code.empty()) return state.SkipWithError(kNoCorpus);
    const uint32_t n = static_cast<uint32_t>(code.size());
    uint64_t instructions = 0, checksum = 0;
    for (auto _ : state) {
        instructions = for_each_instruction(code.data(), n, 0, n, false, mode_of(state),
                                            [&](const DecodedInstruction& insn) {
                                                checksum += static_cast<uint8_t>(insn.text[0]);
                                            });
        benchmark::DoNotOptimize(checksum);
    }
    report(state, instructions, code.size());
}
BENCHMARK(BM_DecodeFormat_Korvane)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

// The table decoder alone: structured records, no text.
void BM_Decode_Korvane(benchmark::State& state) {
    const auto& code = corpus_of(state);
    if (code.empty()) return state.SkipWithError(kNoCorpus);
    const korvane::CpuMode mode = mode_of(state);
    uint64_t instructions = 0, checksum = 0;
    for (auto _ : state) {
        instructions = 0;
        korvane::X86Instruction x;
        for (size_t at = 0; at < code.size(); ++instructions) {
            korvane::decode_x86(code.data() + at, code.size() - at, mode, 0x00401000 + at, x);
            checksum += x.mnemonic;
            at += x.valid ? x.length : 1;
        }
        benchmark::DoNotOptimize(checksum);
    }
    report(state, instructions, code.size());
}
BENCHMARK(BM_Decode_Korvane)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

#if KORVANE_HAVE_ZYDIS
void BM_DecodeFormat_Zydis(benchmark::State& state) {
    const auto& code = corpus_of(state);
    if (code.empty()) return state.SkipWithError(kNoCorpus);
    Zydis z(state.range(0) == 64);
    uint64_t instructions = 0, checksum = 0;
    for (auto _ : state) {
        instructions = zydis_listing_pass(z, code, checksum);
        benchmark::DoNotOptimize(checksum);
    }
    report(state, instructions, code.size());
}
BENCHMARK(BM_DecodeFormat_Zydis)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_Decode_Zydis(benchmark::State& state) {
    const auto& code = corpus_of(state);
    if (code.empty()) return state.SkipWithError(kNoCorpus);
    Zydis z(state.range(0) == 64);
    uint64_t instructions = 0, checksum = 0;
    for (auto _ : state) {
        instructions = zydis_decode_pass(z, code, checksum);
        benchmark::DoNotOptimize(checksum);
    }
    report(state, instructions, code.size());
}
BENCHMARK(BM_Decode_Zydis)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
#endif

// One pass over the .text (not repeated), for the callgrind count. Prints
// the number of decoded instructions; the script divides the executed
// instructions of the pass function by it.
// "ours64" and "zydis64" count the 64-bit corpus.
int count_mode(const std::string& which) {
    const bool bits64 = which == "ours64" || which == "zydis64";
    const auto& code = bits64 ? text_section64() : text_section();
    if (code.empty()) return 1;
    uint64_t n = 0;
    if (which == "ours" || which == "ours64") {
        std::string out;
        out.reserve(listing_capacity_hint(static_cast<uint32_t>(code.size())));
        n = korvane_listing_pass(code, out,
                                 bits64 ? korvane::CpuMode::Bits64 : korvane::CpuMode::Bits32);
        benchmark::DoNotOptimize(out.data());
    } else if (which == "zydis" || which == "zydis64") {
#if KORVANE_HAVE_ZYDIS
        Zydis z(bits64);
        uint64_t checksum = 0;
        n = zydis_listing_pass(z, code, checksum);
        benchmark::DoNotOptimize(checksum);
#else
        std::fprintf(stderr, "bench_disasm: built without Zydis\n");
        return 1;
#endif
    } else {
        std::fprintf(stderr, "bench_disasm: --count=ours, zydis, ours64 or zydis64\n");
        return 2;
    }
    std::printf("bytes %zu instructions %llu\n", code.size(), static_cast<unsigned long long>(n));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strncmp(argv[1], "--count=", 8) == 0) {
        if (argc >= 3) g_elf_override = argv[2];
        return count_mode(argv[1] + 8);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("corpus 32: .text of %s (%zu bytes), repeated to %zu bytes\n",
                corpus_path().c_str(), text_section().size(), corpus().size());
    std::printf("corpus 64: .text of %s (%zu bytes), repeated to %zu bytes\n",
                corpus64_path().c_str(), text_section64().size(), corpus64().size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
