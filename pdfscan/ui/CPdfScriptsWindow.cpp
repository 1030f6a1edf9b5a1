/*
 * Lists one file's scripts off the GUI thread. The constructor shows a placeholder and starts a
 * thread, which posts its result to Show through the event queue; the destructor sets m_stop and
 * joins that thread. The view and m_reading are touched only on the GUI thread, so m_stop is the
 * one member both threads use.
 */
#include "pdfscan/ui/CPdfScriptsWindow.h"

#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>

#include "pdfscan/pdf_script_listing.h"
#include "pdfscan/pdf_texts.h"
#include "platform/text_escape.h"
#include "platform/ui/LargeTextView.h"
#include "platform/ui/Translation.h"

CPdfScriptsWindow::CPdfScriptsWindow(const std::string& path, QWidget* parent)
    : QDialog(parent), m_view(new korvane::LargeTextView(this)) {
    setWindowTitle(UiText(korvane::kScriptsCaption) + " - " +
                   QString::fromUtf8(korvane::escape_text(path)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_view);
    resize(720, 480);
    m_view->setText(UiText(korvane::kReadingScriptsText).toStdString() + "\n");

    // The result is handed to the GUI thread; a window closed meanwhile drops it (the
    // destructor stops and joins the worker before the window is gone).
    QPointer<CPdfScriptsWindow> self(this);
    // The path is captured by value, since the caller's string may be gone before the read ends.
    m_worker = std::thread([this, self, path] {
        korvane::PdfScriptsOfFile result = korvane::list_pdf_scripts_of_file(path, &m_stop);
        // Only the destructor sets m_stop, so a stopped read has no window left to report to.
        if (result.outcome == korvane::PdfScriptsOfFile::Outcome::stopped) return;
        QMetaObject::invokeMethod(
            this,
            [self, path, result = std::move(result)] {
                if (self) self->Show(path, result);
            },
            Qt::QueuedConnection);
    });
}

CPdfScriptsWindow::~CPdfScriptsWindow() {
    // Set before the join, which otherwise blocks the GUI thread for the whole read; destroying a
    // joinable std::thread would end the program.
    m_stop = true;
    if (m_worker.joinable()) m_worker.join();
}

void CPdfScriptsWindow::Show(const std::string& path, const korvane::PdfScriptsOfFile& result) {
    using Outcome = korvane::PdfScriptsOfFile::Outcome;
    std::string text;
    if (result.outcome == Outcome::unreadable) {
        text = korvane::escape_text(path) + ": " +
               UiText(korvane::kFileUnreadableText).toStdString() + "\n";
    } else if (result.outcome == Outcome::no_scripts) {
        text = UiText(korvane::kNoScriptsText).toStdString() + "\n";
    } else {
        text = result.listing;
    }
    // A list cut short says so after its scripts (or after "no scripts found").
    text += korvane::format_pdf_read_cut(
        result.cut, [](const char* source) { return UiText(source).toStdString(); });
    m_view->setText(std::move(text));
    // Cleared before the signal, so a directly connected slot sees Reading() false and the final
    // text.
    m_reading = false;
    emit Finished();
}

const std::string& CPdfScriptsWindow::Text() const {
    return m_view->text();
}
