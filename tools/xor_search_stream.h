// The key search over a file or a stream read block by block: the hits of xor_search over the
// whole input, in the same order, with memory of one block whatever the input's size.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/block_reader.h"
#include "tools/xor_search.h"

namespace korvane {

// Reader options for a search of a text of `text_size` bytes whose hits want `after` bytes.
BlockReaderOptions xor_search_reader_options(std::size_t text_size, std::size_t after = 0,
                                             std::size_t block_size = std::size_t{1} << 20);

struct XorStreamSearch {
    bool read_ok = true;
    std::size_t reported = 0;
};

// A hit and the input's bytes from its offset on: at least `after` of them (the input's rest
// where it has fewer).
using XorStreamHit =
    std::function<bool(const XorSearchHit& hit, std::span<const std::uint8_t> from_hit)>;

// Calls on_hit for every hit in input order until it returns false. The reader must have been
// opened with room to keep max(text size, after) - 1 bytes (xor_search_reader_options).
// `searched`, when given, is called after each window's hits were reported (a caller writing
// to a pipe flushes there, so that a slow stream's rows appear as its bytes arrive).
XorStreamSearch xor_search_stream(BlockReader& reader, std::span<const std::uint8_t> text,
                                  const XorSearchOptions& options, std::size_t after,
                                  const XorStreamHit& on_hit,
                                  const std::function<void()>& searched = {});

}  // namespace korvane
