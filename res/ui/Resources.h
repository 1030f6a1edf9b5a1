// Icons by resource number (res/icon_table.h), drawn from the SVGs in res/korvane.qrc.
#pragma once

#include <QIcon>

// The icon, or a null QIcon for an unknown number.
QIcon LoadIconResource(int id);
