// The scripts of one scanned file in a read-only text window, opened from a result row's
// context menu: the same listing as `korvane-cli pdfjs` prints.
#pragma once

#include <QDialog>
#include <string>

namespace korvane {
class LargeTextView;
}

class CPdfScriptsWindow : public QDialog {
    Q_OBJECT
public:
    // Reads the file at `path` now; a file that cannot be read shows the loader's message.
    explicit CPdfScriptsWindow(const std::string& path, QWidget* parent = nullptr);

    // The text shown.
    const std::string& Text() const;

private:
    korvane::LargeTextView* m_view;
};
