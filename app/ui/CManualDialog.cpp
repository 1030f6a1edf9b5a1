#include "app/ui/CManualDialog.h"

#include "platform/ui/Translation.h"
#include "res/help_resources.h"

CManualDialog::CManualDialog(QWidget* parent) : CDialog(korvane::kDialogManual, parent) {}

std::string CManualDialog::PageText() {
    std::string text;
    for (const char* line : korvane::kManualLines) {
        text += UiText(line).toStdString();
        text += '\n';
    }
    return text;
}

bool CManualDialog::OnInitDialog() {
    m_text = PageText();
    return CDialog::OnInitDialog();
}

void CManualDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, korvane::kIdcManualText, m_text);
}
