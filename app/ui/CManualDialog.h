// The manual page (Help, F1): what each tool is for, the hex view's keys and what the PDF
// scanner's columns and verdicts mean, in a read-only text with one OK button.
#pragma once

#include <string>

#include "platform/ui/CDialog.h"

class CManualDialog : public CDialog {
    Q_OBJECT
public:
    explicit CManualDialog(QWidget* parent = nullptr);

    // The page as shown: every line of the manual in the chosen language.
    static std::string PageText();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    std::string m_text;
};
