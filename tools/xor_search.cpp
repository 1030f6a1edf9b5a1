#include "tools/xor_search.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "disasm/text_out.h"

namespace korvane {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;
// Offsets are searched in blocks; each schedule's hits in a block are merged into file order.
constexpr std::size_t kBlock = std::size_t{1} << 16;

// A hit within a block, kept small: a short text may fit at every offset.
struct Found {
    std::uint32_t offset;  // from the block's start
    std::uint32_t operand;
};

// One schedule's hits in a block: room for every offset of it, filled without checks.
struct FoundList {
    std::unique_ptr<Found[]> items;
    std::size_t capacity = 0;
    std::size_t size = 0;
    // Keeps a block already large enough: a search over many windows allocates it once.
    void reserve(std::size_t offsets) {
        const std::size_t wanted = std::min(offsets, kBlock);
        if (capacity >= wanted) return;
        items.reset(new Found[wanted]);
        capacity = wanted;
    }
    void push(std::size_t offset, std::uint32_t operand) {
        items[size++] = {static_cast<std::uint32_t>(offset), operand};
    }
};

// Eight bytes with the byte at p in the lowest bits, on any machine.
std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i) swapped |= ((v >> (8 * i)) & 0xFF) << (8 * (7 - i));
        v = swapped;
    }
    return v;
}

// The high bit of every zero byte of v is set (and perhaps of bytes above a zero byte, where
// the borrow runs on): no zero byte is missed, and the candidates it marks are checked anyway.
std::uint64_t zero_bytes(std::uint64_t v) {
    return (v - kOnes) & ~v & kHigh;
}

// Byte-wise +1 and -1 of eight bytes at once, without carries between the bytes.
std::uint64_t add_one_bytewise(std::uint64_t x) {
    return ((x & ~kHigh) + kOnes) ^ (x & kHigh);
}
std::uint64_t sub_one_bytewise(std::uint64_t x) {
    return ((x | kHigh) - kOnes) ^ (~x & kHigh);
}

// The first byte (in memory order, as load8 puts them) that a mask marks.
unsigned marked_byte(std::uint64_t mask) {
    return static_cast<unsigned>(std::countr_zero(mask)) / 8;
}

struct Search {
    const std::uint8_t* file;
    std::size_t size;
    const std::uint8_t* text;
    std::size_t text_size;
    const XorSearchOptions& options;
    std::uint64_t base = 0;    // the input offset of file[0]: keys are the whole input's
    bool narrow_byte = false;  // the byte and word widths are searched too
    bool narrow_word = false;

    bool searching(SearchSchedule s) const {
        return options.schedules[static_cast<unsigned>(s)] && text_size >= key_length(s);
    }

    // Plain XOR of width W at offset o: the key bytes (file ^ text, kept in d with text byte j
    // in bits 8j) must repeat every W bytes. Reported unless all zero (not asked) or a narrower
    // width being searched fits them too.
    template <unsigned W>
    bool check_plain(std::size_t o, std::uint32_t& operand) const {
        std::uint32_t d = 0;
        for (unsigned j = 0; j < W; ++j)
            d |= static_cast<std::uint32_t>(file[o + j] ^ text[j]) << (8 * j);
        for (std::size_t j = W; j < text_size; ++j)
            if (static_cast<std::uint8_t>(file[o + j] ^ text[j]) !=
                static_cast<std::uint8_t>(d >> (8 * (j % W))))
                return false;
        if (!options.include_plain && d == 0) return false;
        if (W >= 2 && narrow_byte && d == (d & 0xFF) * (W == 2 ? 0x0101u : 0x01010101u))
            return false;
        if (W == 4 && narrow_word && (d >> 16) == (d & 0xFFFF)) return false;
        // Text byte j meets the unit's byte (o + j) mod W; the operand lists the unit from its
        // first byte, most significant first.
        operand = 0;
        const unsigned phase = static_cast<unsigned>((base + o) % W);
        for (unsigned r = 0; r < W; ++r)
            operand = operand << 8 | ((d >> (8 * ((r + W - phase) % W))) & 0xFF);
        return true;
    }

    // Stepping by `step` at offset o: (file ^ text)[j] - step * j is the same for every j, and
    // the start value is that minus step * o.
    bool check_stepping(int step, std::size_t o, std::uint32_t& operand) const {
        const std::uint8_t first = static_cast<std::uint8_t>(file[o] ^ text[0]);
        for (std::size_t j = 1; j < text_size; ++j) {
            const auto expected =
                static_cast<std::uint8_t>(first + static_cast<unsigned>(step) * j);
            if (static_cast<std::uint8_t>(file[o + j] ^ text[j]) != expected) return false;
        }
        operand = static_cast<std::uint8_t>(
            first - static_cast<std::uint8_t>(static_cast<std::uint64_t>(step) * (base + o)));
        return true;
    }

