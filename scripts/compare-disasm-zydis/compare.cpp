// Instruction boundaries and mnemonics of our listing against Zydis on the
// .text of ELF files (32-bit files in 32-bit mode, 64-bit files in 64-bit
// mode). Built and run by scripts/compare-disasm-zydis.sh; not part of CI.
//
// Both decoders sweep the section linearly from its start, each resuming
// after its own instruction (an undefined encoding: after its own length).
// Boundaries: Zydis's instruction starts that are ours too, counted over all
// of Zydis's starts. Mnemonics: over the starts where both decoded an
// instruction of the same length, the mnemonic our text shows (synonyms
// mapped) against Zydis's. Every difference is counted; the most frequent
// are printed with an example.
#include <Zydis/Zydis.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "disasm/listing.h"

namespace {

// Written only by main, before the first sweep, and read in compare, where it turns a Knights
// Corner instruction Zydis decoded into an undefined byte.
bool g_no_knc = false;

using korvane::CpuMode;
using korvane::DecodedInstruction;

// Builds a little-endian value byte by byte, so neither the host's byte order nor the alignment of
// the offset matters: bytes 34 12 give 0x1234. The index is unchecked, so the caller must have
// made sure that at + sizeof(T) stays inside the file.
template <typename T>
T rd(const std::vector<uint8_t>& f, size_t at) {
    T v = 0;
    // The inner cast widens the byte before the shift; as a plain int, the shifts of 32 and more
    // that a 64-bit value needs would be undefined.
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<T>(static_cast<T>(f[at + i]) << (8 * i));
    return v;
}

// Fills text only when it returns true. is64 is set as soon as the magic matches, so it means
// nothing to a caller that got false from a file that is no ELF.
bool elf_text(const std::string& path, std::vector<uint8_t>& text, bool& is64) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 64 bytes cover the furthest header read below, two bytes at 0x3E. The magic is split into
    // two literals because E is a hex digit and would otherwise be taken into the \x7F escape.
    if (f.size() < 64 || std::memcmp(f.data(),
                                     "\x7F"
                                     "ELF",
                                     4) != 0)
        return false;
    is64 = f[4] == 2;
    const uint64_t shoff = is64 ? rd<uint64_t>(f, 0x28) : rd<uint32_t>(f, 0x20);
    const uint16_t shentsize = rd<uint16_t>(f, is64 ? 0x3A : 0x2E);
    const uint16_t shnum = rd<uint16_t>(f, is64 ? 0x3C : 0x30);
    const uint16_t shstrndx = rd<uint16_t>(f, is64 ? 0x3E : 0x32);
    // The whole section header table must lie in the file, and the name table's index must be one
    // of its entries. A file with no sections fails here too, since no index is below zero.
    if (shoff + static_cast<uint64_t>(shnum) * shentsize > f.size() || shstrndx >= shnum)
        return false;
    auto sec = [&](int i, uint64_t& off, uint64_t& size, uint32_t& name) {
        const size_t s = shoff + static_cast<size_t>(i) * shentsize;
        name = rd<uint32_t>(f, s);
        off = is64 ? rd<uint64_t>(f, s + 0x18) : rd<uint32_t>(f, s + 0x10);
        size = is64 ? rd<uint64_t>(f, s + 0x20) : rd<uint32_t>(f, s + 0x14);
    };
    uint64_t stroff, strsize;
    uint32_t dummy;
    sec(shstrndx, stroff, strsize, dummy);
    for (int i = 0; i < shnum; ++i) {
        uint64_t off, size;
        uint32_t name;
        sec(i, off, size, name);
        // Six bytes are ".text" and its terminator. A name starting closer to the end of the file
        // cannot match, and strcmp needs no more than these six to decide.
        if (stroff + name + 6 > f.size()) continue;
        if (std::strcmp(reinterpret_cast<const char*>(&f[stroff + name]), ".text") != 0) continue;
        if (off + size > f.size()) return false;
        text.assign(f.begin() + static_cast<long>(off), f.begin() + static_cast<long>(off + size));
        return true;
    }
    return false;
}

