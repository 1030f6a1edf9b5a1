#include "platform/ui/DialogFont.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

QFont DialogFont(const char* face, int points) {
    const QString name = QString::fromUtf8(face ? face : "");
    QStringList families;
    if (!name.isEmpty()) families << name;
    if (name == QStringLiteral("宋体") || name == QStringLiteral("SimSun") || name.isEmpty()) {
        // After SimSun, fonts whose Latin letters are fixed half-width cells as in SimSun, so
        // fixed texts spaced for it (the hex heading) keep standing over their columns.
        families << QStringLiteral("SimSun") << QStringLiteral("WenQuanYi Zen Hei Mono")
                 << QStringLiteral("WenQuanYi Zen Hei") << QStringLiteral("Noto Sans CJK SC");
    }
    QFont font;
    font.setFamilies(families);
    font.setPointSize(points > 0 ? points : 9);
    return font;
}

korvane::DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics fm(font);
    korvane::DialogBaseUnits units;
    units.char_width = korvane::average_char_width_from_alphabet(
        fm.horizontalAdvance(QString::fromLatin1(korvane::kAlphabet52)));
    // The height unit is the font's em, the cell height of the dialog font the layouts were made
    // for (SimSun's ascent and descent fill its em exactly). A stand-in with a taller line, as
    // the CJK fonts are, would otherwise stretch every dialog: the main window grew a third
    // taller than a 1200-pixel screen holds at 200 %.
    const int em = QFontInfo(font).pixelSize();
    units.char_height = std::max(1, em > 0 && em < fm.height() ? em : fm.height());
    return units;
}
