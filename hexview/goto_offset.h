#pragma once
// The go-to field's offsets: hex as the view shows offsets ("1A2B", with or
// without "0x"), decimal after "#" ("#6699"), or relative to the caret with
// a leading "+" or "-" in either form ("+10", "-#16"). Blanks around the
// text are ignored.

#include <cstdint>
#include <string_view>

namespace korvane {

enum class GotoError {
    none,
    empty,
    bad_number,    // not a number in the chosen form, or too large
    before_start,  // a relative offset that lands below 0
    past_end,      // at or after the end of the data
};

struct GotoTarget {
    GotoError error = GotoError::none;
    int64_t offset = 0;  // the byte to go to, when error is none
};

GotoTarget parse_goto(std::string_view text, int64_t caret, int64_t length);

}  // namespace korvane
