// The shellcode tool (dialog 135, "ShellCode辅助工具"): pick a raw code file, then "反汇编"
// lists it from 00401000 or "机器码" turns it into a C byte-array declaration. Each command
// reads the file anew and replaces the whole output; an output of any size is shown in a view
// that draws only its visible lines.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/ui/CDialog.h"

namespace korvane {
class LargeTextView;
}

class CShellcodeDialog : public CDialog {
    Q_OBJECT
public:
    explicit CShellcodeDialog(QWidget* parent = nullptr);

    using CDialog::DoModal;
    // Starts with `file` (its own bytes) as the input, as Browse would choose it.
    void SetInputFile(const std::string& file);
    const QString& PathText() const { return m_path; }
    korvane::LargeTextView* OutputView() const { return m_output_view; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private slots:
    void OnBrowse();
    void OnDisassemble();
    void OnMachineCode();

private:
    // The output text of a file's bytes (may throw std::bad_alloc).
    using BuildOutput = std::function<std::string(std::span<const std::uint8_t> bytes)>;
    // Reads the chosen file, builds the output and hands it to the view without a copy (a
    // listing may be hundreds of megabytes).
    void RunCommand(const BuildOutput& build);

    QString m_path;        // what the path field shows: the chosen file's name, escaped
    std::string m_file;    // the chosen file's own bytes, which the command opens
    std::string m_output;  // UTF-8; emptied once shown
    korvane::LargeTextView* m_output_view = nullptr;
};
