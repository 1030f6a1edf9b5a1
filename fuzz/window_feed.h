// Feeds a pass the input in windows as the block reader hands them out: sizes taken from the
// input itself, each window an exactly sized heap copy (ASan sees a read outside it), each
// beginning where the pass said it still needs bytes.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "require.h"

template <class Scanner>
void feed_in_windows(Scanner& scanner, const unsigned char* data, std::size_t size) {
    std::size_t start = 0, end = 0;
    for (std::size_t i = 0;; ++i) {
        end += 1 + (size ? data[i % size] : 0) * 5;
        if (end > size) end = size;
        const bool last = end == size;
        std::unique_ptr<unsigned char[]> window(new unsigned char[end - start ? end - start : 1]);
        if (end > start) std::memcpy(window.get(), data + start, end - start);
        scanner.feed_window(window.get(), start, end - start, last);
        if (last) return;
        const std::size_t need = scanner.next_position();
        require(need >= start, "a window must not begin before the one before");
        start = need < end ? need : end;
    }
}
