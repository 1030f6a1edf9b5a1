#include "pe/ui/CPeToolDialog.h"

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include "pe/pe_dialogs.h"
#include "pe/pe_item_names.h"
#include "pe/pe_load.h"
#include "pe/pe_resource_pictures.h"
#include "pe/pe_resources.h"
#include "pe/pe_texts.h"
#include "pe/pe_tree.h"
#include "pe/pe_triage.h"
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

// Each tree item carries its number in m_items: the selection goes by the item's kind and
// index, never by what it shows.
constexpr int kItemRole = Qt::UserRole;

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
    if (m_tree) {
        // Long names scroll sideways instead of being cut with "…".
        m_tree->setTextElideMode(Qt::ElideNone);
        m_tree->header()->setStretchLastSection(false);
        m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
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

void CPeToolDialog::SetInputFile(const std::string& file) {
    m_file = file;
    m_path = QString::fromUtf8(korvane::escape_text(m_file));
    UpdateData(false);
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
    if (m_image.Format() == korvane::PeFormat::unknown) {
        const std::optional<std::uint16_t> magic = m_image.Magic();
        ShowMessageBox(
            this,
            QString::fromStdString(t::unsupported_magic(magic.value_or(0), magic.has_value())),
            QString::fromUtf8(t::kNotice));
        return;
    }

    // The children come already in display order.
    m_items.clear();
    if (m_tree) {
        m_tree->setUpdatesEnabled(false);
        for (korvane::PeTreeRoot& root : korvane::build_pe_tree(m_image)) {
            QTreeWidgetItem* item = MakeTreeItem(std::move(root.item));
            QList<QTreeWidgetItem*> children;
            children.reserve(static_cast<qsizetype>(root.children.size()));
            for (korvane::PeTreeItem& child : root.children)
                children.push_back(MakeTreeItem(std::move(child)));
            item->addChildren(children);
            m_tree->addTopLevelItem(item);
        }
        m_tree->setUpdatesEnabled(true);
    }

    // The first bytes and the listing come from the file's bytes already in memory: the file
    // is not read a second time.
    const korvane::PeEntryFields fields = korvane::describe_entry(m_image);
    m_code_size = QString::fromStdString(fields.code_size);
    m_entry_point = QString::fromStdString(fields.entry_point);
    m_first_bytes = QString::fromStdString(fields.first_bytes);
    korvane::list_pe_code_records(m_image);
    UpdateData(false);
}

QTreeWidgetItem* CPeToolDialog::MakeTreeItem(korvane::PeTreeItem item) {
    // Names from the file are shown escaped, as the command line prints them; the tree's own
    // texts in the chosen language.
    auto* widget_item = new QTreeWidgetItem(QStringList(
        QString::fromStdString(korvane::escape_field(korvane::shown_item_name(item.text)))));
    widget_item->setData(0, kItemRole, static_cast<qulonglong>(m_items.size()));
    m_items.push_back(std::move(item));
    return widget_item;
}

void CPeToolDialog::ShowRows(korvane::PeRows rows) {
    m_rows->SetRows(std::move(rows));
}

namespace {

// The icons and bitmaps of the resource view, one a row in the view's order (null elsewhere).
// Real files hold a few dozen; a crafted tree of thousands of entries naming one large picture
// is decoded no more than kMaxPictures times.
std::vector<QImage> ResourcePictures(const korvane::PeImage& image) {
    constexpr std::size_t kMaxPictures = 256;
    std::vector<QImage> pictures;
    const std::optional<korvane::PeResources> resources = korvane::read_pe_resources(image);
    if (!resources) return pictures;
    for (const korvane::PeResource& r : resources->entries) {
        if (pictures.size() >= kMaxPictures) break;
        QImage picture;
        if (const auto p = korvane::resource_picture(image, r))
            picture.loadFromData(p->bytes.data(), static_cast<int>(p->bytes.size()), p->format);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

}  // namespace

void CPeToolDialog::OnTreeSelChanged(QTreeWidgetItem* current) {
    UpdateData(true);
    if (!current) return;
    const qulonglong number = current->data(0, kItemRole).toULongLong();
    if (number >= m_items.size()) return;
    if (std::optional<korvane::PeRows> rows = korvane::rows_for_item(m_image, m_items[number]))
        ShowRows(std::move(*rows));
    const korvane::PeTreeItem& item = m_items[number];
    if (item.kind == korvane::PeItemKind::triage &&
        item.index == static_cast<int>(korvane::PeTriageItem::resources))
        m_rows->SetPictures(ResourcePictures(m_image));
}

void CPeToolDialog::OnDisassemble() {
    // Whether a file was loaded is not checked: before any Load the window shows an empty text.
    CPeListingDialog dlg(this);
    emit ListingWindowOpened(&dlg);
    dlg.DoModal();
}
