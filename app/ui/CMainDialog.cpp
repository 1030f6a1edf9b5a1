#include "app/ui/CMainDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <memory>

#include "app/explorer_tree.h"
#include "app/file_commands.h"
#include "app/ui/CAboutDialog.h"
#include "app/ui/CManualDialog.h"
#include "pdfscan/ui/CPdfScanDialog.h"
#include "pe/ui/CPeToolDialog.h"
#include "platform/text_escape.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MenuBar.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Translation.h"
#include "res/help_resources.h"
#include "res/icon_table.h"
#include "res/main_resources.h"
#include "res/ui/Resources.h"
#include "tools/ui/CDecodeDialog.h"
#include "tools/ui/CShellcodeDialog.h"

using namespace korvane;

namespace {

constexpr char kOpenFilter[] = "(*.pdf)|*.pdf|(*.doc)|*.doc|(*.exe)|*.exe|(*.*)|*.*||";
constexpr char kSaveAsFilter[] = "(*.*)|*.*||";
// Tree images in index order: computer, hard disk, optical drive, folder, USB stick, document.
constexpr int kTreeImages[] = {kIconComputer, kIconHardDisk, kIconOpticalDrive,
                               kIconFolder,   kIconUsbStick, kIconDocument};

// File items are made with their own item type: they have no entries and are never listed.
constexpr int kFileItemType = QTreeWidgetItem::UserType + 1;
// The name's own bytes, kept only when the shown text cannot give them back (a name that is
// not valid UTF-8), so that such a file can still be opened.
constexpr int kNameBytesRole = Qt::UserRole + 2;

QTreeWidgetItem* MakeItem(const std::string& name, const QIcon& icon, int type) {
    const QByteArray bytes = QByteArray::fromStdString(name);
    const QString text = QFile::decodeName(bytes);
    auto* item = new QTreeWidgetItem(QStringList(text), type);
    item->setIcon(0, icon);
    if (QFile::encodeName(text) != bytes) item->setData(0, kNameBytesRole, bytes);
    return item;
}

std::string NameBytes(const QTreeWidgetItem* item) {
    const QVariant bytes = item->data(0, kNameBytesRole);
    if (bytes.isValid()) return bytes.toByteArray().toStdString();
    return QFile::encodeName(item->text(0)).toStdString();
}

}  // namespace

CMainDialog::CMainDialog(QWidget* parent) : CDialog(kDialogMain, parent) {
    m_icon = LoadIconResource(kIconMain);
    // Mouse-wheel input is dropped for the whole window, tree and hex view included: the
    // application-wide filter sees it before any child does.
    qApp->installEventFilter(this);

    SetMenu(CreateMenuBar(this, kMenuMain, [this](unsigned command) { OnCommand(command); }));
    ApplyMenuExtras(GetMenu(), kMainMenuExtras);  // shortcuts and tips
}

CMainDialog::~CMainDialog() {
    qApp->removeEventFilter(this);
}

void CMainDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, kIdcTree, m_tree);
    DDX_Control(pDX, kIdcHexView, static_cast<QWidget&>(m_hex_view));
}

