// The dialog font of a template and the base units it gives.
#pragma once

#include <QFont>

#include "platform/dialog_units.h"

// "宋体" (SimSun) is missing on most systems: it falls back through SimSun to the installed CJK
// fonts, so the Chinese texts render and the base units stay close to the original metrics.
QFont DialogFont(const char* face, int points);

// Base units measured from the font: average width of the 52 letters, and the cell height.
korvane::DialogBaseUnits BaseUnitsOf(const QFont& font);
