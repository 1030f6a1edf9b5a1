#include "tools/ui/CShellcodeDialog.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <new>
#include <span>

#include "platform/text_escape.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/LargeTextView.h"
#include "platform/ui/MessageBox.h"
#include "res/icon_table.h"
#include "res/ui/Resources.h"
#include "tools/byte_array.h"
#include "tools/dialog_templates.h"
#include "tools/shellcode_file.h"
#include "tools/shellcode_texts.h"
#include "tools/ui/BusyCursor.h"

namespace texts = korvane::shellcode_texts;

CShellcodeDialog::CShellcodeDialog(QWidget* parent) : CDialog(korvane::kDialogShellcode, parent) {
    connect(GetDlgItemAs<QPushButton>(korvane::kIdcShellcodeBrowse), &QPushButton::clicked, this,
            &CShellcodeDialog::OnBrowse);
    connect(GetDlgItemAs<QPushButton>(korvane::kIdcShellcodeDisassemble), &QPushButton::clicked,
            this, &CShellcodeDialog::OnDisassemble);
    connect(GetDlgItemAs<QPushButton>(korvane::kIdcShellcodeMachineCode), &QPushButton::clicked,
            this, &CShellcodeDialog::OnMachineCode);
}

bool CShellcodeDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(LoadIconResource(korvane::kIconListing), true);
    if (auto* mode32 = GetDlgItemAs<QRadioButton>(korvane::kIdcShellcodeMode32))
        mode32->setChecked(true);
    return true;
}

void CShellcodeDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, korvane::kIdcShellcodeOutput, m_output_view);
    DDX_Text(pDX, korvane::kIdcShellcodePath, m_path);
}

void CShellcodeDialog::SetInputFile(const std::string& file) {
    m_file = file;
    m_path = QString::fromUtf8(korvane::escape_text(m_file));
    UpdateData(false);
}

void CShellcodeDialog::OnBrowse() {
    CFileDialog dlg(true, QString::fromUtf8(texts::kBrowseExtension), QString(),
                    kOfnHideReadOnly | kOfnPathMustExist, QString::fromUtf8(texts::kBrowseFilter),
                    this);
    if (dlg.DoModal() == kIdOk) {
        m_file = QFile::encodeName(dlg.GetPathName()).toStdString();
        m_path = QString::fromUtf8(korvane::escape_text(m_file));
    }
    UpdateData(false);
}

// Both commands: a chosen file, read whole, turned into the new output. A failure leaves the
// previous output on screen.
void CShellcodeDialog::RunCommand(const BuildOutput& build) {
    if (m_file.empty()) {
        ShowMessageBox(this, QString::fromUtf8(texts::kChooseFileFirst),
                       QString::fromUtf8(texts::kNotice));
        return;
    }
    m_output.clear();
    const char* failure = nullptr;
    {
        korvane::BusyCursor busy;
        const korvane::ReadResult file = korvane::read_shellcode_file(m_file);
        failure = korvane::shellcode_read_message(file.status);
        if (!failure) {
            try {
                m_output = build({file.bytes.get(), file.bytes.size()});
            } catch (const std::bad_alloc&) {
                m_output.clear();
                failure = texts::kFileTooLarge;
            }
        }
    }  // the file's bytes are released before the view indexes the text
    if (failure) {
        ShowMessageBox(this, QString::fromUtf8(failure), QString::fromUtf8(texts::kNotice));
        return;
    }
    try {
        korvane::BusyCursor busy;
        if (m_output_view) m_output_view->setText(std::move(m_output));
    } catch (const std::bad_alloc&) {  // the view's line index
        if (m_output_view) m_output_view->clear();
        failure = texts::kFileTooLarge;
    }
    m_output.clear();
    if (failure)
        ShowMessageBox(this, QString::fromUtf8(failure), QString::fromUtf8(texts::kNotice));
}

void CShellcodeDialog::OnDisassemble() {
    const auto* mode64 = GetDlgItemAs<QRadioButton>(korvane::kIdcShellcodeMode64);
    const korvane::CpuMode mode =
        mode64 && mode64->isChecked() ? korvane::CpuMode::Bits64 : korvane::CpuMode::Bits32;
    RunCommand(
        [mode](std::span<const std::uint8_t> code) { return korvane::list_shellcode(code, mode); });
}

void CShellcodeDialog::OnMachineCode() {
    RunCommand([](std::span<const std::uint8_t> code) { return korvane::format_byte_array(code); });
}
