#pragma once
// Finding a pattern in a file or a stream read block by block: every match start, in
// increasing order, each once, those lying across two blocks included, with memory of one
// block whatever the input's size. The blocks come from the platform's block reader, so a file
// that shrinks while it is searched ends the search early instead of raising a signal.
#include <cstdint>
#include <functional>

#include "hexview/byte_search.h"
#include "platform/block_reader.h"

namespace korvane {

// Reader options for a search of `pattern`: blocks of `block_size` bytes, with room to keep the
// pattern's length less one byte of each block for the next.
BlockReaderOptions search_reader_options(const SearchPattern& pattern,
                                         std::size_t block_size = std::size_t{1} << 20);

// Calls visit(offset) for every match start in the reader's input (offsets counted from the
// input's first byte) until it returns false. The reader must have been opened with room to
// keep pattern.size() - 1 bytes. False when a read failed (the matches before it were
// visited); true at the end of the input or when visit stopped the search. `searched`, when
// given, is called after each window's matches were visited (a caller writing to a pipe
// flushes there, so that a slow stream's matches appear as its bytes arrive).
bool for_each_match_in_stream(BlockReader& reader, const SearchPattern& pattern,
                              const std::function<bool(std::uint64_t)>& visit,
                              const std::function<void()>& searched = {});

}  // namespace korvane
