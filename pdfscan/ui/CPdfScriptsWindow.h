// The scripts of one scanned file in a read-only text window, opened from a result row's
// context menu: the same listing as `korvane-cli pdfjs` prints. The file is read on a worker
// thread; until it is done the window says that it is reading, and closing it stops the worker.
#pragma once

#include <QDialog>
#include <atomic>
#include <string>
#include <thread>

namespace korvane {
class LargeTextView;
struct PdfScriptsOfFile;
}  // namespace korvane

class CPdfScriptsWindow : public QDialog {
    Q_OBJECT
public:
    // Starts reading the file at `path`; a file that cannot be read shows the loader's message.
    explicit CPdfScriptsWindow(const std::string& path, QWidget* parent = nullptr);
    ~CPdfScriptsWindow() override;

    // The text shown ("reading" until the worker is done).
    const std::string& Text() const;
    bool Reading() const { return m_reading; }

signals:
    void Finished();

private:
    void Show(const std::string& path, const korvane::PdfScriptsOfFile& result);

    korvane::LargeTextView* m_view;
    std::atomic<bool> m_stop{false};
    bool m_reading = true;
    std::thread m_worker;
};
