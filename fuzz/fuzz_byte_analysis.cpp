// The hex view's byte analyses on hostile input: strings in random pieces equal the strings of
// the whole input and lie within it, the inspector reads any tail and its typed values read
// back, entropy stays within 0..8, and the bookmark store takes any text without harm.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hexview/bookmarks.h"
#include "hexview/data_inspector.h"
#include "hexview/string_runs.h"
#include "platform/entropy.h"
#include "require.h"

namespace {

using namespace korvane;

// Owns its text, so a run stays usable after the sink call that delivered it. The defaulted
// comparison lets two scans be compared as whole vectors: same offsets, same texts, same order.
struct Run {
    std::uint64_t offset;
    std::string text;
    bool operator==(const Run&) const = default;
};

// With `pieces` null the data goes to the scanner in one feed; otherwise each feed gets a random
// length between 1 and what is left. The lower bound of 1 keeps the loop moving even when the
// provider has run dry and returns the minimum.
std::vector<Run> runs_of(const std::vector<std::uint8_t>& data, StringEncoding e, std::size_t min,
                         FuzzedDataProvider* pieces) {
    std::vector<Run> out;
    const StringRunSink sink = [&out](const StringRun& r) { out.push_back({r.offset, r.text}); };
    StringScanner scanner(e, min);
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t n = pieces
                                  ? pieces->ConsumeIntegralInRange<std::size_t>(1, data.size() - at)
                                  : data.size() - at;
        scanner.feed({data.data() + at, n}, sink);
        at += n;
    }
    scanner.finish(sink);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider in(bytes, size);
    const std::size_t min = in.ConsumeIntegralInRange<std::size_t>(1, 8);
    const std::vector<std::uint8_t> data =
        in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 4096));
    for (StringEncoding e : {StringEncoding::ascii, StringEncoding::utf16le}) {
        const std::vector<Run> whole = runs_of(data, e, min, nullptr);
        require(runs_of(data, e, min, &in) == whole, "pieces change the runs");
        const std::size_t width = e == StringEncoding::ascii ? 1 : 2;
        // The end is counted in input bytes, one text byte per character: a UTF-16 run of 4 at
        // offset 10 must have 18 bytes of data.
        for (const Run& r : whole)
            require(r.text.size() >= min && r.offset + r.text.size() * width <= data.size(),
                    "a run outside the input or too short");
    }
    const double value = shannon_entropy(data);
    // The slack absorbs floating-point rounding when all 256 byte values are equally common and
    // the sum comes to 8 bits.
    require(value >= 0.0 && value <= 8.0 + 1e-9, "entropy outside 0..8");
    // Three bytes of data give tails of 3, 2 and 1 bytes; empty data skips the loop.
    for (std::size_t at = 0; at < data.size() && at < 4; ++at) {
        const auto values = inspect_bytes({data.data() + at, data.size() - at});
        for (const InspectorValue& v : values) {
            if (!v.text) continue;
            std::vector<std::uint8_t> written;
            const bool is_float = v.key.starts_with("f32") || v.key.starts_with("f64");
            // An empty result counts as success, with the bytes left in `written`.
            if (encode_inspector_value(v.key, *v.text, written).empty() && !is_float &&
                *v.text != "invalid") {
                // What is shown, typed back, gives the same bytes (floats: NaN payloads differ).
                std::vector<std::uint8_t> padded = written;
                // Zeros fill up to 16 bytes, so a short encoding such as a single byte is read
                // back with 15 zeros behind it.
                padded.resize(16, 0);
                const auto again = inspect_bytes(padded);
                for (const InspectorValue& w : again)
                    if (w.key == v.key)
                        require(w.text == v.text, "a typed value reads back differently");
            }
        }
    }
    std::vector<std::uint8_t> out;
    encode_inspector_value("guid", in.ConsumeRandomLengthString(64), out);
    encode_inspector_value("unix32", in.ConsumeRandomLengthString(64), out);
    BookmarkStore store("/nonexistent/bookmarks.json");
    std::string error;
    // Takes everything left in the provider, so it has to come last. The lookup runs only on a
    // store that accepted the text.
    if (store.load_text(in.ConsumeRemainingBytesAsString(), error)) store.for_file("/a", 3);
    return 0;
}