// tolower is undefined for negative values other than EOF, hence the cast through unsigned char.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The mnemonic our text shows, in Zydis's spelling.
std::string our_mnemonic(const DecodedInstruction& insn) {
    std::string t = lower(insn.text);
    // Each prefix is tried once, in this order, so "lock repne x" loses both. The trailing space
    // keeps a mnemonic that merely begins with these letters intact.
    for (const char* p : {"lock ", "repne ", "repe ", "rep "})
        if (t.rfind(p, 0) == 0) t.erase(0, std::strlen(p));
    std::string m = t.substr(0, t.find_first_of(" ,"));
    const std::string remark = insn.remark;
    // The text of these string instructions lacks the operand size that Zydis puts in the name, so
    // it is taken from the start of the remark: "movs" with a remark beginning "Word" becomes
    // "movsw". Any other remark gives "d".
    if (m == "movs" || m == "cmps" || m == "stos" || m == "lods" || m == "scas") {
        const char* kw = remark.rfind("Byte", 0) == 0   ? "b"
                         : remark.rfind("Word", 0) == 0 ? "w"
                                                        : "d";
        m += kw;
    }
    // Looked up once, so a result is not mapped again: the right side must already be Zydis's
    // final spelling. Many pairs are two names of one condition, as jge and jnl.
    static const std::map<std::string, std::string> kSynonyms = {
        {"ja", "jnbe"},
        {"jge", "jnl"},
        {"jg", "jnle"},
        {"jpe", "jp"},
        {"jpo", "jnp"},
        {"cmove", "cmovz"},
        {"cmovne", "cmovnz"},
        {"cmova", "cmovnbe"},
        {"cmovge", "cmovnl"},
        {"cmovg", "cmovnle"},
        {"cmovpe", "cmovp"},
        {"cmovpo", "cmovnp"},
        {"sete", "setz"},
        {"setne", "setnz"},
        {"seta", "setnbe"},
        {"setge", "setnl"},
        {"setg", "setnle"},
        {"setpe", "setp"},
        {"setpo", "setnp"},
        {"wait", "fwait"},
        {"fstsw", "fnstsw"},
        {"fstenv", "fnstenv"},
        {"fstcw", "fnstcw"},
        {"fsave", "fnsave"},
        {"fclex", "fnclex"},
        {"finit", "fninit"},
        {"retf", "ret"},
        {"jecxz", "jecxz"},
        {"sal", "shl"},
        {"feni", "feni8087_nop"},
        {"fdisi", "fdisi8087_nop"},
        {"pushfw", "pushf"},
        {"popfw", "popf"},
        {"iretw", "iret"},
        {"fsetpm", "fsetpm287_nop"},
    };
    if (auto it = kSynonyms.find(m); it != kSynonyms.end()) m = it->second;
    // The compare predicates are one mnemonic with an immediate for Zydis.
    static const char* kPredicates[] = {"eq", "lt", "le", "unord", "neq", "nlt", "nle", "ord"};
    // More than five characters means something stands between "cmp" and the two-letter suffix.
    // "cmpneqsd" splits into "neq" and "sd" and becomes "cmpsd"; "cmpps" is left alone, and
    // "cmpxchg" fails the suffix test.
    if (m.rfind("cmp", 0) == 0 && m.size() > 5) {
        const std::string tail = m.substr(m.size() - 2);
        const std::string mid = m.substr(3, m.size() - 5);
        if (tail == "ps" || tail == "ss" || tail == "pd" || tail == "sd")
            for (const char* p : kPredicates)
                if (mid == p) m = "cmp" + tail;
    }
    return m;
}

std::string zydis_mnemonic(const ZydisDecodedInstruction& z) {
    std::string m = lower(ZydisMnemonicGetString(z.mnemonic));
    return m;
}

// One tally collects all files of one width. The maps go from a kind of difference to its count
// and the first example seen.
struct Tally {
    uint64_t zydis_starts = 0, shared_starts = 0, compared = 0, same_mnemonic = 0;
    uint64_t our_instructions = 0;
    std::map<std::string, std::pair<uint64_t, std::string>> boundary, mnemonic;
};

