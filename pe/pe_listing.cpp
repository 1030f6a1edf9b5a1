#include "pe/pe_listing.h"

#include <cstring>

#include "disasm/listing.h"

namespace korvane {

PeListing g_pe_listing;

void PeListing::Clear() {
    m_owner.reset();
    m_code = nullptr;
    m_length = 0;
    m_address = 0;
    m_lines = 0;
    m_checkpoints.clear();
    m_checkpoints.shrink_to_fit();
}

void PeListing::Step(std::uint32_t& index, std::uint64_t& delta, DecodedInstruction& insn) const {
    reset_instruction(insn);
    insn.address = m_address + delta;
    decode_instruction(insn, m_code, m_length, index,
                       m_mode == PeCodeMode::x86_64 ? CpuMode::Bits64 : CpuMode::Bits32);
    upper_case_text(insn);
    delta += static_cast<std::uint32_t>(insn.opcode_size) + insn.prefix_size;
    ++index;
}

void PeListing::Build(std::shared_ptr<const void> owner, const std::uint8_t* code,
                      std::uint32_t length, std::uint64_t address, PeCodeMode mode) {
    Clear();
    m_owner = std::move(owner);
    m_code = code;
    m_length = length;
    m_address = address;
    m_mode = mode;
    std::uint32_t index = 0;
    std::uint64_t delta = 0;
    DecodedInstruction insn;
    while (index < m_length) {
        if (m_lines % kCheckpointEvery == 0) m_checkpoints.push_back({index, delta});
        Step(index, delta, insn);
        ++m_lines;
    }
    m_checkpoints.shrink_to_fit();
}

PeListing::Line PeListing::LineAt(std::uint64_t n) const {
    Line out{};
    ForEachLine(n, 1, [&](const Line& line) { out = line; });
    return out;
}

std::string PeListing::LineText(std::uint64_t n, LineEnding ending) const {
    std::string out;
    ForEachLine(n, 1,
                [&](const Line& line) { append_pe_line(out, line.insn, line.address, ending); });
    return out;
}

void PeListing::AppendText(std::string& out, LineEnding ending, std::uint64_t first) const {
    ForEachLine(first, m_lines,
                [&](const Line& line) { append_pe_line(out, line.insn, line.address, ending); });
}

void append_pe_line(std::string& out, const DecodedInstruction& insn, std::uint64_t address,
                    LineEnding ending) {
    // The listing's own line format with the low 32 bits; the digits above them, if any, go in
    // front ("%08llX").
    const std::size_t at = out.size();
    append_line(out, insn, ListingStyle::Pe, ending);
    if (address >> 32) {
        static const char digits[] = "0123456789ABCDEF";
        std::string high;
        for (std::uint64_t v = address >> 32; v; v >>= 4)
            high.insert(high.begin(), digits[v & 0xF]);
        out.insert(at, high);
    }
}

}  // namespace korvane
