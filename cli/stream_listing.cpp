/*
 * Decodes an input window by window and hands each instruction to a callback. Bytes too close to a
 * window's end are kept for the next one, and result.end, the input offset after the last entry,
 * carries the position across.
 */
#include "cli/stream_listing.h"

#include "disasm/listing.h"

namespace korvane {

BlockReaderOptions listing_reader_options(std::uint64_t start, std::uint64_t count) {
    BlockReaderOptions options;
    options.block_size = std::size_t{1} << 20;
    // Before the input's end the loop leaves fewer than kListingMargin bytes undecoded, so this
    // bound suffices.
    options.max_keep = kListingMargin;
    options.start = start;
    options.length = count;
    return options;
}

StreamListing list_stream(BlockReader& reader, bool upper_case, std::uint64_t max_input,
                          const std::function<bool(const DecodedInstruction&)>& on_instruction,
                          const std::function<void()>& after_window, std::uint64_t first_address,
                          CpuMode mode) {
    StreamListing result;
    DecodedInstruction insn;
    insn.address = first_address;
    reset_instruction(insn);
    bool first = true;
    std::size_t keep = 0;
    while (reader.next(keep)) {
        const std::uint64_t base = reader.offset();
        const std::size_t size = reader.size();
        if (first) {
            result.end = base;
            first = false;
        }
        // Tested before decoding: a window that crosses max_input gives no entries, not even for
        // its part below the limit.
        if (base + size > max_input) {
            result.too_long = true;
            return result;
        }
        const bool at_end = reader.at_end();
        auto index = static_cast<std::uint32_t>(result.end - base);
        // With the input's end in this window the last instructions are decoded against it
        // (one cut off by it becomes "???"); otherwise only those with the margin behind them.
        while (index < size && (at_end || size - index >= kListingMargin)) {
            decode_instruction(insn, reader.data(), static_cast<std::uint32_t>(size), index, mode);
            if (upper_case) upper_case_text(insn);
            const bool go_on = on_instruction(static_cast<const DecodedInstruction&>(insn));
            insn.address += static_cast<std::uint32_t>(insn.opcode_size) + insn.prefix_size;
            reset_instruction(insn);
            // decode_instruction leaves index on the entry's last byte.
            ++index;
            if (!go_on) {
                result.stopped = true;
                result.end = base + index;
                return result;
            }
        }
        result.end = base + index;
        // With 1000 bytes and more to come, decoding that stops at index 940 keeps 60.
        keep = size - index;
        if (after_window) after_window();
    }
    // The early returns above skip this and leave read_ok true.
    result.read_ok = reader.status() == ReadStatus::ok;
    return result;
}

}  // namespace korvane
