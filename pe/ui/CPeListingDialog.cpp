#include "pe/ui/CPeListingDialog.h"

#include "disasm/listing.h"
#include "pe/pe_dialogs.h"
#include "pe/pe_listing.h"
#include "platform/ui/LargeTextView.h"
#include "res/icon_table.h"
#include "res/ui/Resources.h"

CPeListingDialog::CPeListingDialog(QWidget* parent)
    : CDialog(korvane::kDialogPeListing, parent, LoadIconResource) {}

bool CPeListingDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(LoadIconResource(korvane::kIconListing), true);
    // A copy of the listing as it is now, moved straight into the view: a listing of a large
    // code section is hundreds of megabytes, so no second copy is kept in a member.
    if (m_text) {
        std::string text;
        korvane::g_pe_listing.AppendText(text, korvane::LineEnding::CrLf);
        m_text->setText(std::move(text));
    }
    return true;
}

void CPeListingDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, korvane::kIdcPeListing, m_text);
}
