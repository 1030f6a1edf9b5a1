#include "app/ui/CManualDialog.h"

#include "platform/ui/Translation.h"
#include "res/help_resources.h"

CManualDialog::CManualDialog(QWidget* parent) : CDialog(korvane::kDialogManual, parent) {}

namespace {

// Lines of at most this many columns (a CJK character takes two): the text view does not wrap.
constexpr int kPageColumns = 92;

int Columns(QChar c) {
    return c.unicode() >= 0x1100 ? 2 : 1;
}

// A paragraph broken at blanks (anywhere in a run without blanks) into lines that fit, each
// after the first indented by two blanks.
QString Wrapped(const QString& paragraph) {
    QString out, line;
    int used = 0;
    for (const QChar c : paragraph) {
        line += c;
        used += Columns(c);
        if (used <= kPageColumns) continue;
        int cut = line.lastIndexOf(QLatin1Char(' '));
        if (cut <= 2) cut = line.size() - 1;
        QString head = line.left(cut);
        while (head.endsWith(QLatin1Char(' '))) head.chop(1);
        out += head + QLatin1Char('\n');
        line = QStringLiteral("  ") + line.mid(cut).trimmed();
        used = 0;
        for (const QChar rest : line) used += Columns(rest);
    }
    return out + line;
}

}  // namespace

std::string CManualDialog::PageText() {
    std::string text;
    for (const char* line : korvane::kManualLines) {
        text += Wrapped(UiText(line)).toStdString();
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
