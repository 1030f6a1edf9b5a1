// The key search over a file or a stream read block by block: the hits of xor_search over the
// whole input, in the same order, with memory of one block whatever the input's size.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/block_reader.h"
#include "tools/xor_search.h"

namespace korvane {

// Reader options for a search of a text of `text_size` bytes: room to keep all but one of them.
BlockReaderOptions xor_search_reader_options(std::size_t text_size,
                                             std::size_t block_size = std::size_t{1} << 20);

struct XorStreamSearch {
    bool read_ok = true;
    std::size_t reported = 0;
};

// Calls on_hit for every hit in input order until it returns false.
XorStreamSearch xor_search_stream(BlockReader& reader, std::span<const std::uint8_t> text,
                                  const XorSearchOptions& options,
                                  const std::function<bool(const XorSearchHit&)>& on_hit);

}  // namespace korvane
