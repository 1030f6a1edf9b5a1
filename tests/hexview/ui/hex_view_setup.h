// Views and data for the hex view's widget tests.
#pragma once

#include <QCoreApplication>
#include <QFontMetrics>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hexview/ui/CHexView.h"

// 00 01 02 ... for `n` bytes (wrapping after FF), so every byte tells its offset.
inline std::vector<std::uint8_t> counting(int n) {
    std::vector<std::uint8_t> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return v;
}

// Shows `view` with a viewport of exactly `rows` whole rows (and half a row more).
inline void show_with_rows(korvane::CHexView& view, int rows) {
    view.resize(700, 300);
    view.show();
    const QFontMetrics metrics(view.ViewFont());
    const int frame = view.height() - view.viewport()->height();
    view.resize(700, frame + rows * metrics.height() + metrics.height() / 2);
    QCoreApplication::processEvents();
}