// Every byte becomes two digits and a space, which with the terminator fills b exactly. The
// trailing space stays and separates the bytes from the "->" the callers append.
std::string hex_of(const uint8_t* p, size_t n) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02X ", p[i]);
        s += b;
    }
    return s;
}

// Zydis sweeps first and leaves its lengths and validity by offset; our sweep then looks itself up
// in those tables. Neither sweep is realigned to the other after a difference. Counts are added to
// t, not reset.
void compare(const std::vector<uint8_t>& text, bool is64, Tally& t) {
    ZydisDecoder dec;
    ZydisDecoderInit(&dec, is64 ? ZYDIS_MACHINE_MODE_LONG_64 : ZYDIS_MACHINE_MODE_LEGACY_32,
                     is64 ? ZYDIS_STACK_WIDTH_64 : ZYDIS_STACK_WIDTH_32);
    const size_t n = text.size();
    // Zydis's sweep.
    std::vector<uint8_t> zlen(n + 1, 0);  // length at each Zydis start (0 = not a start)
    // Tells a one-byte instruction from an undefined byte, as both have length 1 in zlen.
    std::vector<uint8_t> zvalid(n + 1, 0);
    for (size_t at = 0; at < n;) {
        ZydisDecodedInstruction z;
        bool ok = ZYAN_SUCCESS(
            ZydisDecoderDecodeInstruction(&dec, nullptr, text.data() + at, n - at, &z));
        // Knights Corner's own encodings (jkzd, jknzd, ...) are no x86-64
        // instructions by the SDM: with --no-knc Zydis's sweep skips them as
        // undefined bytes, which is what a listing of x86-64 code should do.
        if (ok && g_no_knc &&
            (z.meta.isa_ext == ZYDIS_ISA_EXT_KNC || z.meta.isa_ext == ZYDIS_ISA_EXT_KNCE ||
             z.meta.isa_ext == ZYDIS_ISA_EXT_KNCV))
            ok = false;
        // An undefined encoding counts as one byte, so the sweep always advances and the next byte
        // becomes a start of its own.
        const size_t len = ok ? z.length : 1;
        zlen[at] = static_cast<uint8_t>(len);
        zvalid[at] = ok;
        ++t.zydis_starts;
        at += len;
    }
    const CpuMode mode = is64 ? CpuMode::Bits64 : CpuMode::Bits32;
    korvane::for_each_instruction(
        text.data(), static_cast<uint32_t>(n), 0, static_cast<uint32_t>(n), false, mode,
        [&](const DecodedInstruction& insn) {
            // Listing addresses begin at a fixed base; taking it off gives the offset that indexes
            // text and zlen.
            const size_t at = insn.address - korvane::kListingBaseAddress;
            const size_t len = insn.opcode_size + insn.prefix_size;
            ++t.our_instructions;
            // Our starts that Zydis does not share are passed over here. The reverse case, a Zydis
            // start we missed, shows only as zydis_starts minus shared_starts in main's report.
            if (at < n && zlen[at]) {
                ++t.shared_starts;
                const bool ours_valid = std::strncmp(insn.text, "???", 3) != 0 &&
                                        std::strncmp(insn.remark, "Prefix ", 7) != 0;
                if (len == zlen[at] && ours_valid && zvalid[at]) {
                    ZydisDecodedInstruction z;
                    // The first sweep kept only lengths, so the instruction is decoded again. The
                    // status needs no check: zvalid records that the same call on the same bytes
                    // succeeded.
                    ZydisDecoderDecodeInstruction(&dec, nullptr, text.data() + at, n - at, &z);
                    ++t.compared;
                    const std::string a = our_mnemonic(insn), b = zydis_mnemonic(z);
                    if (a == b) {
                        ++t.same_mnemonic;
                    } else {
                        auto& e = t.mnemonic[a + " / " + b];
                        // The example is built only when the count was zero, so later occurrences
                        // just add to the count.
                        if (e.first++ == 0)
                            e.second = hex_of(text.data() + at, len) + "-> " + insn.text;
                    }
                    return;
                }
                // Both sides undefined with equal length is agreement and is not recorded. A
                // 3-byte instruction of ours on a byte Zydis rejects gets the key "ours
                // zydis-invalid other-length".
                if (len != zlen[at] || ours_valid != static_cast<bool>(zvalid[at])) {
                    std::string key = std::string(ours_valid ? "ours " : "ours-invalid ") +
                                      (zvalid[at] ? "zydis " : "zydis-invalid ") +
                                      (len == zlen[at] ? "same-length" : "other-length");
                    std::string theirs;
                    if (zvalid[at]) {
                        ZydisDecodedInstruction z;
                        ZydisDecoderDecodeInstruction(&dec, nullptr, text.data() + at, n - at, &z);
                        theirs = " / " + zydis_mnemonic(z);
                    }
                    auto& e = t.boundary[key + " " + our_mnemonic(insn) + theirs];
                    // The dump covers the longer of the two lengths, so the bytes behind either
                    // reading can be seen.
                    if (e.first++ == 0)
                        e.second = hex_of(text.data() + at, std::max<size_t>(len, zlen[at])) +
                                   "-> \"" + insn.text + "\" " + insn.remark + " (" +
                                   std::to_string(len) + " vs " + std::to_string(zlen[at]) + ")";
                }
            }
        });
}

