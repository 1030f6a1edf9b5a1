/*
 * Keeps a long byte sequence as a balanced tree of pieces, each pointing at memory, at a range of
 * a source, or standing for zeros. Position is not stored: it follows from the subtree totals, so
 * an edit shifts everything behind it without touching it. Replace splits the tree at both ends of
 * the range, drops the middle and joins the rest around the new piece. Nodes are built by make and
 * not altered afterwards; changed paths are rebuilt and the other subtrees shared, so an older
 * table still reads its old content.
 */
#include "hexview/piece_table.h"

#include <cstring>
#include <utility>

namespace korvane {

// In-order traversal gives the pieces in byte order, while a parent's priority is not below its
// children's. Random priorities keep the expected depth logarithmic, which the recursive functions
// below rely on.
struct PieceTable::Node {
    Tree left, right;
    Piece piece;
    int64_t total = 0;  // bytes in this subtree
    size_t count = 0;   // pieces in this subtree
    uint64_t priority = 0;
};

namespace {

using Node = PieceTable::Node;
using Tree = PieceTable::Tree;

// Priorities from a counter through splitmix64: only the GUI thread makes nodes.
uint64_t next_priority() {
    // The fixed seed makes the same edits build the same tree shapes on each run. The static
    // counter has no lock.
    static uint64_t state = 0x9E3779B97F4A7C15ull;
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int64_t total(const Tree& t) {
    return t ? t->total : 0;
}
size_t count(const Tree& t) {
    return t ? t->count : 0;
}

Tree make(Tree left, const Piece& piece, Tree right, uint64_t priority) {
    auto n = std::make_shared<Node>();
    // Both sums must be taken before left and right are moved into the node, since a moved-from
    // tree would count as 0.
    n->total = total(left) + piece.length + total(right);
    n->count = count(left) + 1 + count(right);
    n->left = std::move(left);
    n->right = std::move(right);
    n->piece = piece;
    n->priority = priority;
    return n;
}

Tree leaf(const Piece& piece) {
    return make(nullptr, piece, nullptr, next_priority());
}

Piece cut(const Piece& p, int64_t skip, int64_t length) {
    Piece out = p;
    // A piece of zeros has neither bytes nor source, so only its length changes. The caller keeps
    // skip + length within p.length.
    if (out.bytes) out.bytes += skip;
    if (out.source) out.offset += skip;
    out.length = length;
    return out;
}

// All of a comes before all of b. The root with the higher priority stays on top, and only the
// nodes along the seam are rebuilt.
Tree merge(const Tree& a, const Tree& b) {
    if (!a) return b;
    if (!b) return a;
    if (a->priority > b->priority) return make(a->left, a->piece, merge(a->right, b), a->priority);
    return make(merge(a, b->left), b->piece, b->right, b->priority);
}

// (bytes before pos, bytes from pos on).
std::pair<Tree, Tree> split(const Tree& t, int64_t pos) {
    if (!t) return {nullptr, nullptr};
    const int64_t left = total(t->left);
    const int64_t len = t->piece.length;
    if (pos <= left) {
        auto [a, b] = split(t->left, pos);
        return {std::move(a), make(std::move(b), t->piece, t->right, t->priority)};
    }
    if (pos >= left + len) {
        auto [a, b] = split(t->right, pos - left - len);
        return {make(t->left, t->piece, std::move(a), t->priority), std::move(b)};
    }
    // Here pos lies strictly inside the piece, so neither half is empty: with left 4, len 6 and
    // pos 7, k is 3 and the halves hold 3 bytes each. Both get new priorities, so merge has to
    // place them rather than make.
    const int64_t k = pos - left;
    return {merge(t->left, leaf(cut(t->piece, 0, k))),
            merge(leaf(cut(t->piece, k, len - k)), t->right)};
}

// The tree without its last (first) piece, and that piece.
std::pair<Tree, Piece> take_last(const Tree& t) {
    // t must not be null; join checks that before calling. Without a right child this node is the
    // last one, and its left subtree takes its place.
    if (!t->right) return {t->left, t->piece};
    auto [rest, piece] = take_last(t->right);
    return {make(t->left, t->piece, std::move(rest), t->priority), piece};
}
std::pair<Tree, Piece> take_first(const Tree& t) {
    if (!t->left) return {t->right, t->piece};
    auto [rest, piece] = take_first(t->left);
    return {make(std::move(rest), t->piece, t->right, t->priority), piece};
}
const Piece& last_piece(const Node* n) {
    while (n->right) n = n->right.get();
    return n->piece;
}
const Piece& first_piece(const Node* n) {
    while (n->left) n = n->left.get();
    return n->piece;
}

// Memory pieces continue when their addresses adjoin, source pieces when their offsets do within
// the same source. Pieces of different kinds never join.
bool continues(const Piece& a, const Piece& b) {
    if (a.bytes || b.bytes) return a.bytes && b.bytes && a.bytes + a.length == b.bytes;
    if (a.source || b.source) return a.source == b.source && a.offset + a.length == b.offset;
    return true;  // zeros and zeros
}

// a then b, the two pieces at the seam joined when one continues the other.
Tree join(const Tree& a, const Tree& b) {
    if (!a || !b) return a ? a : b;
    if (!continues(last_piece(a.get()), first_piece(b.get()))) return merge(a, b);
    auto [head, x] = take_last(a);
    auto [tail, y] = take_first(b);
    // Fusing keeps the piece count down: two one-byte pieces at adjoining addresses become one of
    // length 2.
    Piece joined = x;
    joined.length += y.length;
    return merge(merge(head, leaf(joined)), tail);
}

// Calls fn in byte order with pieces clipped to [from, to); base is the offset of this subtree's
// first byte. With pieces of 4 and 6 bytes, the range 2 to 7 gives 2 bytes at 2, then 3 bytes at
// 4. False means fn asked to stop, and it passes up through every level.
bool visit(const Node* n, int64_t base, int64_t from, int64_t to,
           const std::function<bool(const Piece&, int64_t)>& fn) {
    while (n) {
        if (to <= base || from >= base + n->total) return true;
        const int64_t start = base + total(n->left);
        if (from < start && !visit(n->left.get(), base, from, to, fn)) return false;
        const int64_t end = start + n->piece.length;
        if (from < end && to > start) {
            const int64_t s = std::max(from, start), e = std::min(to, end);
            if (!fn(cut(n->piece, s - start, e - s), s)) return false;
        }
        // The right subtree iteratively: long runs of pieces do not deepen the stack.
        base = end;
        n = n->right.get();
    }
    return true;
}

}  // namespace

// An empty piece gives an empty tree, so no node of length 0 arises.
PieceTable PieceTable::Of(const Piece& piece) {
    return PieceTable(piece.length > 0 ? leaf(piece) : nullptr);
}

int64_t PieceTable::Length() const {
    return total(m_root);
}

size_t PieceTable::PieceCount() const {
    return count(m_root);
}

// Equal first and last insert, and an empty piece deletes. Replacing 3 to 5 of 10 bytes with 4
// leaves 3 + 4 + 5 = 12.
PieceTable PieceTable::Replace(int64_t first, int64_t last, const Piece& piece) const {
    auto [head, rest] = split(m_root, first);
    auto [gone, tail] = split(rest, last - first);
    (void)gone;
    Tree middle = piece.length > 0 ? join(head, leaf(piece)) : head;
    // After a deletion, head and tail meet here, so a piece once cut by an insert becomes whole
    // again when that insert is removed.
    return PieceTable(join(middle, tail));
}

void PieceTable::ForEach(int64_t from, int64_t to,
                         const std::function<bool(const Piece&, int64_t)>& fn) const {
    if (from < to) visit(m_root.get(), 0, from, to, fn);
}

// A failed source read does not end the loop: the remaining pieces are still copied, and the
// result is false.
bool PieceTable::Read(int64_t from, uint8_t* out, size_t n, bool direct) const {
    bool ok = true;
    const int64_t to = from + static_cast<int64_t>(n);
    int64_t filled = from;
    ForEach(from, to, [&](const Piece& p, int64_t at) {
        uint8_t* dst = out + (at - from);
        const size_t len = static_cast<size_t>(p.length);
        if (p.bytes)
            std::memcpy(dst, p.bytes, len);
        else if (p.source)
            ok = (direct ? p.source->ReadDirect(p.offset, dst, len)
                         : p.source->Read(p.offset, dst, len)) &&
                 ok;
        else
            std::memset(dst, 0, len);
        // Pieces arrive in order without gaps, so this marks the end of what has been handled.
        filled = at + p.length;
        return true;
    });
    if (filled < to) {  // a read past the end: nothing there
        std::memset(out + (filled - from), 0, static_cast<size_t>(to - filled));
        ok = false;
    }
    return ok;
}

}  // namespace korvane