bool CMainDialog::OnInitDialog() {
    CDialog::OnInitDialog();  // the first data exchange attaches the tree and the hex view
    m_hex_view.setFrameShape(QFrame::NoFrame);
    PlaceHexHeader();

    // The toolkit offers no window system menu to extend, so the about command lives in the
    // Help menu only.
    SetIcon(m_icon, true);
    SetIcon(m_icon, false);

    m_status_bar.Create(this);
    const unsigned indicators[] = {kIndicatorPane, kIndicatorPane, kIndicatorPane, kIndicatorPane};
    m_status_bar.SetIndicators(indicators, 4);
    for (int i = 0; i < 3; ++i)
        m_status_bar.SetPaneInfo(i, kIndicatorPane, kSbpsNormal, kPaneWidths[i]);
    m_status_bar.SetPaneText(1, QString::fromUtf8(kPaneVersionDate));
    m_status_bar.SetPaneText(2, QString::fromUtf8(kPaneCredit));
    m_status_bar.SetPaneText(0, QString::fromUtf8(kPaneTitle));

    UpdateData(false);

    for (int id : kTreeImages) m_image_list.append(LoadIconResource(id));
    if (m_tree) {
        m_tree->setRootIsDecorated(true);  // buttons, lines and root lines
        m_tree->setIconSize(QSize(16, 16));
        // Rows all have the height of one line of text: the view need not measure each of
        // the many items a large folder adds.
        m_tree->setUniformRowHeights(true);
        m_root = new QTreeWidgetItem(m_tree, QStringList(UiText(kTreeRootText)));
        m_root->setIcon(0, m_image_list.value(kImageComputer));
        // The notification comes for collapses as well as expansions.
        connect(m_tree, &QTreeWidget::itemExpanded, this, &CMainDialog::OnTreeItemExpanded);
        connect(m_tree, &QTreeWidget::itemCollapsed, this, &CMainDialog::OnTreeItemExpanded);
        connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &CMainDialog::OnTreeDblClk);
        AddDrives();
        FillChildren(m_root);
        m_root->setExpanded(true);
    }
    return true;
}

// The headings are drawn by the view's header, so that each sits over its bytes in the view's
// font whatever the scale; it takes the strip of the three labels, across the view.
void CMainDialog::PlaceHexHeader() {
    QWidget* offset = GetDlgItem(kIdcHeadingOffset);
    QWidget* ascii = GetDlgItem(kIdcHeadingAscii);
    if (!offset || !ascii) return;
    m_header = new CHexHeader(m_hex_view, ClientArea());
    m_header->SetLabels(GetDlgItemAs<QLabel>(kIdcHeadingOffset)->text(),
                        GetDlgItemAs<QLabel>(kIdcHeadingAscii)->text());
    const QRect view = m_hex_view.geometry();
    m_header->setGeometry(view.x(), offset->y(), view.width(), view.y() - offset->y());
    for (int id : {kIdcHeadingOffset, kIdcHeadingHex, kIdcHeadingAscii}) GetDlgItem(id)->hide();
    m_header->show();
}

void CMainDialog::AddDrives() {
    QList<QTreeWidgetItem*> drives;
    for (const Drive& drive : list_drives()) {
        const int image = drive_image(drive.type);
        if (image != kDriveNotListed)
            drives.append(MakeItem(drive.root, m_image_list.value(image), QTreeWidgetItem::Type));
    }
    m_root->addChildren(drives);
}

void CMainDialog::FillChildren(QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        // At start-up a drive's path is its text; later ones come from ItemPath.
        FillItem(child, item == m_root ? NameBytes(child) : ItemPath(child));
    }
}

void CMainDialog::FillItem(QTreeWidgetItem* item, const std::string& path) {
    m_listed.insert(item);
    // A folder that cannot be listed adds no children (and what a listing cut short by an
    // error found is kept); nothing is said about it.
    std::vector<FolderEntry> entries;
    list_folder_entries(path, entries);
    const std::size_t folders = order_for_tree(entries);
    // One insertion for the whole folder: the tree updates its rows once, not per item.
    QList<QTreeWidgetItem*> children;
    children.reserve(static_cast<qsizetype>(entries.size()));
    const QIcon& folder_icon = m_image_list.at(kImageFolder);
    const QIcon& file_icon = m_image_list.at(kImageFile);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool folder = i < folders;
        children.append(MakeItem(entries[i].name, folder ? folder_icon : file_icon,
                                 folder ? QTreeWidgetItem::Type : kFileItemType));
    }
    item->addChildren(children);
}

std::string CMainDialog::ItemPath(QTreeWidgetItem* item) const {
    return ItemPath(item, true);
}

std::string CMainDialog::ItemPath(QTreeWidgetItem* item, bool final_separator) const {
    std::vector<std::string> texts;
    for (QTreeWidgetItem* at = item; at && at != m_root; at = at->parent())
        texts.push_back(NameBytes(at));
    return item_path(texts, final_separator);
}

