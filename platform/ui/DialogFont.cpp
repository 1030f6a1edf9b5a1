#include "platform/ui/DialogFont.h"

#include <QFontMetrics>
#include <QStringList>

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
    units.char_height = fm.height() > 0 ? fm.height() : 1;
    return units;
}
