// The key search against the decode tool's own functions: texts planted with them are found
// with exactly their operand, every reported hit decodes to the text, and the reporting rules
// (narrowest width, stored text, file order) hold.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "hex_bytes.h"
#include "tools/xor_decode.h"
#include "tools/xor_search.h"

using namespace korvane;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes random_bytes(std::mt19937& rng, std::size_t n, unsigned alphabet = 256) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng() % alphabet);
    return b;
}

std::vector<XorSearchHit> search_all(const Bytes& file, const Bytes& text,
                                     const XorSearchOptions& options = {}) {
    std::vector<XorSearchHit> hits;
    xor_search(file, text, options, [&](const XorSearchHit& h) {
        hits.push_back(h);
        return true;
    });
    return hits;
}

XorSearchOptions only(SearchSchedule s) {
    XorSearchOptions o;
    for (bool& b : o.schedules) b = false;
    o.schedules[static_cast<unsigned>(s)] = true;
    return o;
}

// The whole file decoded with the schedule, as the decode tool would write it.
Bytes decoded(const Bytes& file, const DecodeSchedule& s) {
    Bytes out(file.size());
    apply_schedule(s, file.data(), out.data(), file.size());
    return out;
}

bool decodes_to(const Bytes& file, const XorSearchHit& h, const Bytes& text) {
    const Bytes d = decoded(file, h.schedule);
    return h.offset + text.size() <= d.size() &&
           std::equal(text.begin(), text.end(), d.begin() + h.offset);
}

// A text planted at `offset`: the file's bytes there become the text once decoded with s.
Bytes plant(Bytes clear, std::size_t offset, const Bytes& text, const DecodeSchedule& s) {
    std::copy(text.begin(), text.end(), clear.begin() + offset);
    return decoded(clear, s);  // XOR undoes itself: encoding is decoding
}

// The narrowest width whose repeating key the planted unit already is.
DecodeSchedule narrowest(const DecodeSchedule& s) {
    if (s.method != DecodeMethod::plain_xor)
        return {s.method, OperandWidth::byte, s.operand & 0xFF};
    const auto unit = operand_bytes(s.width, s.operand);
    const unsigned w = static_cast<unsigned>(s.width);
    for (unsigned narrower : {1u, 2u}) {
        if (narrower >= w) break;
        bool fits = true;
        for (unsigned j = 0; j < w; ++j) fits = fits && unit[j] == unit[(j + narrower) % w];
        if (fits) {
            std::uint32_t v = 0;
            for (unsigned j = 0; j < narrower; ++j) v = v << 8 | unit[j];
            return {DecodeMethod::plain_xor, static_cast<OperandWidth>(narrower), v};
        }
    }
    return s;
}

bool same(const DecodeSchedule& a, const DecodeSchedule& b) {
    return a.method == b.method && a.width == b.width && a.operand == b.operand;
}

const SearchSchedule kAll[] = {SearchSchedule::xor_byte, SearchSchedule::xor_word,
                               SearchSchedule::xor_double_word, SearchSchedule::incrementing,
                               SearchSchedule::decrementing};

}  // namespace

// Random plaintexts at random offsets of random bytes, every schedule, offsets at every
// alignment to the unit and up to the very end (where the file's last unit may be short).
TEST(XorSearch, FindsEveryPlantedTextWithItsOperand) {
    std::mt19937 rng(12);
    for (int round = 0; round < 3000; ++round) {
        const SearchSchedule which = kAll[round % 5];
        const std::size_t m = key_length(which) + rng() % 12;
        const std::size_t n = m + rng() % 300;
        std::size_t offset = rng() % (n - m + 1);
        if (round % 7 == 0) offset = n - m;  // ends with the file
        std::uint32_t operand = static_cast<std::uint32_t>(rng());
        if (round % 11 == 0) operand = 0x41414141;  // a wide key that a byte key explains
        DecodeSchedule s = schedule_of(which, operand);
        const unsigned key_bits = 8 * static_cast<unsigned>(key_length(which));
        if (key_bits < 32)
            s.operand &= (1u << key_bits) - 1;  // the operand the decode tool is given
        if (s.method == DecodeMethod::plain_xor &&
            operand_bytes(s.width, s.operand) == std::array<std::uint8_t, 4>{})
            continue;  // the stored text, covered below

        const Bytes text = random_bytes(rng, m);
        const Bytes file = plant(random_bytes(rng, n), offset, text, s);
        const DecodeSchedule expected = narrowest(s);
        SCOPED_TRACE(testing::Message()
                     << "round " << round << " size " << n << " offset " << offset << " "
                     << schedule_name(which) << " " << operand_text(s) << " text " << m);
        bool found = false;
        for (const XorSearchHit& h : search_all(file, text)) {
            ASSERT_TRUE(decodes_to(file, h, text))
                << "hit at " << h.offset << " " << operand_text(h.schedule);
            if (h.offset == offset && same(h.schedule, expected)) found = true;
            if (h.offset == offset && h.schedule.method == DecodeMethod::plain_xor &&
                expected.method == DecodeMethod::plain_xor) {
                EXPECT_EQ(h.schedule.width, expected.width)
                    << "one plain-XOR hit, at the narrowest width";
            }
        }
        EXPECT_TRUE(found);
    }
}