void CMainDialog::OnTreeItemExpanded(QTreeWidgetItem* item) {
    if (!item || item == m_root) return;  // the drives were listed at start-up
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->type() == kFileItemType || m_listed.contains(child)) continue;
        FillItem(child, ItemPath(child));
    }
}

void CMainDialog::OnTreeDblClk() {
    QTreeWidgetItem* item = m_tree->currentItem();
    // An item with children is expanded or collapsed by the tree itself.
    if (!item || item->childCount() > 0) return;
    m_path = ItemPath(item, false);
    LoadFile();
}

void CMainDialog::OnCommand(unsigned command) {
    switch (command) {
    case kCmdOpenFile: OnOpenFile(); break;
    case kCmdSave: OnSave(); break;
    case kCmdSaveAs: OnSaveAs(); break;
    case kCmdExit: OnExit(); break;
    case kCmdEditCopy: OnEditCopy(); break;
    case kCmdEditPaste: OnEditPaste(); break;
    case kCmdEditCut: OnEditCut(); break;
    case kCmdEditClear: OnEditClear(); break;
    case kCmdEditSelectAll: OnEditSelectAll(); break;
    case kCmdViewOffset: OnViewOffset(); break;
    case kCmdViewHex: OnViewHex(); break;
    case kCmdViewAscii: OnViewAscii(); break;
    case kCmdToolPe: OnToolPe(); break;
    case kCmdToolShellcode: OnToolShellcode(); break;
    case kCmdToolDecode: OnToolDecode(); break;
    case kCmdToolPdfScan: OnToolPdfScan(); break;
    case kCmdAbout: OnAbout(); break;
    case kCmdFind: m_hex_view.OpenFindBar(); break;
    case kCmdGoto: m_hex_view.OpenGotoBar(); break;
    case kCmdManual: CManualDialog(this).DoModal(); break;
    default: break;
    }
}

void CMainDialog::ShowNotice(const char* text) {
    ShowMessageBox(this, QString::fromUtf8(text), QString::fromUtf8(kNoticeCaption), kMbOk);
}

void CMainDialog::OnOpenFile() {
    CFileDialog dlg(true, QStringLiteral(".pdf"), QString(), kOfnHideReadOnly | kOfnPathMustExist,
                    QString::fromLatin1(kOpenFilter), this);
    if (dlg.DoModal() != kIdOk) return;
    m_path = dlg.GetPathName().toStdString();
    LoadFile();
}

void CMainDialog::LoadFile() {
    // The path is shown, and kept, even when the load then fails; Save is refused until a
    // load of it succeeds, so the file is never overwritten with the previous file's bytes.
    m_status_bar.SetPaneText(1, QString::fromStdString(m_path));
    m_view_from_path = false;
    LoadedFile loaded = load_file(m_path);
    if (loaded.message != FileMessage::none) {
        ShowNotice(file_message_text(loaded.message));
        return;
    }
    // The view adopts the transfer buffer: no second copy of a large file.
    if (!m_hex_view.SetData(std::move(loaded.data), loaded.length)) {
        ShowNotice(kReadFileError);
        return;
    }
    m_view_from_path = true;
    m_hex_view.Redraw();
    ShowFileInTitle();
}

// "name - Korvane": the name comes from the file system, so it is escaped like every name shown.
void CMainDialog::ShowFileInTitle() {
    const std::string name = QFileInfo(QString::fromStdString(m_path)).fileName().toStdString();
    setWindowTitle(QString::fromStdString(escape_text(name)) + QStringLiteral(" - ") +
                   UiText(Template().caption));
}

void CMainDialog::OnSave() {
    if (FileMessage refusal = check_save_target(m_path, m_view_from_path);
        refusal != FileMessage::none) {
        ShowNotice(file_message_text(refusal));
        return;
    }
    WriteView(m_path);
}

