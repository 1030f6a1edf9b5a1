#include "hexview/stream_search.h"

namespace korvane {

BlockReaderOptions search_reader_options(const SearchPattern& pattern, std::size_t block_size) {
    BlockReaderOptions options;
    options.block_size = block_size;
    options.max_keep = pattern.size() > 1 ? pattern.size() - 1 : 0;
    return options;
}

bool for_each_match_in_stream(BlockReader& reader, const SearchPattern& pattern,
                              const std::function<bool(std::uint64_t)>& visit,
                              const std::function<void()>& searched) {
    const std::size_t m = pattern.size();
    if (m == 0) return true;
    std::uint64_t next = UINT64_MAX;  // the first start not searched yet
    std::size_t keep = 0;
    while (reader.next(keep)) {
        const std::uint64_t base = reader.offset();
        const std::size_t size = reader.size();
        if (next == UINT64_MAX) next = base;
        // Starts whose match lies wholly in this window; the last m - 1 bytes are kept, so
        // a start after them is searched in the next window with its whole match.
        const std::size_t from = static_cast<std::size_t>(next - base);
        const std::size_t to = size >= m ? size - m + 1 : 0;
        bool go_on = true;
        if (from < to) {
            for_each_match(reader.data(), size, from, to, pattern, [&](std::size_t at) {
                go_on = visit(base + at);
                return go_on;
            });
            next = base + to;
        }
        if (!go_on) return true;
        if (searched) searched();
        keep = static_cast<std::size_t>(base + size - next);
    }
    return reader.status() == ReadStatus::ok;
}

}  // namespace korvane
