#pragma once
// The 50 MiB PE file of the PE benchmarks, made once as /tmp/korvane_bench_pe_50mib.exe: a
// 20 MiB code section of a compiler-like instruction mix, 30 MiB of data, 20 imported modules
// of 50 functions each and 1000 exports by name. The entry point is the code section's
// start, and SizeOfCode covers the whole code section.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "tests/pe/pe_builder.h"

namespace bench_pe {

inline constexpr std::uint32_t kCodeSize = 20u << 20;
inline constexpr std::uint32_t kFileSize = 50u << 20;

inline korvane::test::Bytes Code() {
    // Prologue, loads and stores through ebp, arithmetic, compares, calls, jumps and returns,
    // with immediates and displacements varied by a small generator.
    static const std::uint8_t kFunction[] = {
        0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0x53, 0x56, 0x57, 0x8B, 0x45, 0x08, 0x8B, 0x4D, 0x0C,
        0x03, 0xC1, 0x89, 0x45, 0xFC, 0x85, 0xC0, 0x74, 0x0A, 0x8D, 0x04, 0x85, 0x00, 0x10, 0x40,
        0x00, 0x50, 0xE8, 0x10, 0x20, 0x00, 0x00, 0x83, 0xC4, 0x04, 0x3B, 0x45, 0xF8, 0x7E, 0x05,
        0xB8, 0x01, 0x00, 0x00, 0x00, 0x66, 0x89, 0x45, 0xF4, 0x0F, 0xB6, 0x4D, 0xF4, 0xF3, 0xA5,
        0xFF, 0x15, 0x00, 0x20, 0x40, 0x00, 0xD9, 0x45, 0xF0, 0xDC, 0x0D, 0x08, 0x30, 0x40, 0x00,
        0x5F, 0x5E, 0x5B, 0x8B, 0xE5, 0x5D, 0xC2, 0x08, 0x00, 0x90, 0x90, 0xCC, 0xCC,
    };
    korvane::test::Bytes code(kCodeSize);
    std::uint32_t x = 0x1234567;
    for (std::size_t at = 0; at < code.size(); at += sizeof kFunction) {
        for (std::size_t i = 0; i < sizeof kFunction && at + i < code.size(); ++i)
            code[at + i] = kFunction[i];
        x = x * 1664525u + 1013904223u;
        if (at + 24 < code.size())
            code[at + 5] = static_cast<std::uint8_t>(x >> 24);  // sub esp, imm8
        if (at + 40 < code.size())
            code[at + 34] = static_cast<std::uint8_t>(x >> 16);  // call rel32
    }
    return code;
}

inline korvane::test::PeBuilder Image() {
    korvane::test::PeBuilder pe;
    pe.sections.push_back({".text", Code()});
    korvane::test::Bytes data(kFileSize - kCodeSize - (96u << 10));  // headers and tables: the rest
    std::uint32_t x = 7;
    for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    pe.sections.push_back({".data", std::move(data), 0xC0000040});
    for (int m = 0; m < 20; ++m) {
        std::vector<korvane::test::ImportEntry> entries;
        for (int f = 0; f < 50; ++f)
            entries.push_back(
                {false, static_cast<std::uint16_t>(f), "Function" + std::to_string(f)});
        pe.imports.push_back({"MODULE" + std::to_string(m) + ".dll", std::move(entries)});
    }
    korvane::test::TestExports exports{"bench.dll", 1, 1000, {}};
    for (int e = 0; e < 1000; ++e)
        exports.names.push_back({"Export" + std::to_string(e), static_cast<std::uint16_t>(e)});
    pe.exports = exports;
    pe.size_of_code = kCodeSize;
    return pe;
}

// The file's path, or empty when it could not be made.
inline std::string File() {
    static const std::string path = [] {
        const korvane::test::PeBuilder pe = Image();
        const korvane::test::Bytes bytes = pe.Build();
        return bench_support::file_of_size(
            "/tmp/korvane_bench_pe_50mib_v2.exe", bytes.size(), [&](std::FILE* f) {
                return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            });
    }();
    return path;
}

// A 50 MiB code section (the whole file a little more): the listing window's memory and first
// screen are measured on it. Made once as /tmp/korvane_bench_pe_code50mib.exe.
inline constexpr std::uint32_t kBigCodeSize = 50u << 20;
inline std::string BigCodeFile() {
    static const std::string path = [] {
        korvane::test::Bytes code = Code();
        korvane::test::Bytes big;
        big.reserve(kBigCodeSize);
        while (big.size() < kBigCodeSize)
            big.insert(big.end(), code.begin(),
                       code.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                          code.size(), kBigCodeSize - big.size())));
        korvane::test::PeBuilder pe;
        pe.sections.push_back({".text", std::move(big)});
        pe.imports.push_back({"KERNEL32.dll", {{false, 1, "ExitProcess"}}});
        pe.size_of_code = kBigCodeSize;
        const korvane::test::Bytes bytes = pe.Build();
        return bench_support::file_of_size(
            "/tmp/korvane_bench_pe_code50mib.exe", bytes.size(), [&](std::FILE* f) {
                return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            });
    }();
    return path;
}

}  // namespace bench_pe