void CMainDialog::OnSaveAs() {
    CFileDialog dlg(false, QString(), QString(), kOfnHideReadOnly | kOfnPathMustExist,
                    QString::fromLatin1(kSaveAsFilter), this);
    if (dlg.DoModal() != kIdOk) return;
    WriteView(dlg.GetPathName().toStdString());  // m_path and pane 1 stay as they are
}

void CMainDialog::WriteView(const std::string& path) {
    const std::int32_t length = m_hex_view.GetLength();
    const SavedFile result =
        save_file(path, m_hex_view.Data(), static_cast<std::size_t>(length > 0 ? length : 0));
    if (result.message != FileMessage::none) {
        ShowMessageBox(this, QString::fromStdString(saved_file_text(result)),
                       QString::fromUtf8(kNoticeCaption), kMbOk);
        return;
    }
    m_hex_view.ResetSelection(-1, -1);
}

bool CMainDialog::AskExit() {
    return ShowMessageBox(this, QString::fromUtf8(kExitQuestion), QString::fromUtf8(kNotice),
                          kMbYesNo | kMbDefButton2) == kIdYes;
}

void CMainDialog::OnExit() {
    if (AskExit()) EndDialog(0);
}

void CMainDialog::OnClose() {
    if (AskExit()) EndDialog(0);
}

void CMainDialog::OnAbout() {
    CAboutDialog about(this);
    about.DoModal();
}

void CMainDialog::ApplyColumns() {
    m_hex_view.SetColumns(m_show_offset != 0, m_show_hex != 0, m_show_ascii != 0);
    m_hex_view.Redraw();
    m_hex_view.viewport()->repaint();
}

void CMainDialog::OnViewOffset() {
    m_show_offset = !m_show_offset;
    ApplyColumns();
}

void CMainDialog::OnViewHex() {
    m_show_hex = !m_show_hex;
    ApplyColumns();
}

void CMainDialog::OnViewAscii() {
    m_show_ascii = !m_show_ascii;
    ApplyColumns();
}

// The Edit commands are the hex view's own operations.
void CMainDialog::OnEditCopy() {
    m_hex_view.Copy();
}
void CMainDialog::OnEditPaste() {
    m_hex_view.Paste();
}
void CMainDialog::OnEditCut() {
    m_hex_view.Cut();
}
void CMainDialog::OnEditClear() {
    m_hex_view.Clear();
}
void CMainDialog::OnEditSelectAll() {
    m_hex_view.SelectAll();
}

// Tool dialogs have no parent, run modally and are destroyed when they end; they share nothing
// with the main window.
namespace {
// The tools that read a file start with the loaded one in their path field (control 1008).
constexpr int kIdcToolPath = 1008;

template <class Dialog>
void RunToolDialog(const std::string& input = {}) {
    auto dlg = std::make_unique<Dialog>();
    dlg->InitDialog();
    if (auto* path = dlg->template GetDlgItemAs<QLineEdit>(kIdcToolPath); path && !input.empty())
        path->setText(QDir::toNativeSeparators(QString::fromStdString(input)));
    dlg->DoModal();
}
}  // namespace

std::string CMainDialog::ToolInput() const {
    return m_view_from_path ? m_path : std::string();
}

void CMainDialog::OnToolPe() {
    RunToolDialog<CPeToolDialog>(ToolInput());
}

void CMainDialog::OnToolPdfScan() {
    RunToolDialog<CPdfScanDialog>();
}

void CMainDialog::OnToolShellcode() {
    RunToolDialog<CShellcodeDialog>(ToolInput());
}

void CMainDialog::OnToolDecode() {
    RunToolDialog<CDecodeDialog>(ToolInput());
}

void CMainDialog::keyPressEvent(QKeyEvent* event) {
    // The hex view takes every key itself; Enter or Esc reaching the window from it must not
    // end the program.
    QWidget* focus = focusWidget();
    if (focus && (focus == &m_hex_view || m_hex_view.isAncestorOf(focus))) {
        event->accept();
        return;
    }
    CDialog::keyPressEvent(event);
}

bool CMainDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w == this || isAncestorOf(w)) return true;
    }
    return CDialog::eventFilter(watched, event);
}
