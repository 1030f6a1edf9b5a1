// The XOR key search on a random file and text: every reported hit decodes to the text with
// the decode functions, and a text planted with a random schedule and operand is always found
// there with that operand (at the narrowest plain-XOR width that explains it).
//
// Input: [text length - 1] [schedule] [operand x4] [offset x2] text... file...
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/xor_decode.h"
#include "tools/xor_search.h"

using namespace korvane;

namespace {

// The plain-XOR width the search must report a planted key at: the narrowest it repeats.
DecodeSchedule narrowest(DecodeSchedule s) {
    if (s.method != DecodeMethod::plain_xor) return s;
    const auto unit = operand_bytes(s.width, s.operand);
    const unsigned w = static_cast<unsigned>(s.width);
    for (unsigned narrower : {1u, 2u}) {
        if (narrower >= w) break;
        bool fits = true;
        for (unsigned j = 0; j < w; ++j) fits = fits && unit[j] == unit[(j + narrower) % w];
        if (!fits) continue;
        std::uint32_t v = 0;
        for (unsigned j = 0; j < narrower; ++j) v = v << 8 | unit[j];
        return {DecodeMethod::plain_xor, static_cast<OperandWidth>(narrower), v};
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    const std::size_t m = 1 + data[0] % 24;
    const auto which = static_cast<SearchSchedule>(data[1] % kSearchScheduleCount);
    std::uint32_t operand = static_cast<std::uint32_t>(data[2]) << 24 |
                            static_cast<std::uint32_t>(data[3]) << 16 |
                            static_cast<std::uint32_t>(data[4]) << 8 | data[5];
    const std::size_t wanted_offset = data[6] | static_cast<std::size_t>(data[7]) << 8;
    data += 8;
    size -= 8;
    if (size < m) return 0;
    const std::vector<std::uint8_t> text(data, data + m);
    std::vector<std::uint8_t> clear(data + m, data + size);
    if (clear.size() < m) return 0;

    const std::size_t offset = wanted_offset % (clear.size() - m + 1);
    std::copy(text.begin(), text.end(), clear.begin() + offset);
    DecodeSchedule planted = schedule_of(which, operand);
    const unsigned key_bits = 8 * static_cast<unsigned>(key_length(which));
    if (key_bits < 32) planted.operand &= (1u << key_bits) - 1;
    std::vector<std::uint8_t> file(clear.size());
    apply_schedule(planted, clear.data(), file.data(), file.size());

    XorSearchOptions options;
    options.include_plain = true;
    const bool determined = m >= key_length(which);
    const DecodeSchedule expected = narrowest(planted);
    bool found = false;
    std::vector<std::uint8_t> decoded(file.size());
    std::size_t hits = 0;
    xor_search(file, text, options, [&](const XorSearchHit& h) {
        if (h.offset + m > file.size()) std::abort();
        // The first hits decode the whole file as the decode tool would; the rest (a short text
        // fits nearly everywhere) decode their own bytes only, with the schedule moved there.
        if (hits++ < 4) {
            apply_schedule(h.schedule, file.data(), decoded.data(), file.size());
            if (!std::equal(text.begin(), text.end(), decoded.begin() + h.offset)) std::abort();
        } else {
            apply_schedule(schedule_at(h.schedule, h.offset), file.data() + h.offset,
                           decoded.data(), m);
            if (!std::equal(text.begin(), text.end(), decoded.begin())) std::abort();
        }
        if (h.offset == offset && h.schedule.method == expected.method &&
            h.schedule.width == expected.width && h.schedule.operand == expected.operand)
            found = true;
        return true;
    });
    if (determined && !found) std::abort();  // the planted text was missed
    return 0;
}
