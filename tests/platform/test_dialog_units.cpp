/*
 * Checks the roundings that turn dialog units into pixels, from measured font width to control
 * coordinates.
 */
#include <gtest/gtest.h>

#include "platform/dialog_units.h"

using namespace korvane;

TEST(DialogUnits, AverageWidthIsHalfOf26LettersRounded) {
    struct Case {
        int alphabet_width;
        int average;
    };
    // 338 / 52 = 6.5 rounds up to 7; 25 and 0 would give 0 but are held at 1.
    for (const Case& c :
         {Case{312, 6}, Case{338, 7}, Case{364, 7}, Case{363, 7}, Case{25, 1}, Case{0, 1}}) {
        EXPECT_EQ(average_char_width_from_alphabet(c.alphabet_width), c.average)
            << c.alphabet_width;
    }
}

TEST(DialogUnits, QuarterWidthAndEighthHeightRoundedLikeMulDiv) {
    const DialogBaseUnits base{6, 12};
    struct Case {
        int units, x, y;
    };
    // 523 * 6 / 4 = 784.5 rounds up to 785; 358 * 6 / 4 = 537 exactly; 1 * 6 / 4 = 1.5 -> 2.
    for (const Case& c : {Case{523, 785, 785}, Case{358, 537, 537}, Case{1, 2, 2}, Case{0, 0, 0},
                          Case{4, 6, 6}, Case{-3, -5, -5}}) {
        // For -3 units, -4.5 becomes -5: halves round away from zero.
        EXPECT_EQ(dialog_units_to_pixels_x(c.units, base), c.x) << c.units;
        EXPECT_EQ(dialog_units_to_pixels_y(c.units, base), c.y) << c.units;
    }
}
