#pragma once
// The listing loop over an input read block by block: each instruction is decoded as soon as
// the bytes it may need have arrived, so a pipe's listing starts with its first bytes and
// memory stays at one block however long the input runs. The entries equal those of the loop
// over the whole input: an instruction is decoded only with a margin of bytes after it (more
// than any instruction and its prefixes may look at) or against the input's real end.
#include <cstdint>
#include <functional>

#include "disasm/instruction.h"
#include "platform/block_reader.h"

namespace korvane {

// Bytes after an instruction's first byte that must be in the window before it is decoded.
inline constexpr std::size_t kListingMargin = 64;

// Reader options for a streamed listing of [start, start + count) (count UINT64_MAX: to the end).
BlockReaderOptions listing_reader_options(std::uint64_t start, std::uint64_t count);

struct StreamListing {
    bool read_ok = true;    // false: a read failed (the entries before it were given)
    bool stopped = false;   // on_instruction returned false
    bool too_long = false;  // the input went on past `max_input` bytes
    std::uint64_t end = 0;  // the input offset after the last byte listed
};

// Lists the reader's input from its first window on, addresses from `first_address` (00401000
// unless given), decoded in `mode`, text upper-cased when asked. on_instruction returns false to
// stop; after_window is called after each window's entries (to write them out). Stops with too_long
// once the input reaches past `max_input`.
StreamListing list_stream(BlockReader& reader, bool upper_case, std::uint64_t max_input,
                          const std::function<bool(const DecodedInstruction&)>& on_instruction,
                          const std::function<void()>& after_window = {},
                          std::uint64_t first_address = 0x00401000, CpuMode mode = CpuMode::Bits32);

}  // namespace korvane