    template <class Check>
    void scan(std::size_t begin, std::size_t end,
              std::uint64_t (*filter)(const Search&, std::size_t), Check check,
              FoundList& hits) const {
        std::size_t o = begin;
        if (filter) {
            // Eight offsets at a time: a cheap test on the first bytes marks the few worth a check.
            for (; o + 8 <= end; o += 8) {
                for (std::uint64_t mask = filter(*this, o); mask; mask &= mask - 1) {
                    const std::size_t at = o + marked_byte(mask);
                    std::uint32_t operand;
                    if (check(at, operand)) hits.push(at - begin, operand);
                }
            }
        }
        for (; o < end; ++o) {
            std::uint32_t operand;
            if (check(o, operand)) hits.push(o - begin, operand);
        }
    }

    // Candidates among offsets o..o+7 by the first two bytes each schedule relates. They read
    // file[o + 8 + w - 1] at most, which exists for every offset block that has a text beyond
    // the key (the filters are used only then).
    template <unsigned W>
    static std::uint64_t plain_filter(const Search& s, std::size_t o) {
        const std::uint64_t q = kOnes * static_cast<std::uint8_t>(s.text[0] ^ s.text[W]);
        return zero_bytes(load8(s.file + o) ^ load8(s.file + o + W) ^ q);
    }
    template <int Step>
    static std::uint64_t stepping_filter(const Search& s, std::size_t o) {
        const std::uint64_t x = load8(s.file + o) ^ (kOnes * s.text[0]);
        const std::uint64_t next = Step > 0 ? add_one_bytewise(x) : sub_one_bytewise(x);
        return zero_bytes(next ^ (kOnes * s.text[1]) ^ load8(s.file + o + 1));
    }

    void scan_schedule(SearchSchedule s, std::size_t begin, std::size_t end,
                       FoundList& hits) const {
        const bool beyond_key = text_size > key_length(s);
        switch (s) {
        case SearchSchedule::xor_byte:
            scan(
                begin, end, beyond_key ? &plain_filter<1> : nullptr,
                [this](std::size_t o, std::uint32_t& k) { return check_plain<1>(o, k); }, hits);
            break;
        case SearchSchedule::xor_word:
            scan(
                begin, end, beyond_key ? &plain_filter<2> : nullptr,
                [this](std::size_t o, std::uint32_t& k) { return check_plain<2>(o, k); }, hits);
            break;
        case SearchSchedule::xor_double_word:
            scan(
                begin, end, beyond_key ? &plain_filter<4> : nullptr,
                [this](std::size_t o, std::uint32_t& k) { return check_plain<4>(o, k); }, hits);
            break;
        case SearchSchedule::incrementing:
            scan(
                begin, end, beyond_key ? &stepping_filter<+1> : nullptr,
                [this](std::size_t o, std::uint32_t& k) { return check_stepping(+1, o, k); }, hits);
            break;
        case SearchSchedule::decrementing:
            scan(
                begin, end, beyond_key ? &stepping_filter<-1> : nullptr,
                [this](std::size_t o, std::uint32_t& k) { return check_stepping(-1, o, k); }, hits);
            break;
        }
    }
};

}  // namespace

DecodeSchedule schedule_of(SearchSchedule s, std::uint32_t operand) {
    switch (s) {
    case SearchSchedule::xor_byte: return {DecodeMethod::plain_xor, OperandWidth::byte, operand};
    case SearchSchedule::xor_word: return {DecodeMethod::plain_xor, OperandWidth::word, operand};
    case SearchSchedule::xor_double_word:
        return {DecodeMethod::plain_xor, OperandWidth::double_word, operand};
    case SearchSchedule::incrementing:
        return {DecodeMethod::incrementing, OperandWidth::byte, operand};
    case SearchSchedule::decrementing:
        return {DecodeMethod::decrementing, OperandWidth::byte, operand};
    }
    return {};
}

const char* schedule_name(SearchSchedule s) {
    switch (s) {
    case SearchSchedule::xor_byte: return "xor byte";
    case SearchSchedule::xor_word: return "xor word";
    case SearchSchedule::xor_double_word: return "xor double word";
    case SearchSchedule::incrementing: return "inc";
    case SearchSchedule::decrementing: return "dec";
    }
    return "";
}

std::size_t key_length(SearchSchedule s) {
    switch (s) {
    case SearchSchedule::xor_word: return 2;
    case SearchSchedule::xor_double_word: return 4;
    default: return 1;
    }
}

std::size_t xor_search(std::span<const std::uint8_t> file, std::span<const std::uint8_t> text,
                       const XorSearchOptions& options,
                       const std::function<bool(const XorSearchHit&)>& on_hit) {
    return xor_search_window(file, 0, 0, text, options, on_hit);
}

