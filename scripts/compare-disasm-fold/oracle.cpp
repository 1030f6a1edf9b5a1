// The listing decoder against a reference build of itself: every field of
// every entry (text, remark, opcode_hex, opcode_size, prefix_size, the index
// it ends on, the address) on generated inputs and on the code of real
// libraries, in 16, 32 and 64-bit mode. The reference is the decoder frame
// and opcode families of a given commit, compiled beside today's table
// decoder (reference_api.cpp); built and run by scripts/compare-disasm-fold.sh,
// not part of CI.
//
// Inputs: every opcode byte and every 0F opcode under every ModRM byte with
// several SIB bytes and random tails; prefix runs (66 67 F2 F3 F0, segments,
// repeated and misplaced ones) before a spread of opcodes; each of those cut
// off at every length; listing walks over random bytes and over the .text of
// ELF files and the code sections of PE files.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "disasm/instruction.h"
#include "disasm/x86_decode.h"
#include "disasm/x86_format.h"
#include "reference_entry.h"

// The signature carries plain C types only. The caller's `out` must point to an existing
// X86Instruction and `mode` must be the number of a CpuMode, because both are simply cast.
extern "C" bool oracle_decode_x86(const uint8_t* code, size_t length, int mode, uint64_t address,
                                  void* out) {
    return korvane::decode_x86(code, length, static_cast<korvane::CpuMode>(mode), address,
                               *static_cast<korvane::X86Instruction*>(out));
}
// Takes an X86Instruction through a plain pointer, such as one filled by oracle_decode_x86. The
// formatter's return value is handed on unchanged.
extern "C" size_t oracle_format_x86(const void* insn, char* out, size_t capacity) {
    return korvane::format_x86(*static_cast<const korvane::X86Instruction*>(insn), out, capacity);
}
extern "C" const char* oracle_mnemonic_name(uint16_t mnemonic) {
    return korvane::x86_mnemonic_name(mnemonic);
}

