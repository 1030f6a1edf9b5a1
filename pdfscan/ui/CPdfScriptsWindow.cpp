#include "pdfscan/ui/CPdfScriptsWindow.h"

#include <QVBoxLayout>

#include "pdfscan/pdf_script_listing.h"
#include "pdfscan/pdf_texts.h"
#include "platform/file_io.h"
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

    const korvane::ReadResult read = korvane::read_whole_file(path, korvane::ReadOptions{});
    std::string text;
    if (read.status != korvane::ReadStatus::ok) {
        text = korvane::escape_text(path) + ": " +
               UiText(korvane::kFileUnreadableText).toStdString() + "\n";
    } else {
        const auto scripts = korvane::pdf_scripts_of(read.bytes.get(), read.bytes.size());
        text = scripts.empty() ? UiText(korvane::kNoScriptsText).toStdString() + "\n"
                               : korvane::format_pdf_scripts(path, scripts);
    }
    m_view->setText(std::move(text));
}

const std::string& CPdfScriptsWindow::Text() const {
    return m_view->text();
}