std::size_t xor_search_window(std::span<const std::uint8_t> file, std::uint64_t base,
                              std::size_t first, std::span<const std::uint8_t> text,
                              const XorSearchOptions& options,
                              const std::function<bool(const XorSearchHit&)>& on_hit,
                              bool* stopped) {
    if (stopped) *stopped = false;
    if (text.empty() || text.size() > file.size()) return 0;
    Search search{file.data(), file.size(), text.data(), text.size(), options, base};
    search.narrow_byte = search.searching(SearchSchedule::xor_byte);
    search.narrow_word = search.searching(SearchSchedule::xor_word);
    const std::size_t offsets = file.size() - text.size() + 1;

    // One set of lists per thread, kept between calls: a streamed search calls once a window.
    thread_local FoundList hits[kSearchScheduleCount];
    DecodeSchedule schedules[kSearchScheduleCount];
    for (unsigned s = 0; s < kSearchScheduleCount; ++s) {
        schedules[s] = schedule_of(static_cast<SearchSchedule>(s));
        if (search.searching(static_cast<SearchSchedule>(s))) hits[s].reserve(offsets);
    }
    std::size_t reported = 0;
    XorSearchHit hit;
    for (std::size_t begin = first; begin < offsets; begin += kBlock) {
        const std::size_t end = std::min(offsets, begin + kBlock);
        unsigned lists = 0;
        for (unsigned s = 0; s < kSearchScheduleCount; ++s) {
            hits[s].size = 0;
            if (search.searching(static_cast<SearchSchedule>(s)))
                search.scan_schedule(static_cast<SearchSchedule>(s), begin, end, hits[s]);
            lists += hits[s].size != 0;
        }
        // Merge: each list is in offset order; at one offset the schedules come in their order.
        std::size_t next[kSearchScheduleCount] = {};
        const auto head = [&](unsigned s) { return hits[s].items[next[s]].offset; };
        while (lists > 0) {
            unsigned best = kSearchScheduleCount;
            for (unsigned s = 0; s < kSearchScheduleCount; ++s)
                if (next[s] < hits[s].size &&
                    (best == kSearchScheduleCount || head(s) < head(best)))
                    best = s;
            // The longest run of this list that stays ahead of the others' heads.
            std::size_t run_end = hits[best].size;
            for (unsigned s = 0; s < kSearchScheduleCount; ++s) {
                if (s == best || next[s] >= hits[s].size) continue;
                const std::uint32_t limit = head(s);
                std::size_t i = next[best];
                while (i < run_end && (s < best ? hits[best].items[i].offset < limit
                                                : hits[best].items[i].offset <= limit))
                    ++i;
                run_end = i;
            }
            hit.schedule = schedules[best];
            for (; next[best] < run_end; ++next[best]) {
                const Found& f = hits[best].items[next[best]];
                hit.offset = static_cast<std::size_t>(base) + begin + f.offset;
                hit.schedule.operand = f.operand;
                ++reported;
                if (!on_hit(hit)) {
                    if (stopped) *stopped = true;
                    return reported;
                }
            }
            if (next[best] == hits[best].size) --lists;
        }
    }
    return reported;
}

DecodeSchedule schedule_at(const DecodeSchedule& schedule, std::size_t offset) {
    DecodeSchedule shifted = schedule;
    if (schedule.method == DecodeMethod::plain_xor) {
        const unsigned w = static_cast<unsigned>(schedule.width);
        const std::array<std::uint8_t, 4> unit = operand_bytes(schedule.width, schedule.operand);
        std::uint32_t operand = 0;
        for (unsigned j = 0; j < w; ++j) operand = operand << 8 | unit[(offset + j) % w];
        shifted.operand = operand;
    } else {
        const int step = schedule.method == DecodeMethod::incrementing ? 1 : -1;
        shifted.operand =
            static_cast<std::uint8_t>(schedule.operand + static_cast<unsigned>(step) * offset);
    }
    return shifted;
}

std::string operand_text(const DecodeSchedule& schedule) {
    const unsigned w =
        schedule.method == DecodeMethod::plain_xor ? static_cast<unsigned>(schedule.width) : 1;
    const std::array<std::uint8_t, 4> bytes =
        operand_bytes(static_cast<OperandWidth>(w), schedule.operand);
    std::string text;
    for (unsigned j = 0; j < w; ++j) text.append(text_out::kHexPairs.pair[bytes[j]], 2);
    return text;
}

std::string escape_bytes(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::uint8_t b : bytes) {
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += static_cast<char>(b);
        } else {
            out += "\\x";
            out.append(text_out::kHexPairs.pair[b], 2);
        }
    }
    return out;
}

}  // namespace korvane