namespace {

// One row of the final table. Every checked position raises `inputs`; `differences` leaves out the
// intended changes, which g_intended counts instead.
struct Tally {
    uint64_t inputs = 0, differences = 0;
};

// The key is the kind followed by the bit width, such as "cut-off 32". A std::map keeps the
// printed rows in a stable order.
std::map<std::string, Tally> g_tally;          // by input kind and mode
std::map<std::string, uint64_t> g_by_opcode;   // differences by "mode map opcode"
std::map<std::string, std::string> g_example;  // one example per opcode key
// Modes 0, 1 and 2 stand for 16, 32 and 64 bits. Only the first g_mode_count elements are used:
// after "--mode 64" the array is {2, 1, 2} with a count of 1, so just the 2 is read.
int g_modes[3] = {0, 1, 2};
int g_mode_count = 3;

// Decodes one position with today's decoder and puts the result in the same form that
// reference_decode gives, so that same() can compare the two.
void current_decode(OracleEntry& e, const uint8_t* code, uint32_t length, uint32_t index, int mode,
                    uint64_t address) {
    korvane::DecodedInstruction insn;
    korvane::reset_instruction(insn);
    insn.address = address;
    // The decoder moves this copy to the last byte of the instruction. The entry therefore records
    // where decoding ended, not where it began, and callers add 1 to reach the next instruction.
    uint32_t i = index;
    korvane::decode_instruction(insn, code, length, i, static_cast<korvane::CpuMode>(mode));
    fill_entry(e, insn, i);
}

// "32 1B 8B" / "32 0F AF": the mode and the opcode after the prefixes.
std::string opcode_key(const uint8_t* code, uint32_t length, uint32_t index, int mode) {
    // Skips at most 14 prefix bytes, since an x86 instruction has at most 15 bytes. 40 to 4F count
    // as prefixes in 64-bit mode only: 48 8B gives "64 1B 8B" there, but "32 1B 48" in 32-bit
    // mode, where 48 is an opcode itself.
    uint32_t i = index;
    while (i < length && i < index + 14) {
        const uint8_t b = code[i];
        if (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 ||
            b == 0x66 || b == 0x67 || b == 0xF0 || b == 0xF2 || b == 0xF3 ||
            (mode == 2 && (b & 0xF0) == 0x40))
            ++i;
        else
            break;
    }
    char key[32];
    const int bits = mode == 0 ? 16 : mode == 1 ? 32 : 64;
    // Input that ends within its prefixes has no opcode and gets a key such as "32 prefixes". A 0F
    // that is the last byte has no second opcode byte to show and is filed as "32 1B 0F".
    if (i >= length)
        std::snprintf(key, sizeof key, "%d prefixes", bits);
    else if (code[i] == 0x0F && i + 1 < length)
        std::snprintf(key, sizeof key, "%d 0F %02X", bits, code[i + 1]);
    else
        std::snprintf(key, sizeof key, "%d 1B %02X", bits, code[i]);
    return key;
}

std::string describe(const OracleEntry& e) {
    char buf[700];
    std::snprintf(buf, sizeof buf, "text=\"%s\" remark=\"%s\" hex=\"%s\" op=%u pre=%u end=%u",
                  e.text, e.remark, e.opcode_hex, e.opcode_size, e.prefix_size, e.index);
    return buf;
}

// Texts the listing changed on purpose: the reference's text, today's, and why.
struct Intended {
    // Both texts must match in full, so an entry here excuses one exact change and not a family of
    // similar ones.
    const char* ref_text;
    const char* now_text;
    const char* why;
};
constexpr Intended kIntended[] = {
    {"fisubr st(1)", "fucompp", "DA E9 is fucompp (Intel SDM); the x87 table had no row for it"},
};
// Counts intended changes once per position and mode. They are reported at the end but do not
// affect the exit status.
uint64_t g_intended = 0;

// The moves to and from control and debug registers (0F 20-23) ignore mod:
// with a memory ModRM they decode whole (were a two-byte "???").
bool control_move_mended(const OracleEntry& a, const OracleEntry& b, const uint8_t* op,
                         const uint8_t* end) {
    // The length test comes first so that op[0] to op[2] can be read. The mask FC keeps 20 to 23
    // together (23 & FC = 20, but 24 & FC = 24), and a ModRM below C0 is a memory form. Sizes and
    // end index are not compared, because a whole instruction must differ from a two-byte one.
    return end - op >= 3 && op[0] == 0x0F && (op[1] & 0xFC) == 0x20 && op[2] < 0xC0 &&
           std::strcmp(a.text, "???") == 0 && std::strncmp(b.text, "mov ", 4) == 0;
}

// Excuses a listed change of text only when the remark, hex, sizes and end index all agree. A row
// whose length also changed is still counted as a difference.
bool intended(const OracleEntry& a, const OracleEntry& b) {
    for (const Intended& c : kIntended)
        if (std::strcmp(a.text, c.ref_text) == 0 && std::strcmp(b.text, c.now_text) == 0 &&
            std::strcmp(a.remark, b.remark) == 0 && std::strcmp(a.opcode_hex, b.opcode_hex) == 0 &&
            a.opcode_size == b.opcode_size && a.prefix_size == b.prefix_size && a.index == b.index)
            return true;
    return false;
}

// The strings are compared up to their terminators, so bytes left over behind them in the buffers
// do not matter.
bool same(const OracleEntry& a, const OracleEntry& b) {
    return std::strcmp(a.text, b.text) == 0 && std::strcmp(a.remark, b.remark) == 0 &&
           std::strcmp(a.opcode_hex, b.opcode_hex) == 0 && a.opcode_size == b.opcode_size &&
           a.prefix_size == b.prefix_size && a.index == b.index && a.address == b.address;
}

// Compares one position; gives the reference's entry.
OracleEntry check(const char* kind, const uint8_t* code, uint32_t length, uint32_t index, int mode,
                  uint64_t address) {
    // Both decoders get the same bytes, start and address. The result is tallied and classified
    // here, and the reference's entry goes back to the caller whatever today's decoder said, so a
    // walk stays on the reference's path and one difference does not shift all later positions.
    OracleEntry ref, now;
    reference_decode(ref, code, length, index, mode, address);
    current_decode(now, code, length, index, mode, address);
    const int bits = mode == 0 ? 16 : mode == 1 ? 32 : 64;
    Tally& t = g_tally[std::string(kind) + " " + std::to_string(bits)];
    ++t.inputs;
    // Finds the opcode for control_move_mended. The bytes 40 to 4F are not skipped, as that test
    // is used in 32-bit mode only, where they are opcodes. The pointer may stop at the end of the
    // input.
    const uint8_t* op = code + index;
    while (op < code + length && op < code + index + 14 &&
           (*op == 0x26 || *op == 0x2E || *op == 0x36 || *op == 0x3E || *op == 0x64 ||
            *op == 0x65 || *op == 0x66 || *op == 0x67 || *op == 0xF0 || *op == 0xF2 || *op == 0xF3))
        ++op;
    // The control register exception holds in 32-bit mode alone; the same change in 16 or 64-bit
    // mode counts as a difference unless the kIntended table lists it.
    if (!same(ref, now) && mode == 1 && control_move_mended(ref, now, op, code + length)) {
        ++g_intended;
    } else if (!same(ref, now) && intended(ref, now)) {
        ++g_intended;
    } else if (!same(ref, now)) {
        ++t.differences;
        const std::string key = opcode_key(code, length, index, mode);
        // The old count is tested, so only the first difference under a key builds an example.
        // Later ones just raise the count, which keeps a large run with many differences small in
        // memory.
        if (g_by_opcode[key]++ == 0) {
            std::string bytes;
            char h[4];
            // Shows at most 16 bytes, one more than the longest instruction. Each takes two
            // digits, a blank and the null, which exactly fills h.
            for (uint32_t i = index; i < length && i < index + 16; ++i) {
                std::snprintf(h, sizeof h, "%02X ", code[i]);
                bytes += h;
            }
            g_example[key] = bytes + "(length " + std::to_string(length - index) + ")\n    ref " +
                             describe(ref) + "\n    now " + describe(now);
        }
    }
    return ref;
}

// Checks the input from its first byte in each selected mode, always at address 0x401000, so
// relative targets come out the same from run to run.
void check_all_modes(const char* kind, const uint8_t* code, uint32_t length) {
    for (int m = 0; m < g_mode_count; ++m) check(kind, code, length, 0, g_modes[m], 0x401000);
}

// Every cut-off length of an input too.
void check_with_cuts(const char* kind, const uint8_t* code, uint32_t length) {
    // The full length is tallied under the caller's kind and the shorter ones under "cut-off",
    // whatever the kind. An input of 17 bytes gives 1 + 16 = 17 checks per mode.
    check_all_modes(kind, code, length);
    for (uint32_t n = 1; n < length; ++n) check_all_modes("cut-off", code, n);
}

// Runs through 256 opcodes, 256 ModRM bytes and 5 SIB bytes, which makes 327,680 inputs for each
// mode.
void opcode_sweep(std::mt19937& rng, bool two_byte) {
    const char* kind = two_byte ? "0F xx ModRM SIB" : "1B ModRM SIB";
    // The last four have index field 4, which means no index, under different scales and with base
    // 4 or 5. These are the special cases of SIB decoding; 00 is the ordinary form. Where the
    // ModRM byte asks for no SIB, the value is simply the next byte of the instruction.
    static constexpr uint8_t kSib[] = {0x00, 0x24, 0x25, 0x65, 0xE5};
    uint8_t code[20];
    for (int op = 0; op < 256; ++op)
        for (int modrm = 0; modrm < 256; ++modrm)
            for (uint8_t sib : kSib) {
                // The fixed part is 3 bytes, or 4 with the 0F. The random tail fills up to 20,
                // more than the longest instruction, so nothing here is cut short.
                int at = 0;
                if (two_byte) code[at++] = 0x0F;
                code[at++] = static_cast<uint8_t>(op);
                code[at++] = static_cast<uint8_t>(modrm);
                code[at++] = sib;
                while (at < 20) code[at++] = static_cast<uint8_t>(rng());
                check_all_modes(kind, code, sizeof code);
            }
}

void prefix_sweep(std::mt19937& rng) {
    // These 38 runs, each before both opcode maps, 256 opcodes and 10 ModRM bytes, make 194,560
    // inputs before the cut-off lengths are added.
    static const std::vector<std::vector<uint8_t>> kRuns = {{0x66},
                                                            {0x67},
                                                            {0xF2},
                                                            {0xF3},
                                                            {0xF0},
                                                            {0x2E},
                                                            {0x3E},
                                                            {0x26},
                                                            {0x36},
                                                            {0x64},
                                                            {0x65},
                                                            {0x66, 0x67},
                                                            {0x67, 0x66},
                                                            {0xF0, 0x66},
                                                            {0x66, 0xF0},
                                                            {0xF3, 0x66},
                                                            {0x66, 0xF3},
                                                            {0xF2, 0x66},
                                                            {0x66, 0xF2},
                                                            {0xF2, 0xF3},
                                                            {0xF3, 0xF2},
                                                            {0x66, 0x66},
                                                            {0x67, 0x67},
                                                            {0xF0, 0xF0},
                                                            {0xF3, 0xF3},
                                                            {0x2E, 0x3E},
                                                            {0x2E, 0x66, 0x3E},
                                                            {0x64, 0x67, 0x66, 0x65},
                                                            {0xF0, 0x66, 0x66},
                                                            {0x66, 0xF3, 0xF3},
                                                            {0xF0, 0xF3},
                                                            {0xF3, 0xF0},
                                                            {0x64, 0xF3},
                                                            {0xF3, 0x64},
                                                            {0x66, 0x67, 0xF0, 0x2E, 0xF3},
                                                            {0x2E, 0xF0, 0x66, 0x67, 0x3E},
                                                            {0x66, 0x2E, 0x66},
                                                            {0xF2, 0x2E, 0xF2}};
    // In 32-bit addressing the first six are memory forms: plain base, SIB, bare disp32, disp8,
    // SIB with disp32, and base with disp32. The last four have mod 3 and name registers.
    static constexpr uint8_t kModrm[] = {0x00, 0x04, 0x05, 0x45, 0x84,
                                         0x80, 0xC0, 0xC9, 0xE3, 0xFF};
    // The longest run has 5 bytes, so with 0F, opcode and ModRM at most 8 are fixed and at least
    // 16 are random. The cut-off inputs use run length + 12, at most 17, which stays within the
    // buffer.
    uint8_t code[24];
    for (const auto& run : kRuns)
        for (int two = 0; two < 2; ++two)
            for (int op = 0; op < 256; ++op)
                for (uint8_t modrm : kModrm) {
                    int at = 0;
                    for (uint8_t p : run) code[at++] = p;
                    if (two) code[at++] = 0x0F;
                    code[at++] = static_cast<uint8_t>(op);
                    code[at++] = modrm;
                    while (at < 24) code[at++] = static_cast<uint8_t>(rng());
                    // Cut-off lengths for one ModRM of each opcode (they cost a decode each).
                    if (modrm == 0x84 || modrm == 0xC0)
                        check_with_cuts("prefixes", code, static_cast<uint32_t>(run.size()) + 12);
                    else
                        check_all_modes("prefixes", code, sizeof code);
                }
}

// A listing walk: every position the reference lists, in each mode.
void walk(const char* kind, const uint8_t* code, uint32_t length) {
    for (int m = 0; m < g_mode_count; ++m) {
        uint32_t index = 0;
        uint64_t address = 0x401000;
        while (index < length) {
            const OracleEntry ref = check(kind, code, length, index, g_modes[m], address);
            // Address and index advance by separate fields of the entry: the address by the two
            // sizes, the index to the byte after the one the entry ended on. An entry that ends on
            // index 4 is followed by one at index 5.
            address += ref.opcode_size + ref.prefix_size;
            index = ref.index + 1;
        }
    }
}

template <typename T>
T rd(const std::vector<uint8_t>& f, size_t at) {
    // Reads a little-endian number byte by byte, whatever the host's byte order or the alignment.
    // Bytes past the end of the file count as zero, so a short header gives small values instead
    // of a read outside the vector. The bytes 50 45 00 00 give 0x4550.
    T v = 0;
    for (size_t i = 0; i < sizeof(T) && at + i < f.size(); ++i)
        v |= static_cast<T>(static_cast<T>(f[at + i]) << (8 * i));
    return v;
}

// The .text of an ELF file or the code sections of a PE file, joined.
bool code_of(const std::string& path, std::vector<uint8_t>& code) {
    // A file that cannot be opened leaves the vector empty, matches neither format and ends in
    // false. Code is appended to the caller's vector, so that vector should be empty at the start.
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The literal is split because a hex escape takes in every hex digit that follows: written as
    // one, the E of ELF would become part of it.
    if (f.size() >= 64 && std::memcmp(f.data(),
                                      "\x7F"
                                      "ELF",
                                      4) == 0) {
        // Byte 4 of the header is the ELF class, and 2 means 64-bit. It selects the offsets and
        // the field widths for everything read below.
        const bool is64 = f[4] == 2;
        const uint64_t shoff = is64 ? rd<uint64_t>(f, 0x28) : rd<uint32_t>(f, 0x20);
        const uint16_t shentsize = rd<uint16_t>(f, is64 ? 0x3A : 0x2E);
        const uint16_t shnum = rd<uint16_t>(f, is64 ? 0x3C : 0x30);
        for (int i = 0; i < shnum; ++i) {
            const size_t s = shoff + static_cast<size_t>(i) * shentsize;
            const uint32_t type = rd<uint32_t>(f, s + 4);
            const uint64_t flags = is64 ? rd<uint64_t>(f, s + 8) : rd<uint32_t>(f, s + 8);
            const uint64_t off = is64 ? rd<uint64_t>(f, s + 0x18) : rd<uint32_t>(f, s + 0x10);
            const uint64_t size = is64 ? rd<uint64_t>(f, s + 0x20) : rd<uint32_t>(f, s + 0x14);
            // Sections are chosen by type 1 (program data) and flag 4 (executable), not by name,
            // so .init or .plt come along with .text. One that reaches past the end of the file is
            // left out.
            if (type == 1 && (flags & 4) && off + size <= f.size())
                code.insert(code.end(), f.begin() + static_cast<long>(off),
                            f.begin() + static_cast<long>(off + size));
        }
        return !code.empty();
    }
    if (f.size() >= 0x40 && f[0] == 'M' && f[1] == 'Z') {
        // The number at 3C locates the PE signature, 4 bytes followed by a file header of 20. That
        // makes the 24 used here and in the section offset below.
        const uint32_t pe = rd<uint32_t>(f, 0x3C);
        if (pe + 24 > f.size() || rd<uint32_t>(f, pe) != 0x4550) return false;
        const uint16_t sections = rd<uint16_t>(f, pe + 6);
        const uint16_t optional = rd<uint16_t>(f, pe + 20);
        for (int i = 0; i < sections; ++i) {
            // The section table follows the optional header, 40 bytes a row. With the signature at
            // 0x80 and an optional header of 0xE0 bytes, the first row is at 128 + 24 + 224 = 376
            // and the second at 416.
            const size_t s = pe + 24 + optional + static_cast<size_t>(i) * 40;
            if (s + 40 > f.size()) break;
            const uint32_t raw_size = rd<uint32_t>(f, s + 16), raw = rd<uint32_t>(f, s + 20);
            const uint32_t characteristics = rd<uint32_t>(f, s + 36);
            // Flag 0x20 marks a section that contains code. The sum is formed in 64 bits because
            // two 32-bit values could wrap and seem to fit the file.
            if ((characteristics & 0x20) && static_cast<uint64_t>(raw) + raw_size <= f.size())
                code.insert(code.end(), f.begin() + raw, f.begin() + raw + raw_size);
        }
        return !code.empty();
    }
    return false;
}

// The golden fixture: the reference's entry for each of a few thousand
// inputs chosen to cover every row form and the listing's quirks, one line
// each: bytes, then every field, tab-separated.
void write_golden(const char* path) {
    // Failing to open the output ends the program with status 2, distinct from the 1 that main
    // returns for differences.
    std::FILE* out = std::fopen(path, "w");
    if (!out) {
        std::perror(path);
        std::exit(2);
    }
    std::fprintf(out,
                 "# The 32-bit listing's entries, generated from the listing's opcode families\n"
                 "# (scripts/compare-disasm-fold.sh --golden): bytes, text, remark, hex,\n"
                 "# opcode_size, prefix_size, bytes consumed; address 00401000. Checked by\n"
                 "# tests/disasm/test_golden_listing.cpp.\n");
    // A fixed seed makes the file repeatable. The tails are drawn in the order of the emit calls,
    // so a row inserted early changes the random bytes of the rows after it.
    std::mt19937 rng(2027);
    auto emit = [&](std::vector<uint8_t> bytes) {
        // Writes one line for the given bytes, always decoded in 32-bit mode from index 0. The
        // reference's entry is written unless the change was intended, in which case today's takes
        // its place.
        OracleEntry e, now;
        const uint32_t n = static_cast<uint32_t>(bytes.size());
        reference_decode(e, bytes.data(), n, 0, 1, 0x401000);
        // The texts changed on purpose are today's.
        current_decode(now, bytes.data(), n, 0, 1, 0x401000);
        const uint8_t* op = bytes.data();
        while (op < bytes.data() + n && (*op == 0x26 || *op == 0x2E || *op == 0x36 || *op == 0x3E ||
                                         *op == 0x64 || *op == 0x65 || *op == 0x66 || *op == 0x67 ||
                                         *op == 0xF0 || *op == 0xF2 || *op == 0xF3))
            ++op;
        // A difference that is not intended is reported on stderr, but the line is still written
        // with the reference's entry.
        if (!same(e, now)) {
            if (intended(e, now) || control_move_mended(e, now, op, bytes.data() + n))
                e = now;
            else
                std::fprintf(stderr, "golden: today's listing differs at %s\n",
                             describe(e).c_str());
        }
        for (uint8_t b : bytes) std::fprintf(out, "%02X", b);
        // The entry ends on the index of its last byte and decoding began at 0, so index + 1 is
        // the number of bytes consumed.
        std::fprintf(out, "\t%s\t%s\t%s\t%u\t%u\t%u\n", e.text, e.remark, e.opcode_hex,
                     e.opcode_size, e.prefix_size, e.index + 1);
    };
    // Fills a copy with random bytes up to `to` bytes in all; input that is already that long
    // comes back as it is.
    auto tail = [&](std::vector<uint8_t> v, size_t to) {
        while (v.size() < to) v.push_back(static_cast<uint8_t>(rng()));
        return v;
    };
    // All three have reg field 0, so a register number can be put in with an or: reg 3 turns 45
    // into 45 | 18 = 5D.
    static constexpr uint8_t kModrms[] = {0x45, 0x84, 0xC1};
    // Whether an opcode takes ModRM: its length changes with the addressing form.
    auto takes_modrm = [&](std::vector<uint8_t> head) {
        // The two inputs differ only in the byte after the opcode. For 8B, C0 is a register form
        // that ends on index 1, while 84 brings a SIB byte and a disp32 and ends on index 6. For
        // B8 that byte belongs to the immediate, so both end on index 4.
        OracleEntry a, b;
        std::vector<uint8_t> x = head, y = head;
        x.insert(x.end(), {0xC0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
        y.insert(y.end(), {0x84, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
        reference_decode(a, x.data(), static_cast<uint32_t>(x.size()), 0, 1, 0x401000);
        reference_decode(b, y.data(), static_cast<uint32_t>(y.size()), 0, 1, 0x401000);
        return a.index != b.index;
    };
    for (int op = 0; op < 256; ++op) {
        // Here 0 stands for no prefix and is not written to the input.
        for (uint8_t pre : {0x00, 0x66, 0x67}) {
            std::vector<uint8_t> v;
            if (pre) v.push_back(pre);
            v.push_back(static_cast<uint8_t>(op));
            emit(tail(v, v.size() + 10));
        }
        // The ModRM forms: every reg field under a register, a disp8 and a SIB
        // disp32 form.
        if (takes_modrm({static_cast<uint8_t>(op)}))
            for (int reg = 0; reg < 8; ++reg)
                for (uint8_t m : kModrms)
                    emit(tail({static_cast<uint8_t>(op), static_cast<uint8_t>(m | reg << 3)}, 12));
        // The two-byte map: register and memory forms, with each mandatory prefix.
        for (uint8_t pre : {0x00, 0x66, 0xF3, 0xF2})
            for (uint8_t m : {0x45, 0xC1}) {
                std::vector<uint8_t> v;
                if (pre) v.push_back(pre);
                v.push_back(0x0F);
                v.push_back(static_cast<uint8_t>(op));
                v.push_back(m);
                emit(tail(v, v.size() + 9));
            }
        // ModRM 04 with a reg field has mod 0 and rm 4, so the first random byte of the tail is
        // used as the SIB byte.
        if (takes_modrm({0x0F, static_cast<uint8_t>(op)}))
            for (int reg = 0; reg < 8; ++reg)
                emit(tail({0x0F, static_cast<uint8_t>(op), static_cast<uint8_t>(0x04 | reg << 3)},
                          12));
    }
    // x87 register forms, every one.
    for (int op = 0xD8; op <= 0xDF; ++op)
        for (int m = 0xC0; m <= 0xFF; ++m)
            emit({static_cast<uint8_t>(op), static_cast<uint8_t>(m)});
    // Prefix runs, repeated and misplaced prefixes, before a few opcodes.
    static const std::vector<std::vector<uint8_t>> kRuns = {{0x66, 0x66},
                                                            {0x67, 0x67},
                                                            {0xF0, 0xF0},
                                                            {0xF3, 0xF3},
                                                            {0x2E, 0x3E},
                                                            {0x2E, 0x66, 0x3E},
                                                            {0xF0, 0x66, 0x66},
                                                            {0x66, 0xF3, 0xF3},
                                                            {0xF0, 0xF3},
                                                            {0xF3, 0xF0},
                                                            {0x64, 0xF3},
                                                            {0xF3, 0x64},
                                                            {0x66, 0x67, 0xF0, 0x2E, 0xF3},
                                                            {0x2E, 0xF0, 0x66, 0x67, 0x3E},
                                                            {0xF2, 0xF3},
                                                            {0x26},
                                                            {0x36, 0x67},
                                                            {0xF0},
                                                            {0xF2},
                                                            {0xF3}};
    // Together with the 20 runs above, these 14 give 280 lines. They include string instructions,
    // a memory add and 0F 10, on which repeat, lock and size prefixes act differently. 74 FE jumps
    // back by its own length of 2.
    static const std::vector<std::vector<uint8_t>> kOps = {{0x90},
                                                           {0xA4},
                                                           {0xA7},
                                                           {0xAB},
                                                           {0xAD},
                                                           {0xAE},
                                                           {0x6D},
                                                           {0x01, 0x00},
                                                           {0x8B, 0x45, 0xFC},
                                                           {0x0F, 0x10, 0xC1},
                                                           {0x0F, 0xAF, 0x04, 0x24},
                                                           {0xC2, 0x00, 0xA0},
                                                           {0xE8},
                                                           {0x74, 0xFE}};
    for (const auto& run : kRuns)
        for (const auto& op : kOps) {
            std::vector<uint8_t> v = run;
            v.insert(v.end(), op.begin(), op.end());
            emit(tail(v, v.size() + 6));
        }
    // Cut off at every length.
    static const std::vector<std::vector<uint8_t>> kCut = {
        {0x66, 0x81, 0x84, 0x88, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
        {0xF3, 0x0F, 0x10, 0x84, 0x24, 0x11, 0x22, 0x33, 0x44},
        {0x9A, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
        {0x0F, 0x1F, 0x44, 0x00, 0x00},
        {0xC8, 0x10, 0x00, 0x01},
        {0xF0, 0xF3, 0x0F, 0xC7, 0x4C, 0x24, 0x10}};
    // These inputs go to emit without a tail, since padding would hide the cut. The six sequences
    // have 10, 9, 7, 5, 4 and 7 bytes and so give 42 lines.
    for (const auto& v : kCut)
        for (size_t n = 1; n <= v.size(); ++n) emit(std::vector<uint8_t>(v.begin(), v.begin() + n));
    std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
    // By default the sweeps and the random walk run in all three modes. An argument that matches
    // no option is taken as a file path, and so is an option whose value is missing at the end of
    // the line.
    bool generated = true;
    uint32_t random_bytes = 1u << 22;
    std::vector<std::string> files;
    size_t max_examples = 40;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--mode" && i + 1 < argc) {
            const int bits = std::atoi(argv[++i]);
            // Any number other than 16 or 64 selects 32-bit mode.
            g_modes[0] = bits == 16 ? 0 : bits == 64 ? 2 : 1;
            g_mode_count = 1;
        } else if (a == "--golden" && i + 1 < argc) {
            // Writes the fixture and leaves at once: no comparison runs, and arguments that follow
            // are not read.
            write_golden(argv[++i]);
            return 0;
        } else if (a == "--files-only") {
            generated = false;
            random_bytes = 0;
        } else if (a == "--examples" && i + 1 < argc) {
            max_examples = static_cast<size_t>(std::atoi(argv[++i]));
        } else {
            files.push_back(a);
        }
    }
    // One generator feeds the sweeps and then the noise, so runs with the same options compare the
    // same bytes. An input added to a sweep changes all the random bytes drawn later.
    std::mt19937 rng(23);
    if (generated) {
        opcode_sweep(rng, false);
        opcode_sweep(rng, true);
        prefix_sweep(rng);
    }
    if (random_bytes) {
        std::vector<uint8_t> noise(random_bytes);
        for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
        walk("random walk", noise.data(), random_bytes);
    }
    uint64_t file_bytes = 0;
    int file_count = 0;
    for (const std::string& path : files) {
        std::vector<uint8_t> code;
        // A file that is neither ELF nor PE, or has no code sections, is passed over and not
        // counted in the totals.
        if (!code_of(path, code)) continue;
        // Listings take 32-bit lengths; the oracle walks large sections in pieces.
        for (size_t at = 0; at < code.size(); at += 1u << 24) {
            // A piece has at most 16,777,216 bytes; 40,000,000 bytes make two full pieces and one
            // of 6,445,568. An instruction may be split at a border, but both decoders see the
            // same split, so the comparison still holds. Each piece starts again at address
            // 0x401000.
            const uint32_t n = static_cast<uint32_t>(std::min<size_t>(code.size() - at, 1u << 24));
            walk("library code", code.data() + at, n);
        }
        file_bytes += code.size();
        ++file_count;
    }
    uint64_t inputs = 0, differences = 0;
    std::printf("%-24s %12s %12s\n", "inputs (mode)", "compared", "different");
    for (const auto& [kind, t] : g_tally) {
        std::printf("%-24s %12llu %12llu\n", kind.c_str(),
                    static_cast<unsigned long long>(t.inputs),
                    static_cast<unsigned long long>(t.differences));
        inputs += t.inputs;
        differences += t.differences;
    }
    std::printf("%-24s %12llu %12llu   (%d files, %llu code bytes)\n", "all",
                static_cast<unsigned long long>(inputs),
                static_cast<unsigned long long>(differences), file_count,
                static_cast<unsigned long long>(file_bytes));
    if (g_intended) {
        std::printf("%-24s %12llu   (not counted above:", "intended changes",
                    static_cast<unsigned long long>(g_intended));
        for (const Intended& c : kIntended)
            std::printf(" \"%s\" -> \"%s\";", c.ref_text, c.now_text);
        std::printf(" 0F 20-23 with a memory ModRM: \"???\" -> \"mov ...\")\n");
    }
    std::vector<std::pair<uint64_t, std::string>> worst;
    for (const auto& [key, n] : g_by_opcode) worst.emplace_back(n, key);
    // Sorting through reverse iterators puts the highest count first. Since the count is the first
    // half of the pair, the key decides only between equal counts.
    std::sort(worst.rbegin(), worst.rend());
    if (!worst.empty())
        std::printf("\ndifferences by mode and opcode (%zu opcodes):\n", worst.size());
    for (size_t i = 0; i < worst.size() && i < max_examples; ++i)
        std::printf("%8llu  %s  %s\n", static_cast<unsigned long long>(worst[i].first),
                    worst[i].second.c_str(), g_example[worst[i].second].c_str());
    // Status 0 means that no unintended difference was found, which is also the result when there
    // was nothing to compare.
    return differences ? 1 : 0;
}