void print_top(const char* title, const std::map<std::string, std::pair<uint64_t, std::string>>& m,
               size_t limit) {
    std::vector<std::pair<uint64_t, std::string>> v;
    for (const auto& [k, e] : m) v.push_back({e.first, k + "    e.g. " + e.second});
    // Sorting through reverse iterators puts the highest count first; equal counts fall in reverse
    // order of their text.
    std::sort(v.rbegin(), v.rend());
    std::printf("  %s (%zu kinds):\n", title, v.size());
    for (size_t i = 0; i < v.size() && i < limit; ++i)
        std::printf("    %8llu  %s\n", static_cast<unsigned long long>(v[i].first),
                    v[i].second.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    size_t limit = 25;
    int first = 1;
    // Recognised only as the first argument; anywhere else it would be taken for a file path.
    if (argc > 1 && std::strcmp(argv[1], "--no-knc") == 0) {
        g_no_knc = true;
        first = 2;
    }
    std::printf("%s\n",
                g_no_knc ? "Zydis without its Knights Corner encodings" : "Zydis as it stands");
    // The file list is walked once per width, each time with a fresh tally, so 32-bit and 64-bit
    // results never mix.
    for (int mode64 = 0; mode64 < 2; ++mode64) {
        Tally t;
        uint64_t bytes = 0;
        int files = 0;
        for (int i = first; i < argc; ++i) {
            std::vector<uint8_t> text;
            bool is64 = false;
            // Files that elf_text refuses are skipped without a message, just like those of the
            // other width.
            if (!elf_text(argv[i], text, is64) || is64 != static_cast<bool>(mode64)) continue;
            compare(text, is64, t);
            bytes += text.size();
            ++files;
        }
        if (!files) continue;
        std::printf("%s: %d files, %llu bytes of .text\n", mode64 ? "64-bit" : "32-bit", files,
                    static_cast<unsigned long long>(bytes));
        std::printf(
            "  boundaries: %.4f %% of Zydis's %llu instruction starts are ours (%llu differ)\n",
            100.0 * t.shared_starts / t.zydis_starts,
            static_cast<unsigned long long>(t.zydis_starts),
            static_cast<unsigned long long>(t.zydis_starts - t.shared_starts));
        // With nothing compared the divisor becomes 1, and the line reads 0.0000 % of 0.
        std::printf(
            "  mnemonics: %.4f %% of %llu instructions decoded alike by both (%llu differ)\n",
            100.0 * t.same_mnemonic / (t.compared ? t.compared : 1),
            static_cast<unsigned long long>(t.compared),
            static_cast<unsigned long long>(t.compared - t.same_mnemonic));
        print_top("boundary and validity differences at shared starts", t.boundary, limit);
        print_top("mnemonic differences (ours / zydis)", t.mnemonic, limit);
    }
    // Differences do not affect the exit status; the result is in the printed report alone.
    return 0;
}
