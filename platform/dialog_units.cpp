#include "platform/dialog_units.h"

#include <cstdint>
#include <cstdlib>

namespace korvane {
namespace {

// a * b / c rounded half away from zero; the product is taken in 64 bits, so it cannot overflow.
int mul_div(int a, int b, int c) {
    if (c == 0) return 0;
    const std::int64_t p = static_cast<std::int64_t>(a) * b;
    const std::int64_t half = std::llabs(static_cast<std::int64_t>(c)) / 2;
    const bool negative = (p < 0) != (c < 0);
    const std::int64_t q = (std::llabs(p) + half) / std::llabs(static_cast<std::int64_t>(c));
    return static_cast<int>(negative ? -q : q);
}

}  // namespace

int average_char_width_from_alphabet(int alphabet_width) {
    // Half of the width of 26 letters, rounded: (w / 26 + 1) / 2.
    if (alphabet_width <= 0) return 1;
    const int w = (alphabet_width / 26 + 1) / 2;
    return w > 0 ? w : 1;
}

int dialog_units_to_pixels_x(int units, const DialogBaseUnits& base) {
    return mul_div(units, base.char_width, 4);
}

int dialog_units_to_pixels_y(int units, const DialogBaseUnits& base) {
    return mul_div(units, base.char_height, 8);
}

}  // namespace korvane
