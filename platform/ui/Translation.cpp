/*
 * Switches the process between languages and looks up texts for display. One translator at most is
 * held in a static that installing replaces, and the lookups ask QCoreApplication with the shared
 * context, which returns the source text itself when it finds no translation.
 */
#include "platform/ui/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>
#include <memory>

#include "platform/translation.h"

namespace {

std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

bool InstallTranslation(korvane::UiLanguage language) {
    korvane::set_ui_language(language);
    if (Installed()) {
        // Qt keeps only a pointer to the translator, so it is taken out before it is deleted.
        QCoreApplication::removeTranslator(Installed().get());
        Installed().reset();
    }
    if (language != korvane::UiLanguage::english) return true;
    auto translator = std::make_unique<QTranslator>();
    const QString name = QStringLiteral("korvane_en.qm");
    const QString installed =
        QDir(QCoreApplication::applicationDirPath())
            .filePath(QStringLiteral("../share/korvane/translations/") + name);
    if (!translator->load(QStringLiteral(":/translations/") + name) && !translator->load(installed))
        return false;
    QCoreApplication::installTranslator(translator.get());
    Installed() = std::move(translator);
    return true;
}

QString UiMessage(const QString& message) {
    const std::string text = korvane::translate_message(
        message.toStdString(), [](std::string_view piece) -> std::optional<std::string> {
            const std::string source(piece);
            const QString shown = QCoreApplication::translate(kTextContext, source.c_str());
            // Getting the source back means no translation was found, which nullopt passes on to
            // translate_message.
            if (shown.toStdString() == source) return std::nullopt;
            return shown.toStdString();
        });
    return QString::fromStdString(text);
}

QString UiText(const char* source) {
    if (!source || !*source) return QString();
    return QCoreApplication::translate(kTextContext, source);
}

QString UiText(std::string_view source) {
    // A string_view need not end in a null byte; the QByteArray copy does, as translate()
    // requires.
    const QByteArray bytes(source.data(), static_cast<qsizetype>(source.size()));
    return QCoreApplication::translate(kTextContext, bytes.constData());
}
