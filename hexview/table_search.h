#pragma once
// Finding a byte pattern in the edited bytes (a piece table) without holding them in one block:
// the bytes are read a chunk at a time, past the sources' caches, each chunk overlapping the
// next by the pattern's length less one so that no match across a seam is missed. Safe on any
// thread as long as the table's sources live.

#include <atomic>
#include <cstdint>

#include "hexview/byte_search.h"
#include "hexview/piece_table.h"

namespace korvane {

// The bytes each read brings.
inline constexpr int64_t kTableSearchChunk = int64_t{4} << 20;

// The first match starting in [from, to), or kNoMatch; with `last`, the last one. `done` (when
// given) grows by the bytes searched. A set `cancel` stops the search: false is returned then.
bool find_in_table(const PieceTable& table, int64_t from, int64_t to, const SearchPattern& pattern,
                   bool last, int64_t& found, const std::atomic<bool>* cancel = nullptr,
                   std::atomic<int64_t>* done = nullptr);

// Number of matches in the whole table, counting at most `limit`.
size_t count_in_table(const PieceTable& table, const SearchPattern& pattern, size_t limit);

}  // namespace korvane
