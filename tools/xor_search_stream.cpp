#include "tools/xor_search_stream.h"

namespace korvane {

BlockReaderOptions xor_search_reader_options(std::size_t text_size, std::size_t block_size) {
    BlockReaderOptions options;
    options.block_size = block_size;
    options.max_keep = text_size > 1 ? text_size - 1 : 0;
    return options;
}

XorStreamSearch xor_search_stream(BlockReader& reader, std::span<const std::uint8_t> text,
                                  const XorSearchOptions& options,
                                  const std::function<bool(const XorSearchHit&)>& on_hit) {
    XorStreamSearch result;
    const std::size_t t = text.size();
    if (t == 0) return result;
    bool started = false;
    std::uint64_t next = 0;  // the first offset not searched yet
    std::size_t keep = 0;
    while (reader.next(keep)) {
        const std::uint64_t base = reader.offset();
        const std::size_t size = reader.size();
        if (!started) {
            next = base;
            started = true;
        }
        // Offsets whose whole text lies in this window; the last t - 1 bytes are kept for the
        // offsets after them.
        const std::size_t first = static_cast<std::size_t>(next - base);
        if (size >= t && first <= size - t) {
            bool stopped = false;
            result.reported += xor_search_window({reader.data(), size}, base, first, text, options,
                                                 on_hit, &stopped);
            if (stopped) return result;
            next = base + size - t + 1;
        }
        keep = static_cast<std::size_t>(base + size - next);
    }
    result.read_ok = reader.status() == ReadStatus::ok;
    return result;
}

}  // namespace korvane
