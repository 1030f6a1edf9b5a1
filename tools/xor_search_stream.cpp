#include "tools/xor_search_stream.h"

#include <algorithm>

namespace korvane {

BlockReaderOptions xor_search_reader_options(std::size_t text_size, std::size_t after,
                                             std::size_t block_size) {
    BlockReaderOptions options;
    options.block_size = block_size;
    const std::size_t span = std::max(text_size, after);
    options.max_keep = span > 1 ? span - 1 : 0;
    return options;
}

XorStreamSearch xor_search_stream(BlockReader& reader, std::span<const std::uint8_t> text,
                                  const XorSearchOptions& options, std::size_t after,
                                  const XorStreamHit& on_hit,
                                  const std::function<void()>& searched) {
    XorStreamSearch result;
    const std::size_t t = text.size();
    if (t == 0) return result;
    const std::size_t span = std::max(t, after);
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
        // Offsets whose whole text (and the bytes after it a hit wants) lie in this window;
        // the last span - 1 bytes are kept for the offsets after them. At the input's end the
        // rest is searched with what there is.
        const std::size_t need = reader.at_end() ? t : span;
        const std::size_t first = static_cast<std::size_t>(next - base);
        if (size >= need && first <= size - need) {
            const std::span<const std::uint8_t> window(reader.data(), size);
            // The window is cut so that the search takes exactly the offsets decided here.
            const std::size_t cut = size - need + t;
            bool stopped = false;
            result.reported += xor_search_window(
                window.first(cut), base, first, text, options,
                [&](const XorSearchHit& hit) {
                    return on_hit(hit, window.subspan(static_cast<std::size_t>(hit.offset - base)));
                },
                &stopped);
            if (stopped) return result;
            next = base + size - need + 1;
        }
        if (searched) searched();
        keep = static_cast<std::size_t>(base + size - next);
    }
    result.read_ok = reader.status() == ReadStatus::ok;
    return result;
}

}  // namespace korvane
