/*
 * Moves bytes between the hex view and the system clipboard in two forms, exact bytes and text.
 * Put offers both in one QMimeData, Offers reports which forms are present, and Take hands the
 * preferred one to a callback. Nothing is cached here, so Offers and Take look at the clipboard
 * afresh.
 */
#include "hexview/ui/HexSystemClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <new>

#include "hexview/hex_clipboard.h"
#include "hexview/hex_texts.h"

namespace korvane {

namespace {
QString binary_mime() {
    return QString::fromLatin1(kHexBinaryMime);
}
}  // namespace

bool HexSystemClipboard::Put(const uint8_t* bytes, size_t n, int caret_mode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) return false;
    try {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(binary_mime(),
                      QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(n)));
        QByteArray text(static_cast<qsizetype>(clipboard_text_length(n, caret_mode)),
                        Qt::Uninitialized);
        write_clipboard_text(bytes, n, caret_mode, text.data());
        // The text is ASCII; as text/plain it carries no terminating zero.
        mime->setText(QString::fromLatin1(text));
        // Handing over is the last step, so a failed allocation above leaves the clipboard
        // untouched. From here on QClipboard owns the object.
        clipboard->setMimeData(mime.release());
    } catch (const std::bad_alloc&) {
        return false;  // the clipboard keeps its former content
    }
    return true;
}

HexClipboardOffer HexSystemClipboard::Offers() {
    HexClipboardOffer offer;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (mime == nullptr) return offer;
    // Set only once there is content to look at, which keeps an unavailable clipboard apart from
    // one that holds neither form.
    offer.examined = true;
    offer.exact = mime->hasFormat(binary_mime());
    offer.text = mime->hasText();
    return offer;
}

bool HexSystemClipboard::Take(const std::function<void(const HexPaste&)>& insert) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (mime == nullptr) return false;
    if (mime->hasFormat(binary_mime())) {
        const QByteArray data = mime->data(binary_mime());
        // The local array lives until insert returns, so the bytes passed on stay valid during the
        // call.
        insert(paste_of_exact(reinterpret_cast<const uint8_t*>(data.constData()),
                              static_cast<size_t>(data.size())));
        return true;
    }
    if (mime->hasText()) {
        const QByteArray utf8 = mime->text().toUtf8();
        insert(paste_of_text(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))));
        return true;
    }
    return false;
}

}  // namespace korvane
