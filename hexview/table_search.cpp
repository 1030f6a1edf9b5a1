#include "hexview/table_search.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace korvane {

namespace {

// Calls visit(chunk_start, bytes, size, starts) for chunks of [from, to) in order (backwards
// with `reverse`); `starts` is how many match starts the chunk holds. Stops when visit returns
// false; false when cancelled.
template <class Visit>
bool for_each_chunk(const PieceTable& table, int64_t from, int64_t to, size_t m, bool reverse,
                    const std::atomic<bool>* cancel, std::atomic<int64_t>* done, Visit&& visit) {
    const int64_t length = table.Length();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(kTableSearchChunk) + m]);
    const int64_t chunks = (to - from + kTableSearchChunk - 1) / kTableSearchChunk;
    for (int64_t k = 0; k < chunks; ++k) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        const int64_t index = reverse ? chunks - 1 - k : k;
        const int64_t start = from + index * kTableSearchChunk;
        const int64_t starts = std::min(kTableSearchChunk, to - start);
        const int64_t end = std::min<int64_t>(start + starts + static_cast<int64_t>(m) - 1, length);
        table.Read(start, buffer.get(), static_cast<size_t>(end - start), true);
        if (done) done->fetch_add(starts, std::memory_order_relaxed);
        if (!visit(start, buffer.get(), static_cast<size_t>(end - start),
                   static_cast<size_t>(starts)))
            return true;
    }
    return true;
}

}  // namespace

bool find_in_table(const PieceTable& table, int64_t from, int64_t to, const SearchPattern& pattern,
                   bool last, int64_t& found, const std::atomic<bool>* cancel,
                   std::atomic<int64_t>* done) {
    found = kNoMatch;
    const size_t m = pattern.size();
    from = std::max<int64_t>(from, 0);
    to = std::min(to, table.Length());
    if (m == 0 || from >= to) return true;
    return for_each_chunk(table, from, to, m, last, cancel, done,
                          [&](int64_t start, const uint8_t* bytes, size_t size, size_t starts) {
                              int64_t hit = kNoMatch;
                              for_each_match(bytes, size, 0, starts, pattern, [&](size_t at) {
                                  hit = static_cast<int64_t>(at);
                                  return last;  // forwards the first match ends the chunk
                              });
                              if (hit == kNoMatch) return true;
                              found = start + hit;
                              return false;
                          });
}

size_t count_in_table(const PieceTable& table, const SearchPattern& pattern, size_t limit) {
    size_t n = 0;
    const size_t m = pattern.size();
    if (m == 0) return 0;
    for_each_chunk(table, 0, table.Length(), m, false, nullptr, nullptr,
                   [&](int64_t, const uint8_t* bytes, size_t size, size_t starts) {
                       for_each_match(bytes, size, 0, starts, pattern,
                                      [&](size_t) { return ++n < limit; });
                       return n < limit;
                   });
    return n;
}

}  // namespace korvane