// On small files of few distinct bytes (many hits), the search reports exactly what decoding
// at every offset with every key the text determines gives, under the reporting rules.
TEST(XorSearch, MatchesDecodingAtEveryOffset) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        const Bytes file = random_bytes(rng, 1 + rng() % 64, 3);
        const Bytes text = random_bytes(rng, 1 + rng() % 6, 3);
        XorSearchOptions options;
        options.include_plain = round % 2 == 0;
        for (bool& b : options.schedules) b = rng() % 3 != 0;

        std::vector<std::tuple<std::size_t, unsigned, std::uint32_t>> expected;
        for (std::size_t o = 0; o + text.size() <= file.size(); ++o) {
            for (unsigned si = 0; si < kSearchScheduleCount; ++si) {
                const auto which = static_cast<SearchSchedule>(si);
                if (!options.schedules[si] || text.size() < key_length(which)) continue;
                // The key the text's first bytes determine, then the whole text decoded with it.
                DecodeSchedule s = schedule_of(which);
                if (s.method == DecodeMethod::plain_xor) {
                    const unsigned w = static_cast<unsigned>(s.width);
                    std::uint8_t unit[4];
                    for (unsigned j = 0; j < w; ++j) unit[(o + j) % w] = file[o + j] ^ text[j];
                    for (unsigned j = 0; j < w; ++j) s.operand = s.operand << 8 | unit[j];
                    if (!options.include_plain && s.operand == 0) continue;
                } else {
                    const int step = s.method == DecodeMethod::incrementing ? 1 : -1;
                    s.operand =
                        static_cast<std::uint8_t>((file[o] ^ text[0]) - step * static_cast<int>(o));
                }
                if (!decodes_to(file, {o, s}, text)) continue;
                // A wide key that repeats a narrower one goes to the narrowest width searched.
                bool skip = false;
                if (s.method == DecodeMethod::plain_xor && s.width != OperandWidth::byte) {
                    const auto unit = operand_bytes(s.width, s.operand);
                    const unsigned w = static_cast<unsigned>(s.width);
                    const bool period1 = std::all_of(unit.begin(), unit.begin() + w,
                                                     [&](auto b) { return b == unit[0]; });
                    const bool period2 = w == 4 && unit[0] == unit[2] && unit[1] == unit[3];
                    skip = (period1 && options.schedules[0]) || (period2 && options.schedules[1]);
                }
                if (!skip) expected.emplace_back(o, si, s.operand);
            }
        }
        std::vector<std::tuple<std::size_t, unsigned, std::uint32_t>> got;
        for (const XorSearchHit& h : search_all(file, text, options)) {
            unsigned si = 0;
            while (
                !same(schedule_of(static_cast<SearchSchedule>(si), h.schedule.operand), h.schedule))
                ++si;
            got.emplace_back(h.offset, si, h.schedule.operand);
        }
        ASSERT_EQ(got, expected) << "round " << round << " file " << hex_text(file) << " text "
                                 << hex_text(text);
    }
}

// The rest of the rules, on one small file each.
TEST(XorSearch, ReportingRules) {
    const Bytes text = bytes_of("http://");
    std::mt19937 rng(3);
    const Bytes noise = random_bytes(rng, 200);

    // Two schedules in one file: both found, in file order, nothing else.
    Bytes file =
        plant(noise, 150, text, {DecodeMethod::plain_xor, OperandWidth::double_word, 0x11223344});
    Bytes clear = decoded(file, {DecodeMethod::plain_xor, OperandWidth::double_word, 0x11223344});
    clear = plant(clear, 20, text, {DecodeMethod::decrementing, OperandWidth::byte, 0x07});
    std::copy(clear.begin(), clear.begin() + 100, file.begin());
    auto hits = search_all(file, text);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].offset, 20u);
    EXPECT_EQ(operand_text(hits[0].schedule), "07");
    EXPECT_EQ(hits[0].schedule.method, DecodeMethod::decrementing);
    EXPECT_EQ(hits[1].offset, 150u);
    EXPECT_EQ(operand_text(hits[1].schedule), "11223344");

    // The narrowest width searched: a byte key also fits the word and double-word keys.
    file = plant(noise, 33, text, {DecodeMethod::plain_xor, OperandWidth::double_word, 0x41414141});
    const struct {
        bool byte, word;
        const char* operand;
    } narrowing[] = {
        {true, true, "41"}, {false, true, "4141"}, {false, false, "41414141"}, {true, false, "41"}};
    for (const auto& c : narrowing) {
        XorSearchOptions o;
        o.schedules[0] = c.byte;
        o.schedules[1] = c.word;
        o.schedules[3] = o.schedules[4] = false;
        hits = search_all(file, text, o);
        ASSERT_EQ(hits.size(), 1u) << c.operand;
        EXPECT_EQ(operand_text(hits[0].schedule), c.operand);
    }
    // A word key at an odd offset stays a word key, in the order the decode tool takes it.
    file = plant(noise, 77, text, {DecodeMethod::plain_xor, OperandWidth::word, 0x1234});
    hits = search_all(file, text);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].schedule.width, OperandWidth::word);
    EXPECT_EQ(operand_text(hits[0].schedule), "1234");

    // The text stored as it is: only when asked, once, as the byte key 00.
    file = noise;
    std::copy(text.begin(), text.end(), file.begin() + 9);
    EXPECT_TRUE(search_all(file, text).empty());
    XorSearchOptions plain;
    plain.include_plain = true;
    hits = search_all(file, text, plain);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].offset, 9u);
    EXPECT_EQ(operand_text(hits[0].schedule), "00");

    // Files shorter than the text, an empty text, a text exactly the file's size.
    EXPECT_TRUE(search_all(Bytes(text.begin(), text.end() - 1), text).empty());
    EXPECT_TRUE(search_all(noise, {}).empty());
    file = decoded(text, {DecodeMethod::incrementing, OperandWidth::byte, 0xFE});
    hits = search_all(file, text, only(SearchSchedule::incrementing));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].offset, 0u);
    EXPECT_EQ(operand_text(hits[0].schedule), "FE");

    // A stop after the first hit.
    clear = noise;
    std::copy(text.begin(), text.end(), clear.begin() + 60);
    file = plant(clear, 5, text, {DecodeMethod::plain_xor, OperandWidth::byte, 0x20});
    EXPECT_EQ(search_all(file, text, only(SearchSchedule::xor_byte)).size(), 2u);
    EXPECT_EQ(xor_search(file, text, {}, [](const XorSearchHit&) { return false; }), 1u);
}

