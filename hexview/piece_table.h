#pragma once
// The edited bytes as a sequence of pieces: runs of the source, runs of bytes the user typed or
// pasted, and runs of zeros (the Insert key's). The pieces sit in a persistent balanced tree
// (a treap whose nodes are shared, never changed): an edit copies only the O(log n) nodes on its
// path, whatever the length, and the tree before the edit stays intact. Undo keeps old trees,
// and a search on another thread reads the tree it was given while the view goes on editing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "hexview/byte_source.h"

namespace korvane {

// One run of bytes. With `bytes` the run is in memory (bytes[0 .. length)); with `source` it is
// source bytes from `offset`; with neither it is zeros.
struct Piece {
    const uint8_t* bytes = nullptr;
    ByteSource* source = nullptr;
    int64_t offset = 0;
    int64_t length = 0;
};

class PieceTable {
public:
    struct Node;
    using Tree = std::shared_ptr<const Node>;

    PieceTable() = default;
    explicit PieceTable(Tree root) : m_root(std::move(root)) {}
    static PieceTable Of(const Piece& piece);

    int64_t Length() const;
    size_t PieceCount() const;
    const Tree& Root() const { return m_root; }
    bool SameAs(const PieceTable& other) const { return m_root == other.m_root; }

    // [first, last) replaced by `piece` (length 0 for a plain delete); 0 <= first <= last <=
    // Length(). Neighbouring pieces that continue each other are joined.
    PieceTable Replace(int64_t first, int64_t last, const Piece& piece) const;

    // Visits the pieces that cover [from, to) in order, each cut to that range: fn(piece, at)
    // with `at` the piece's position in the sequence. Stops when fn returns false.
    void ForEach(int64_t from, int64_t to,
                 const std::function<bool(const Piece&, int64_t)>& fn) const;

    // Copies [from, from + n) into out through the sources' caches (GUI thread) or, with
    // `direct`, past them (any thread). False when some source byte could not be read (it reads
    // as zero).
    bool Read(int64_t from, uint8_t* out, size_t n, bool direct = false) const;

private:
    Tree m_root;
};

}  // namespace korvane
