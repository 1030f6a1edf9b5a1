// A PE listing kept as compact records, not as text: the code bytes it lists (shared with the
// image they came from) and where every 64th instruction starts. A line is decoded again when
// it is drawn, so a listing of a 50 MiB code section costs a few megabytes beside the bytes,
// where its text would take over a gigabyte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disasm/instruction.h"
#include "disasm/listing.h"

namespace korvane {

// How code is decoded. pe_code_mode (pe_load.h) chooses it from the image's machine.
enum class PeCodeMode { x86_32, x86_64 };

class PeListing {
public:
    static constexpr std::uint32_t kCheckpointEvery = 64;

    // Lists code[0, length) numbered from `address`; `owner` keeps the bytes alive.
    void Build(std::shared_ptr<const void> owner, const std::uint8_t* code, std::uint32_t length,
               std::uint64_t address, PeCodeMode mode = PeCodeMode::x86_32);
    void Clear();

    std::uint64_t LineCount() const { return m_lines; }
    bool empty() const { return m_lines == 0; }

    // Line n (n < LineCount()) decoded: the record, with its text upper-cased, and its 64-bit
    // address (insn.address holds its low 32 bits, which the decoder sees).
    struct Line {
        DecodedInstruction insn;
        std::uint64_t address;
    };
    Line LineAt(std::uint64_t n) const;
    // "%08X:  %16s   \t%s%s" and the ending, the address with as many digits as it needs
    // beyond eight.
    std::string LineText(std::uint64_t n, LineEnding ending) const;
    // Every line, from line `first` on, appended to `out`.
    void AppendText(std::string& out, LineEnding ending, std::uint64_t first = 0) const;
    // Calls on_line(const Line&) for lines [first, first + count), decoding each once.
    template <typename OnLine>
    void ForEachLine(std::uint64_t first, std::uint64_t count, OnLine&& on_line) const;

    std::uint64_t address() const { return m_address; }

private:
    struct Checkpoint {
        std::uint32_t index;  // where the instruction starts in the code
        std::uint64_t delta;  // its address less m_address (the loop's own count)
    };
    // Decodes the instruction at the state's index and advances the state past it.
    void Step(std::uint32_t& index, std::uint64_t& delta, DecodedInstruction& insn) const;

    std::shared_ptr<const void> m_owner;
    const std::uint8_t* m_code = nullptr;
    std::uint32_t m_length = 0;
    std::uint64_t m_address = 0;
    std::uint64_t m_lines = 0;
    PeCodeMode m_mode = PeCodeMode::x86_32;
    std::vector<Checkpoint> m_checkpoints;
};

// Appends one line with a 64-bit address (8 hex digits at least, all it has above that).
void append_pe_line(std::string& out, const DecodedInstruction& insn, std::uint64_t address,
                    LineEnding ending);

template <typename OnLine>
void PeListing::ForEachLine(std::uint64_t first, std::uint64_t count, OnLine&& on_line) const {
    if (first >= m_lines) return;
    if (count > m_lines - first) count = m_lines - first;
    const Checkpoint& c = m_checkpoints[first / kCheckpointEvery];
    std::uint32_t index = c.index;
    std::uint64_t delta = c.delta;
    Line line;
    for (std::uint64_t n = first / kCheckpointEvery * kCheckpointEvery; n < first + count; ++n) {
        line.address = m_address + delta;
        Step(index, delta, line.insn);
        if (n >= first) on_line(static_cast<const Line&>(line));
    }
}

// The last PE listing: what the disassembly window shows.
extern PeListing g_pe_listing;

}  // namespace korvane
