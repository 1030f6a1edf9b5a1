// The PE disassembly window (dialog 151, "PE 反汇编工具"): the listing of the last Load, under
// its column heading, in a read-only view drawn from the listing's records, line by line.
#pragma once

#include "platform/ui/CDialog.h"

class PeListingView;

class CPeListingDialog : public CDialog {
    Q_OBJECT
public:
    explicit CPeListingDialog(QWidget* parent = nullptr);

    using CDialog::DoModal;

    PeListingView* TextView() const { return m_text; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    PeListingView* m_text;  // in the place of control 1015
};
