#include "tools/ui/CDecodeDialog.h"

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
#include "tools/decode_file.h"
#include "tools/decode_operand.h"
#include "tools/decode_preview.h"
#include "tools/decode_texts.h"
#include "tools/dialog_templates.h"
#include "tools/ui/BusyCursor.h"
#include "tools/xor_decode.h"

namespace texts = korvane::decode_texts;

CDecodeDialog::CDecodeDialog(QWidget* parent) : CDialog(korvane::kDialogDecode, parent) {
    const auto on_click = [this](int id, void (CDecodeDialog::*handler)()) {
        if (auto* button = GetDlgItemAs<QAbstractButton>(id))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    on_click(korvane::kIdcDecodeBrowse, &CDecodeDialog::OnBrowseBin);
    on_click(korvane::kIdcDecodeXor, &CDecodeDialog::OnXor);
    on_click(korvane::kIdcDecodeIncrementing, &CDecodeDialog::OnIncrementingXor);
    on_click(korvane::kIdcDecodeDecrementing, &CDecodeDialog::OnDecrementingXor);
    on_click(korvane::kIdcDecodeByte, &CDecodeDialog::OnByte);
    on_click(korvane::kIdcDecodeWord, &CDecodeDialog::OnWord);
    on_click(korvane::kIdcDecodeDoubleWord, &CDecodeDialog::OnDoubleWord);
    on_click(korvane::kIdcDecodeExecute, &CDecodeDialog::OnExecute);
    if (auto* cancel = GetDlgItemAs<QPushButton>(korvane::kIdcDecodeCancel))
        connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool CDecodeDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(LoadIconResource(korvane::kIconDecode), true);
    if (auto* xor_button = GetDlgItemAs<QRadioButton>(korvane::kIdcDecodeXor))
        xor_button->setChecked(true);
    if (auto* byte_button = GetDlgItemAs<QRadioButton>(korvane::kIdcDecodeByte))
        byte_button->setChecked(true);
    m_width = 1;
    m_method = 1;
    return true;
}

// The preview is not exchanged here: it goes to its view once, by move, when it is built, and
// is never read back (it can be hundreds of megabytes).
void CDecodeDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, korvane::kIdcDecodePreview, m_preview_view);
    DDX_Text(pDX, korvane::kIdcDecodePath, m_path);
    DDX_Text(pDX, korvane::kIdcDecodeOperand, m_operand);
}

void CDecodeDialog::SetInputFile(const std::string& file) {
    m_file = file;
    m_path = QString::fromUtf8(korvane::escape_text(m_file));
    UpdateData(false);
}

void CDecodeDialog::OnBrowseBin() {
    CFileDialog dlg(true, QString::fromUtf8(texts::kBrowseExtension), QString(),
                    kOfnHideReadOnly | kOfnPathMustExist, QString::fromUtf8(texts::kBrowseFilter),
                    this);
    if (dlg.DoModal() == kIdOk) {
        m_file = QFile::encodeName(dlg.GetPathName()).toStdString();
        m_path = QString::fromUtf8(korvane::escape_text(m_file));
    }
    UpdateData(false);
}

void CDecodeDialog::EnableWidths(bool enable) {
    // Only word and double word: the byte button stays, and the chosen width is kept.
    for (int id : {korvane::kIdcDecodeWord, korvane::kIdcDecodeDoubleWord})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

void CDecodeDialog::OnXor() {
    m_method = 1;
    EnableWidths(true);
}

void CDecodeDialog::OnIncrementingXor() {
    EnableWidths(false);
    m_method = 2;
}

void CDecodeDialog::OnDecrementingXor() {
    EnableWidths(false);
    m_method = 3;
}

void CDecodeDialog::OnByte() {
    m_width = 1;
}
void CDecodeDialog::OnWord() {
    m_width = 2;
}
void CDecodeDialog::OnDoubleWord() {
    m_width = 3;
}

void CDecodeDialog::Notice(const char* text) {
    ShowMessageBox(this, QString::fromUtf8(text), QString::fromUtf8(texts::kNotice));
}

void CDecodeDialog::OnExecute() {
    UpdateData(true);
    if (m_file.empty()) {
        Notice(texts::kChooseFileFirst);
        return;
    }
    korvane::DecodeSchedule schedule;
    schedule.method = static_cast<korvane::DecodeMethod>(m_method);
    schedule.width = korvane::width_of_choice(m_width);
    const korvane::OperandStatus status = korvane::parse_operand(
        m_operand.toStdString(), schedule.method, schedule.width, schedule.operand);
    if (status != korvane::OperandStatus::ok) {
        Notice(korvane::operand_message(status));
        return;
    }

    // A missing input is refused: nothing is created, in the input's folder or beside it.
    const std::string& path = m_file;
    korvane::ReadResult input;
    const char* failure = nullptr;
    {
        korvane::BusyCursor busy;
        input = korvane::read_decode_input(path);
        failure = korvane::decode_read_message(input.status);
        if (!failure) {
            std::uint8_t* bytes = input.bytes.get();
            korvane::apply_schedule(schedule, bytes, bytes,
                                    input.bytes.size());  // in place: one buffer
            try {
                m_preview = korvane::format_preview({bytes, input.bytes.size()});
            } catch (const std::bad_alloc&) {
                m_preview.clear();
                failure = texts::kFileTooLarge;
            }
        }
    }
    if (failure) {
        Notice(failure);  // nothing shown, nothing written
        return;
    }

    korvane::SaveResult written;
    {
        korvane::BusyCursor busy;
        UpdateData(false);
        try {
            if (m_preview_view) m_preview_view->setText(std::move(m_preview));
        } catch (const std::bad_alloc&) {  // the view's line index
            if (m_preview_view) m_preview_view->clear();
            failure = texts::kFileTooLarge;
        }
        m_preview.clear();
        // A preview that does not fit stops the command before the write, as one that could not
        // be built does.
        if (!failure)
            written = korvane::write_decoded_file(path, input.bytes.get(), input.bytes.size());
        input.bytes = {};
    }
    if (failure) {
        Notice(failure);
        return;
    }
    const std::string message = korvane::decode_write_message(written);
    if (!message.empty()) Notice(message.c_str());  // the preview stays
}