// A text too short for a key leaves that schedule out; the others still search.
TEST(XorSearch, TextShorterThanTheKey) {
    EXPECT_EQ(key_length(SearchSchedule::xor_double_word), 4u);
    EXPECT_EQ(key_length(SearchSchedule::xor_word), 2u);
    EXPECT_EQ(key_length(SearchSchedule::incrementing), 1u);
    const Bytes text = bytes_of("MZ");
    const Bytes file = plant(Bytes(16, 0x90), 6, text,
                             {DecodeMethod::plain_xor, OperandWidth::double_word, 0x11223344});
    EXPECT_TRUE(search_all(file, text, only(SearchSchedule::xor_double_word)).empty());
    // A two-byte text fits every offset under a word key: the search says so by finding them all.
    EXPECT_EQ(search_all(file, text, only(SearchSchedule::xor_word)).size(), 15u);
}

TEST(XorSearch, ScheduleAtAnOffsetDecodesTheRestAsTheWholeFile) {
    std::mt19937 rng(9);
    const Bytes file = random_bytes(rng, 40);
    for (SearchSchedule which : kAll) {
        for (std::size_t offset = 0; offset < 9; ++offset) {
            const DecodeSchedule s = schedule_of(which, 0x11F233C4);
            const Bytes whole = decoded(file, s);
            const Bytes rest =
                decoded(Bytes(file.begin() + offset, file.end()), schedule_at(s, offset));
            EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.begin() + offset))
                << schedule_name(which) << " at " << offset;
        }
    }
}

TEST(XorSearch, OperandTextsAndEscapes) {
    EXPECT_EQ(operand_text({DecodeMethod::plain_xor, OperandWidth::byte, 0x1234C3}), "C3");
    EXPECT_EQ(operand_text({DecodeMethod::plain_xor, OperandWidth::word, 0x0A0B}), "0A0B");
    EXPECT_EQ(operand_text({DecodeMethod::plain_xor, OperandWidth::double_word, 0x0102A0B0}),
              "0102A0B0");
    EXPECT_EQ(operand_text({DecodeMethod::incrementing, OperandWidth::double_word, 0x1FE}), "FE");
    EXPECT_EQ(escape_bytes(bytes_of("http://a b~")), "http://a b~");
    EXPECT_EQ(escape_bytes(hex_bytes("00 09 0A 1F 7F 80 FF 5C")),
              "\\x00\\x09\\x0A\\x1F\\x7F\\x80\\xFF\\x5C");
}

// Hits on both sides of the search's internal blocks of offsets, in file order.
TEST(XorSearch, LargeFileInFileOrder) {
    std::mt19937 rng(77);
    const Bytes text = bytes_of("This program");
    Bytes clear = random_bytes(rng, 300000);
    const std::size_t offsets[] = {0, 65536 - 6, 65560, 131071, 200003, 300000 - 12};
    for (std::size_t o : offsets) std::copy(text.begin(), text.end(), clear.begin() + o);
    const DecodeSchedule s{DecodeMethod::incrementing, OperandWidth::byte, 0x9C};
    const Bytes file = decoded(clear, s);
    std::vector<std::size_t> found;
    for (const XorSearchHit& h : search_all(file, text)) {
        EXPECT_TRUE(same(h.schedule, s));
        found.push_back(h.offset);
    }
    EXPECT_EQ(found, std::vector<std::size_t>(std::begin(offsets), std::end(offsets)));
}
