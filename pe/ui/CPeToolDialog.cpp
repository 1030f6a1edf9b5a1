#include "pe/ui/CPeToolDialog.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include "pe/pe_dialogs.h"
#include "pe/pe_load.h"
#include "pe/pe_texts.h"
#include "pe/pe_tree.h"
#include "pe/ui/CPeListingDialog.h"
#include "pe/ui/PeRowsModel.h"
#include "platform/text_escape.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/GridDelegate.h"
#include "platform/ui/MessageBox.h"
#include "res/icon_table.h"
#include "res/ui/Resources.h"

namespace {

namespace t = korvane::pe_texts;

// Tree items keep the bytes of their text: a name from the file need not be valid UTF-8, and
// the selection looks the item up by those bytes, not by what the tree shows.
constexpr int kBytesRole = Qt::UserRole;

std::string ItemBytes(const QTreeWidgetItem* item) {
    return item->data(0, kBytesRole).toByteArray().toStdString();
}

}  // namespace

CPeToolDialog::CPeToolDialog(QWidget* parent)
    : CDialog(korvane::kDialogPeTool, parent, LoadIconResource), m_rows(new PeRowsModel(this)) {
    auto button = [this](int id) { return GetDlgItemAs<QPushButton>(id); };
    connect(button(korvane::kIdcPeBrowse), &QPushButton::clicked, this,
            &CPeToolDialog::OnBrowseExe);
    connect(button(korvane::kIdcPeLoad), &QPushButton::clicked, this, &CPeToolDialog::OnLoad);
    connect(button(korvane::kIdcPeExit), &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(button(korvane::kIdcPeDisassemble), &QPushButton::clicked, this,
            &CPeToolDialog::OnDisassemble);
    if (auto* tree = GetDlgItemAs<QTreeWidget>(korvane::kIdcPeTree))
        connect(tree, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem* current) { OnTreeSelChanged(current); });
}

CPeToolDialog::~CPeToolDialog() = default;

bool CPeToolDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(LoadIconResource(korvane::kIconPeTool), true);
    if (m_list) {
        m_list->setModel(m_rows);
        m_list->setItemDelegate(new GridDelegate(m_list));  // grid lines, whole rows selected
        m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_list->setAllColumnsShowFocus(true);
        QHeaderView* header = m_list->header();
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        for (int c = 0; c < PeRowsModel::kColumns; ++c)
            header->resizeSection(c, PeRowsModel::kWidths[c]);
    }
    return true;
}

void CPeToolDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, korvane::kIdcPeTree, m_tree);
    DDX_Control(pDX, korvane::kIdcPeList, m_list);
    DDX_Text(pDX, korvane::kIdcPePath, m_path);
    DDX_Text(pDX, korvane::kIdcPeCodeSize, m_code_size);
    DDX_Text(pDX, korvane::kIdcPeFirstBytes, m_first_bytes);
    DDX_Text(pDX, korvane::kIdcPeEntryPoint, m_entry_point);
}

void CPeToolDialog::OnBrowseExe() {
    CFileDialog dlg(true, QString::fromUtf8(t::kExeExtension), QString(),
                    kOfnHideReadOnly | kOfnPathMustExist, QString::fromUtf8(t::kExeFilter), this);
    if (dlg.DoModal() == korvane::kIdOk) {
        m_file = QFile::encodeName(dlg.GetPathName()).toStdString();
        m_path = QString::fromUtf8(korvane::escape_text(m_file));
    }
    UpdateData(false);
}

void CPeToolDialog::OnLoad() {
    // The path edit is read-only and changes only through OnBrowseExe: m_file is the file.
    if (m_file.empty()) {
        ShowMessageBox(this, QString::fromUtf8(t::kChooseFile), QString::fromUtf8(t::kNotice));
        return;
    }
    if (m_tree) m_tree->clear();
    ShowRows({});

    if (!m_image.Open(m_file)) {
        ShowMessageBox(this, QString::fromUtf8(t::kOpenFailed), QString::fromUtf8(t::kNotice));
        return;
    }
    if (!m_image.IsPe()) {
        ShowMessageBox(this, QString::fromUtf8(t::kNotPe), QString::fromUtf8(t::kNotice));
        return;
    }

    // The children come already in display order.
    if (m_tree)
        for (const korvane::PeTreeRoot& root : korvane::build_pe_tree(m_image)) {
            QTreeWidgetItem* item = MakeTreeItem(root.text);
            for (const std::string& child : root.children) item->addChild(MakeTreeItem(child));
            m_tree->addTopLevelItem(item);
        }

    // The first bytes and the listing come from the mapped file itself: it already holds every
    // byte of the file, so it is not read a second time.
    const korvane::PeEntryFields fields = korvane::describe_entry(m_image);
    m_code_size = QString::fromStdString(fields.code_size);
    m_entry_point = QString::fromStdString(fields.entry_point);
    m_first_bytes = QString::fromStdString(fields.first_bytes);
    korvane::list_pe_code(m_image);
    UpdateData(false);
}

QTreeWidgetItem* CPeToolDialog::MakeTreeItem(const std::string& text) {
    // Module names come from the file: shown escaped, as every name from a sample.
    auto* item =
        new QTreeWidgetItem(QStringList(QString::fromStdString(korvane::escape_text(text))));
    item->setData(0, kBytesRole, QByteArray::fromStdString(text));
    return item;
}

void CPeToolDialog::ShowRows(korvane::PeRows rows) {
    m_rows->SetRows(std::move(rows));
}

void CPeToolDialog::OnTreeSelChanged(QTreeWidgetItem* current) {
    UpdateData(true);
    if (!current) return;
    if (std::optional<korvane::PeRows> rows =
            korvane::rows_for_tree_item(m_image, ItemBytes(current)))
        ShowRows(std::move(*rows));
}

void CPeToolDialog::OnDisassemble() {
    // Whether a file was loaded is not checked: before any Load the window shows an empty text.
    CPeListingDialog dlg(this);
    emit ListingWindowOpened(&dlg);
    dlg.DoModal();
}
