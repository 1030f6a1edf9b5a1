/*
 * Searches the edited bytes of a piece table for a pattern, without first joining them into one
 * buffer. Chunks are read with an overlap of the pattern's length less one, and each match belongs
 * to the chunk its first byte lies in, so none is missed or found twice at a boundary.
 * find_in_table picks a serial or a threaded search by the size of the range, and the threaded one
 * runs the serial one on each segment. Counting walks the same chunks on the calling thread.
 */
#include "hexview/table_search.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace korvane {

namespace {

// The part of a large search one thread takes at a time.
constexpr int64_t kSegment = int64_t{64} << 20;

// Calls visit(chunk_start, bytes, size, starts) for chunks of [from, to) in order (backwards
// with `reverse`); `starts` is how many match starts the chunk holds. Stops when visit returns
// false; false when cancelled.
template <class Visit>
bool for_each_chunk(const PieceTable& table, int64_t from, int64_t to, size_t m, bool reverse,
                    const std::atomic<bool>* cancel, std::atomic<int64_t>* done, Visit&& visit) {
    const int64_t length = table.Length();
    // Room for a full chunk of starts plus the bytes a match at the last start reaches into.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(kTableSearchChunk) + m]);
    const int64_t chunks = (to - from + kTableSearchChunk - 1) / kTableSearchChunk;
    for (int64_t k = 0; k < chunks; ++k) {
        if (cancel && cancel->load(std::memory_order_relaxed)) return false;
        // Chunks lie on the same grid in both directions. With chunks of 4, the range [0, 10)
        // gives starts 0, 4 and 8, the last holding 2; backwards they come as 8, 4, 0.
        const int64_t index = reverse ? chunks - 1 - k : k;
        const int64_t start = from + index * kTableSearchChunk;
        const int64_t starts = std::min(kTableSearchChunk, to - start);
        // The extra m - 1 bytes may lie beyond `to`, since only the match's start has to be in the
        // range, but not beyond the table.
        const int64_t end = std::min<int64_t>(start + starts + static_cast<int64_t>(m) - 1, length);
        // Read past the sources' caches, because this may run on a worker thread.
        table.Read(start, buffer.get(), static_cast<size_t>(end - start), true);
        // Progress counts starts, not bytes read, so the overlap is not counted twice.
        if (done) done->fetch_add(starts, std::memory_order_relaxed);
        if (!visit(start, buffer.get(), static_cast<size_t>(end - start),
                   static_cast<size_t>(starts)))
            return true;
    }
    return true;
}

bool find_serial(const PieceTable& table, int64_t from, int64_t to, const SearchPattern& pattern,
                 bool last, int64_t& found, const std::atomic<bool>* cancel,
                 std::atomic<int64_t>* done) {
    found = kNoMatch;
    return for_each_chunk(table, from, to, pattern.size(), last, cancel, done,
                          [&](int64_t start, const uint8_t* bytes, size_t size, size_t starts) {
                              int64_t hit = kNoMatch;
                              // Backwards, the visit goes on through the chunk and each match
                              // replaces the one before, leaving the last. Chunks come in search
                              // order, so the first chunk with a hit settles the result.
                              for_each_match(bytes, size, 0, starts, pattern, [&](size_t at) {
                                  hit = static_cast<int64_t>(at);
                                  return last;  // forwards the first match ends the chunk
                              });
                              if (hit == kNoMatch) return true;
                              found = start + hit;
                              return false;
                          });
}

// Large ranges are cut into segments that several threads search at once; a segment beyond
// one that already holds a match (in the search's direction) is not searched.
bool find_parallel(const PieceTable& table, int64_t from, int64_t to, const SearchPattern& pattern,
                   bool last, int64_t& found, const std::atomic<bool>* cancel,
                   std::atomic<int64_t>* done, unsigned threads) {
    // Rounded up: 150 MiB makes three segments, the last of 22 MiB.
    const int64_t segments = (to - from + kSegment - 1) / kSegment;
    std::vector<int64_t> result(static_cast<size_t>(segments), kNoMatch);
    std::atomic<int64_t> next{0};
    std::atomic<int64_t> best{segments};  // the first segment, in search order, with a match
    std::atomic<bool> stopped{false};
    auto work = [&] {
        for (;;) {
            // Segments are handed out in search order, so k = 0 is the last segment of the range
            // when searching backwards.
            const int64_t k = next.fetch_add(1);
            // best only goes down, so a segment beyond it cannot win. Those before the final best
            // were all handed out earlier and are searched to the end, which makes the answer the
            // same as the serial one.
            if (k >= segments || k > best.load()) return;
            const int64_t index = last ? segments - 1 - k : k;
            const int64_t start = from + index * kSegment;
            int64_t hit = kNoMatch;
            if (!find_serial(table, start, std::min(to, start + kSegment), pattern, last, hit,
                             cancel, done)) {
                stopped.store(true);
                return;
            }
            if (hit == kNoMatch) continue;
            result[static_cast<size_t>(k)] = hit;
            // Lowers best to k unless another thread has already set a smaller value; a failed
            // exchange reloads b and the test runs again.
            for (int64_t b = best.load(); k < b && !best.compare_exchange_weak(b, k);) {}
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    // The calling thread works too, hence one thread fewer in the pool.
    work();
    for (std::thread& t : pool) t.join();
    // One cancelled segment makes the whole search cancelled, even if another holds a match, as an
    // earlier segment may be unsearched.
    if (stopped.load()) return false;
    const int64_t b = best.load();
    found = b < segments ? result[static_cast<size_t>(b)] : kNoMatch;
    return true;
}

}  // namespace

bool find_in_table(const PieceTable& table, int64_t from, int64_t to, const SearchPattern& pattern,
                   bool last, int64_t& found, const std::atomic<bool>* cancel,
                   std::atomic<int64_t>* done) {
    found = kNoMatch;
    from = std::max<int64_t>(from, 0);
    to = std::min(to, table.Length());
    if (pattern.empty() || from >= to) return true;
    // hardware_concurrency may return 0 when the number is unknown, which is taken as 1.
    const unsigned threads = std::min(4u, std::max(1u, std::thread::hardware_concurrency()));
    if (threads > 1 && to - from > 2 * kSegment)
        return find_parallel(table, from, to, pattern, last, found, cancel, done, threads);
    return find_serial(table, from, to, pattern, last, found, cancel, done);
}

size_t count_in_table(const PieceTable& table, const SearchPattern& pattern, size_t limit) {
    size_t n = 0;
    const size_t m = pattern.size();
    if (m == 0) return 0;
    for_each_chunk(table, 0, table.Length(), m, false, nullptr, nullptr,
                   [&](int64_t, const uint8_t* bytes, size_t size, size_t starts) {
                       // With a limit of 3, the third match makes ++n < limit false and ends this
                       // chunk; the test after it then ends the walk.
                       for_each_match(bytes, size, 0, starts, pattern,
                                      [&](size_t) { return ++n < limit; });
                       return n < limit;
                   });
    return n;
}

}  // namespace korvane
