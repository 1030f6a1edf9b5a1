// The PE disassembly window (dialog 151, "PE 反汇编工具"): the listing of the last Load, under
// its column heading, in a read-only view that draws only the lines on screen.
#pragma once

#include "platform/ui/CDialog.h"

namespace korvane {
class LargeTextView;
}

class CPeListingDialog : public CDialog {
    Q_OBJECT
public:
    explicit CPeListingDialog(QWidget* parent = nullptr);

    using CDialog::DoModal;

    korvane::LargeTextView* TextView() const { return m_text; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    korvane::LargeTextView* m_text = nullptr;  // control 1015
};
