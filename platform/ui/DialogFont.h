// The dialog font of a template and the base units it gives.
#pragma once

#include <QFont>

#include "platform/dialog_units.h"

// "宋体" (SimSun) is missing on most systems: it falls back through SimSun to installed CJK fonts
// whose Latin letters are half-width cells as in SimSun, so the Chinese texts render and the base
// units (measured from the font actually chosen) keep texts spaced for SimSun over their columns.
QFont DialogFont(const char* face, int points);

// Base units measured from the font: average width of the 52 letters, and the cell height.
korvane::DialogBaseUnits BaseUnitsOf(const QFont& font);
