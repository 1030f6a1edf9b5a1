// The XOR decode tool (dialog 138, "加密解密工具"): pick a file, a method (plain XOR with a byte,
// word or double-word operand, or a one-byte operand that rises or falls after every byte) and
// the operand in hex, and "执行" writes the decoded bytes to the file's name + "_decode" and shows
// them as a hex preview, sixteen to a line. The preview of a large file (three characters a
// byte) goes to a view that draws only its visible lines.
#pragma once

#include <QString>
#include <string>

#include "platform/ui/CDialog.h"

namespace korvane {
class LargeTextView;
}

class CDecodeDialog : public CDialog {
    Q_OBJECT
public:
    explicit CDecodeDialog(QWidget* parent = nullptr);

    using CDialog::DoModal;
    // Starts with `file` (its own bytes) as the input, as Browse would choose it.
    void SetInputFile(const std::string& file);
    int Width() const { return m_width; }
    int Method() const { return m_method; }
    korvane::LargeTextView* PreviewView() const { return m_preview_view; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private slots:
    void OnBrowseBin();
    void OnXor();
    void OnIncrementingXor();
    void OnDecrementingXor();
    void OnByte();
    void OnWord();
    void OnDoubleWord();
    void OnExecute();

private:
    void EnableWidths(bool enable);
    void Notice(const char* text);

    int m_width = 1;     // 1 byte, 2 word, 3 double word
    int m_method = 1;    // 1 XOR, 2 incrementing, 3 decrementing
    QString m_path;      // what the path field shows: the chosen file's name, escaped
    std::string m_file;  // the chosen file's own bytes, which the command opens
    QString m_operand;
    std::string m_preview;  // emptied once handed to the view
    korvane::LargeTextView* m_preview_view = nullptr;
};
