// Independent check of instruction lengths: every line of the case files
// tests/disasm/nasm_cases_*.txt is assembled by nasm (one run for all of
// them) and the decoder must consume exactly the assembled bytes.
//
// Case file format, one instruction a line in nasm `bits 32` syntax:
//   mov eax, [ebp-4]
//   db 0x66, 0x66, 0x90 ; expect 1   second 66 is an entry of its own
//   # a comment line
// "; expect N reason" states a length that deliberately differs from the
// assembled one (a repeated or misplaced prefix listed by itself, an
// undefined encoding); N is what the decoder's first entry consumes, and the
// reason is required so that no difference goes unexplained. Text after a
// "#" is a comment.
//
// Each case is assembled into its own 32-byte slot whose last byte holds the
// case's length; the decoder sees the rest of the slot, so a decode that is
// too long shows up instead of being cut off at the case's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "disasm/instruction.h"

namespace fs = std::filesystem;

namespace korvane {
namespace {

constexpr int kSlot = 32;

struct Case {
    std::string file;  // name of the case file
    int line = 0;
    std::string source;  // the instruction in nasm syntax
    int expected = -1;   // "; expect N", or -1
    std::string reason;
};

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool parse_case_line(const std::string& raw, Case& c, std::string& error) {
    std::string line = raw;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (auto exp = line.find("; expect"); exp != std::string::npos) {
        std::istringstream rest(line.substr(exp + 8));
        if (!(rest >> c.expected) || c.expected < 0 || c.expected > kSlot - 1) {
            error = "malformed \"; expect N\"";
            return false;
        }
        std::getline(rest, c.reason);
        c.reason = trim(c.reason);
        if (c.reason.empty()) {
            // The reason may also stand in the "#" comment of the same line.
            if (auto hash = raw.find('#'); hash != std::string::npos)
                c.reason = trim(raw.substr(hash + 1));
        }
        if (c.reason.empty()) {
            error = "\"; expect N\" without a reason";
            return false;
        }
        line.erase(exp);
    } else if (line.find(';') != std::string::npos) {
        error = "stray ';' (only \"; expect N reason\" is allowed)";
        return false;
    }
    c.source = trim(line);
    return true;
}

std::vector<Case> read_cases(std::vector<std::string>& errors) {
    std::vector<fs::path> files;
    for (const auto& entry :
         fs::directory_iterator(fs::path(KORVANE_SOURCE_DIR) / "tests" / "disasm")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("nasm_cases_", 0) == 0 && entry.path().extension() == ".txt")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<Case> cases;
    for (const auto& path : files) {
        std::ifstream in(path);
        std::string raw;
        int n = 0;
        while (std::getline(in, raw)) {
            ++n;
            Case c;
            c.file = path.filename().string();
            c.line = n;
            std::string error;
            if (!parse_case_line(raw, c, error)) {
                errors.push_back(c.file + ":" + std::to_string(n) + ": " + error);
                continue;
            }
            if (!c.source.empty()) cases.push_back(c);
        }
    }
    return cases;
}

bool have_nasm() {
    return std::system("nasm -v >/dev/null 2>&1") == 0;
}

struct Assembled {
    bool ok = false;
    std::string diagnostics;
    std::vector<uint8_t> image;
};

// One nasm run over all cases. Line k of the generated source that holds a
// case is recorded, so nasm's messages can be traced back to the case file.
Assembled assemble(const std::vector<Case>& cases, const fs::path& dir) {
    const fs::path src = dir / "cases.asm", bin = dir / "cases.bin", log = dir / "nasm.log";
    std::ofstream out(src);
    std::vector<std::pair<int, size_t>> line_of_case;  // generated line -> case index
    int line = 0;
    auto emit = [&](const std::string& s) {
        out << s << '\n';
        ++line;
    };
    emit("bits 32");
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string id = std::to_string(i);
        emit("c" + id + ":");
        emit(cases[i].source);
        line_of_case.emplace_back(line, i);
        emit("c" + id + "_end:");
        emit("times " + std::to_string(kSlot - 1) + "-(c" + id + "_end-c" + id + ") db 0");
        emit("db c" + id + "_end-c" + id);
    }
    out.close();

    Assembled a;
    const std::string cmd =
        "nasm -f bin -o '" + bin.string() + "' '" + src.string() + "' >'" + log.string() + "' 2>&1";
    a.ok = std::system(cmd.c_str()) == 0;
    std::ifstream log_in(log);
    std::string msg;
    while (std::getline(log_in, msg)) {
        // "cases.asm:LINE: error: ..." -> the case file's name and line.
        const auto colon = msg.find(".asm:");
        if (colon != std::string::npos) {
            const int at = std::atoi(msg.c_str() + colon + 5);
            for (const auto& [l, i] : line_of_case)
                if (l == at) {
                    msg = cases[i].file + ":" + std::to_string(cases[i].line) + ": `" +
                          cases[i].source + "`: " + msg.substr(msg.find(':', colon + 5) + 1);
                    break;
                }
        }
        a.diagnostics += msg + "\n";
    }
    std::ifstream bin_in(bin, std::ios::binary);
    a.image.assign(std::istreambuf_iterator<char>(bin_in), std::istreambuf_iterator<char>());
    return a;
}

TEST(InstructionLengths, AgreeWithNasm) {
    // Without nasm nothing is checked: a skip, which the test run reports as
    // such (never as a pass).
    if (!have_nasm())
        GTEST_SKIP()
            << "nasm is not installed (scripts/packages.txt); the lengths were not checked";
    std::vector<std::string> errors;
    const std::vector<Case> cases = read_cases(errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    ASSERT_FALSE(cases.empty()) << "no tests/disasm/nasm_cases_*.txt found";

    const fs::path dir =
        fs::temp_directory_path() /
        ("korvane_nasm_" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    const Assembled a = assemble(cases, dir);
    fs::remove_all(dir);
    ASSERT_TRUE(a.ok) << "nasm failed:\n" << a.diagnostics;
    ASSERT_EQ(a.image.size(), cases.size() * kSlot) << a.diagnostics;

    int deliberate = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const uint8_t* slot = a.image.data() + i * kSlot;
        const int assembled = slot[kSlot - 1];
        DecodedInstruction insn;
        insn.address = 0x00401000;
        reset_instruction(insn);
        uint32_t index = 0;
        decode_instruction(insn, slot, kSlot - 1, index);
        const int consumed = static_cast<int>(index) + 1;
        const int counted = insn.opcode_size + insn.prefix_size;
        std::string bytes;
        for (int k = 0; k < assembled; ++k) {
            char h[4];
            std::snprintf(h, sizeof h, "%02X ", slot[k]);
            bytes += h;
        }
        const std::string where = c.file + ":" + std::to_string(c.line) + ": `" + c.source + "` (" +
                                  bytes + ") -> \"" + insn.text + "\" hex \"" + insn.opcode_hex +
                                  "\"";
        EXPECT_EQ(counted, consumed) << where << ": sizes do not add up to the bytes consumed";
        if (c.expected >= 0) {
            ++deliberate;
            EXPECT_EQ(consumed, c.expected) << where << ": deliberate length (" << c.reason << ")";
            EXPECT_NE(c.expected, assembled)
                << where << ": marked as a difference but agrees with nasm";
        } else {
            EXPECT_EQ(consumed, assembled) << where << ": nasm assembles " << assembled << " bytes";
        }
    }
    std::printf("[ lengths  ] %zu cases, %d deliberate differences\n", cases.size(), deliberate);
}

}  // namespace
}  // namespace korvane
