#pragma once
// A file or standard input ("-") read front to back in blocks, never whole and never mapped, so
// memory stays bounded whatever the input's size and a file cut short by another program ends
// the read instead of killing the process.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace korvane {

struct ByteStreamResult {
    bool ok = false;
    std::string message;  // why not, for stderr (the name escaped)
};

// Calls `block` with each piece in order (at most `block_size` bytes; a file's last one
// shorter, a stream's as they arrive). `block` returning false stops the read (ok stays true).
// For a stream (a pipe, a FIFO, a device) `after_stream_piece` follows each piece, so that the
// caller can write out what it found before the next piece arrives. A file that becomes
// shorter while it is read fails the read.
ByteStreamResult read_in_blocks(const std::string& path,
                                const std::function<bool(std::span<const std::uint8_t>)>& block,
                                std::size_t block_size = std::size_t{1} << 20,
                                const std::function<void()>& after_stream_piece = {});

// Up to `count` bytes from `offset` on (fewer at the end of the input): a positioned read for a
// file, bytes skipped for a pipe.
ByteStreamResult read_range(const std::string& path, std::uint64_t offset, std::size_t count,
                            std::string& bytes);

}  // namespace korvane
