// Dialog units to pixels, computed from the dialog font the way Windows maps dialog templates:
// one horizontal unit is a quarter of the font's average character width, one vertical unit an
// eighth of its height, each product rounded as MulDiv rounds.
#pragma once

namespace korvane {

struct DialogBaseUnits {
    int char_width = 1;   // average character width in pixels
    int char_height = 1;  // character cell height in pixels
};

// Average character width from the pixel width of the 52 letters "A".."Z" "a".."z" drawn in the
// dialog font (the measure Windows uses for dialog base units).
int average_char_width_from_alphabet(int alphabet_width);

int dialog_units_to_pixels_x(int units, const DialogBaseUnits& base);
int dialog_units_to_pixels_y(int units, const DialogBaseUnits& base);

inline constexpr const char* kAlphabet52 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace korvane
