#include "pe/ui/CPeListingDialog.h"

#include "pe/pe_dialogs.h"
#include "pe/pe_listing.h"
#include "pe/ui/PeListingView.h"
#include "res/icon_table.h"
#include "res/ui/Resources.h"

CPeListingDialog::CPeListingDialog(QWidget* parent)
    : CDialog(korvane::kDialogPeListing, parent, LoadIconResource), m_text(new PeListingView) {
    // The template's read-only edit gives the place; the records view takes it.
    SubclassDlgItem(korvane::kIdcPeListing, m_text);
}

bool CPeListingDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(LoadIconResource(korvane::kIconListing), true);
    // The listing as it is now: a copy of its records (the code bytes are shared), never a
    // text of the whole listing, which for a large code section is over a gigabyte.
    m_text->SetListing(korvane::g_pe_listing);
    return true;
}

void CPeListingDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, korvane::kIdcPeListing, *m_text);
}
