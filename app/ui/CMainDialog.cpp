#include "app/ui/CMainDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTreeWidget>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "app/explorer_tree.h"
#include "app/file_commands.h"
#include "app/ui/CAboutDialog.h"
#include "app/ui/CManualDialog.h"
#include "hexview/byte_source.h"
#include "hexview/hex_save.h"
#include "hexview/save_journal.h"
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
#include "yara/ui/CYaraScanDialog.h"

using namespace korvane;

namespace {

constexpr char kOpenFilter[] = "(*.pdf)|*.pdf|(*.doc)|*.doc|(*.exe)|*.exe|(*.*)|*.*||";
constexpr char kSaveAsFilter[] = "(*.*)|*.*||";
// Tree images in index order: computer, hard disk, optical drive, folder, USB stick, document.
constexpr int kTreeImages[] = {kIconComputer, kIconHardDisk, kIconOpticalDrive,
                               kIconFolder,   kIconUsbStick, kIconDocument};

// File items are made with their own item type: they have no entries and are never listed.
constexpr int kFileItemType = QTreeWidgetItem::UserType + 1;
// The name's own bytes, kept only when the shown text is not the name itself (a name that is
// not valid UTF-8, or holds controls or bidirectional marks, is shown escaped), so that such a
// file can still be opened.
constexpr int kNameBytesRole = Qt::UserRole + 2;

// Names come from the disk, which may be a sample's: shown escaped, so that a right-to-left
// override or a line break cannot make one name look like another.
QString Shown(const std::string& bytes) {
    return QString::fromUtf8(escape_text(bytes));
}

QTreeWidgetItem* MakeItem(const std::string& name, const QIcon& icon, int type) {
    const std::string shown = escape_text(name);
    auto* item = new QTreeWidgetItem(QStringList(QString::fromUtf8(shown)), type);
    item->setIcon(0, icon);
    if (shown != name) item->setData(0, kNameBytesRole, QByteArray::fromStdString(name));
    return item;
}

std::string NameBytes(const QTreeWidgetItem* item) {
    const QVariant bytes = item->data(0, kNameBytesRole);
    if (bytes.isValid()) return bytes.toByteArray().toStdString();
    return item->text(0).toStdString();  // the text is the name's own UTF-8
}

}  // namespace

CMainDialog::CMainDialog(QWidget* parent) : CDialog(kDialogMain, parent) {
    m_icon = LoadIconResource(kIconMain);
    // Mouse-wheel input is dropped for the whole window, tree and hex view included: the
    // application-wide filter sees it before any child does.
    qApp->installEventFilter(this);

    SetMenu(CreateMenuBar(this, kMenuMain, [this](unsigned command) { OnCommand(command); }));
    ApplyMenuExtras(GetMenu(), kMainMenuExtras);  // shortcuts and tips
    m_caption = windowTitle();
    // Every change of the bytes, undo and redo included, may change the title and the Edit menu.
    connect(&m_hex_view, &CHexView::bytesChanged, this, [this] { UpdateEditState(); });
    connect(&m_hex_view, &CHexView::editRefused, this, &CMainDialog::ShowNote);
    connect(&m_source_timer, &QTimer::timeout, this, &CMainDialog::CheckSource);
    m_source_timer.start(1000);
    UpdateEditState();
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
    m_panels = std::make_unique<HexPanels>(
        this, m_hex_view, [this] { return m_view_from_path ? m_path : std::string(); },
        std::make_shared<korvane::BookmarkStore>(korvane::default_bookmark_store_path()));
    connect(m_panels->Bookmarks(), &korvane::CBookmarksPanel::problem, this,
            &CMainDialog::ShowNote);
    connect(&m_hex_view, &CHexView::bookmarkRequested, this,
            [this] { OnCommand(kCmdEditAddBookmark); });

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

void CMainDialog::RelistItem(QTreeWidgetItem* item, const std::string& path) {
    m_listed.insert(item);
    std::vector<FolderEntry> entries;
    // Only a complete listing tells that an entry is gone: a folder that cannot be read now
    // (or only in part) keeps what it showed, and gains what was found.
    const bool complete = list_folder_entries(path, entries);
    const std::size_t folders = order_for_tree(entries);

    // What the item shows now, by name, folders and files apart: a name that changed from one
    // to the other is a new entry.
    std::unordered_map<std::string, QTreeWidgetItem*> shown[2];
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        shown[child->type() == kFileItemType].emplace(NameBytes(child), child);
    }
    QList<QTreeWidgetItem*> added[2];
    const QIcon& folder_icon = m_image_list.at(kImageFolder);
    const QIcon& file_icon = m_image_list.at(kImageFile);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool file = i >= folders;
        if (shown[file].erase(entries[i].name) > 0) continue;  // still there
        added[file].append(MakeItem(entries[i].name, file ? file_icon : folder_icon,
                                    file ? kFileItemType : QTreeWidgetItem::Type));
    }

    // What is left in `shown` is gone from the disk.
    std::vector<QTreeWidgetItem*> gone;
    if (complete)
        for (const auto& group : shown)
            for (const auto& [name, child] : group) gone.push_back(child);
    constexpr std::size_t kFewRemovals = 64;
    if (gone.size() > kFewRemovals) {
        // Each removal looks the item up among its siblings: many of them are taken out at
        // once, the rest put back in their order (the subtrees below them close).
        std::unordered_set<const QTreeWidgetItem*> dropped(gone.begin(), gone.end());
        QList<QTreeWidgetItem*> kept;
        for (QTreeWidgetItem* child : item->takeChildren())
            if (!dropped.contains(child)) kept.append(child);
        item->addChildren(kept);
    }
    for (QTreeWidgetItem* child : gone) {
        Forget(child);
        delete child;  // also takes it out of its parent
    }
    int kept_folders = 0;
    while (kept_folders < item->childCount() && item->child(kept_folders)->type() != kFileItemType)
        ++kept_folders;
    item->insertChildren(kept_folders, added[0]);
    item->addChildren(added[1]);
}

void CMainDialog::Forget(const QTreeWidgetItem* item) {
    m_listed.remove(item);
    for (int i = 0; i < item->childCount(); ++i) Forget(item->child(i));
}

void CMainDialog::RelistExpanded(QTreeWidgetItem* item) {
    RelistItem(item, ItemPath(item));
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        if (child->type() == kFileItemType) continue;
        if (m_listed.contains(child))
            RelistItem(child, ItemPath(child));
        else
            FillItem(child, ItemPath(child));
    }
}

void CMainDialog::OnTreeItemExpanded(QTreeWidgetItem* item) {
    // The drives were listed at start-up; a collapse changes nothing.
    if (!item || item == m_root || !item->isExpanded()) return;
    RelistExpanded(item);
}

void CMainDialog::RefreshTree() {
    if (!m_root) return;
    // Top down: an item that disappears takes its expanded children with it.
    std::vector<QTreeWidgetItem*> pending;
    for (int i = 0; i < m_root->childCount(); ++i) pending.push_back(m_root->child(i));
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        if (!item->isExpanded()) continue;
        RelistExpanded(item);
        for (int i = 0; i < item->childCount(); ++i) pending.push_back(item->child(i));
    }
}

void CMainDialog::OnTreeDblClk() {
    QTreeWidgetItem* item = m_tree->currentItem();
    // An item with children is expanded or collapsed by the tree itself.
    if (!item || item->childCount() > 0) return;
    const std::string path = ItemPath(item, false);
    if (!AskSaveChanges()) return;
    m_path = path;
    LoadFile();
}

void CMainDialog::OnCommand(unsigned command) {
    switch (command) {
    case kCmdOpenFile: OnOpenFile(); break;
    case kCmdSave: OnSave(); break;
    case kCmdSaveAs: OnSaveAs(); break;
    case kCmdExit: OnExit(); break;
    case kCmdEditUndo: OnEditUndo(); break;
    case kCmdEditRedo: OnEditRedo(); break;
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
    case kCmdToolYara: OnToolYara(); break;
    case kCmdEditCopyYaraHex: OnEditCopyYaraHex(); break;
    case kCmdAbout: OnAbout(); break;
    case kCmdFind: m_hex_view.OpenFindBar(); break;
    case kCmdGoto: m_hex_view.OpenGotoBar(); break;
    case kCmdManual: CManualDialog(this).DoModal(); break;
    case kCmdViewInspector: TogglePanel(HexPanels::Panel::inspector); break;
    case kCmdViewStrings: TogglePanel(HexPanels::Panel::strings); break;
    case kCmdViewStats: TogglePanel(HexPanels::Panel::stats); break;
    case kCmdViewBookmarks: TogglePanel(HexPanels::Panel::bookmarks); break;
    case kCmdViewEntropy:
        if (m_panels) m_panels->ToggleEntropy();
        break;
    case kCmdEditAddBookmark:
        if (m_panels) {
            const QString problem = m_panels->AddBookmark();
            if (!problem.isEmpty())
                ShowMessageBox(this, problem, QString::fromUtf8(kNotice), kMbOk);
        }
        break;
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
    const std::string path = QFile::encodeName(dlg.GetPathName()).toStdString();
    if (!AskSaveChanges()) return;
    m_path = path;
    LoadFile();
}

void CMainDialog::LoadFile() {
    // The path is shown, and kept, even when the load then fails; Save is refused until a
    // load of it succeeds, so the file is never overwritten with the previous file's bytes.
    m_status_bar.SetPaneText(1, Shown(m_path));
    m_view_from_path = false;
    // A save that was cut short leaves its journal: the old bytes go back before anything is read.
    const RecoveryResult recovered = recover_journal(m_path);
    if (recovered.what == Recovery::rolled_back) ShowNotice(kJournalRolledBack);
    if (recovered.what == Recovery::failed)
        ShowMessageBox(this, QString::fromUtf8(kJournalFailed) + Shown(recovered.journal),
                       QString::fromUtf8(kNoticeCaption), kMbOk);
    // Taken before the file is opened: a change made from then on is one Save notices.
    const FileIdentity before = file_identity(m_path);
    // The file is read on demand, never whole and never mapped: any size opens at once.
    OpenedSource opened = FileSource::Open(m_path);
    if (opened.status != OpenSourceStatus::ok || !m_hex_view.SetSource(std::move(opened.source))) {
        ShowNotice(kOpenFileError);
        return;
    }
    m_view_from_path = true;
    m_path_identity = before;
    m_reported_health = 0;
    ShowNote(QString());
    UpdateEditState();
    m_hex_view.Redraw();
    if (m_panels) m_panels->FileChanged();
    ShowFileInTitle();
}

// "name - Korvane": the name comes from the file system, so it is escaped like every name shown.
// The marks of a modified or read-only view follow it (TitleText).
void CMainDialog::ShowFileInTitle() {
    const std::string name = QFileInfo(QString::fromStdString(m_path)).fileName().toStdString();
    m_caption = QString::fromStdString(escape_text(name)) + QStringLiteral(" - ") +
                UiText(Template().caption);
    setWindowTitle(TitleText());
}

void CMainDialog::OnSave() {
    if (FileMessage refusal = check_save_target(m_path, m_view_from_path);
        refusal != FileMessage::none) {
        ShowNotice(file_message_text(refusal));
        return;
    }
    if (changed_since_load(m_path, m_path_identity) &&
        ShowMessageBox(this, QString::fromUtf8(kFileChangedQuestion), QString::fromUtf8(kNotice),
                       kMbYesNo | kMbDefButton2) != kIdYes)
        return;
    WriteView(m_path);
}

void CMainDialog::OnSaveAs() {
    CFileDialog dlg(false, QString(), QString(), kOfnHideReadOnly | kOfnPathMustExist,
                    QString::fromLatin1(kSaveAsFilter), this);
    if (dlg.DoModal() != kIdOk) return;
    // m_path and pane 1 stay as they are.
    WriteView(QFile::encodeName(dlg.GetPathName()).toStdString());
}

bool CMainDialog::WriteView(const std::string& path) {
    HexBuffer& buffer = m_hex_view.Model().Buffer();
    HexSaveResult result = save_hex_buffer(buffer, path);
    // A file whose owner took every write bit away (root may still write it) is asked about.
    if (result.status == HexSaveStatus::read_only) {
        if (ShowMessageBox(this, QString::fromUtf8(kOverwriteReadOnlyQuestion),
                           QString::fromUtf8(kNoticeCaption), kMbYesNo | kMbDefButton2) != kIdYes)
            return false;
        SaveOptions options;
        options.overwrite_read_only = true;
        result = save_hex_buffer(buffer, path, {}, options);
    }
    if (result.status != HexSaveStatus::ok) {
        SavedFile failed;
        failed.message = result.status == HexSaveStatus::open_failed ? FileMessage::open_error
                                                                     : FileMessage::write_error;
        failed.kept_copy = result.kept_copy;
        QString text = QString::fromUtf8(saved_file_text(failed));
        if (result.status == HexSaveStatus::leftover_journal)
            text += QStringLiteral("\n") + QString::fromUtf8(kJournalFailed) +
                    Shown(journal_path(path));
        ShowMessageBox(this, text, QString::fromUtf8(kNoticeCaption), kMbOk);
        return false;
    }
    // What is there now is the view's own: the next Save has nothing to ask about.
    if (path == m_path) m_path_identity = file_identity(m_path);
    m_hex_view.ResetSelection(-1, -1);
    UpdateEditState();
    m_hex_view.Redraw();
    return true;
}

QString CMainDialog::TitleText() const {
    QString title = m_caption;
    if (m_hex_view.IsModified()) title += UiText(kTitleModifiedMark);
    if (m_hex_view.IsReadOnly()) title += UiText(kTitleReadOnlyMark);
    return title;
}

void CMainDialog::UpdateEditState() {
    setWindowTitle(TitleText());
    if (QAction* undo = FindCommand(GetMenu(), kCmdEditUndo))
        undo->setEnabled(m_hex_view.CanUndo());
    if (QAction* redo = FindCommand(GetMenu(), kCmdEditRedo))
        redo->setEnabled(m_hex_view.CanRedo());
}

void CMainDialog::ShowNote(const QString& note) {
    m_status_bar.SetPaneText(3, note);
    FitNotePane();
}

// The window is only as wide as the first three panes: the note pane after them would be cut
// off. While a note is shown the path pane gives up the room it needs, and takes it back when
// the note goes.
void CMainDialog::FitNotePane() {
    QLabel* path = m_status_bar.Pane(1);
    QLabel* note = m_status_bar.Pane(3);
    if (!path || !note || !m_status_bar.layout()) return;
    constexpr int kLeastPathWidth = 120;
    path->setFixedWidth(kPaneWidths[1]);
    if (note->text().isEmpty()) return;
    m_status_bar.layout()->activate();
    const int room = m_status_bar.contentsRect().right() + 1 - note->x();
    const int overflow = note->sizeHint().width() - room;
    if (overflow > 0) path->setFixedWidth(std::max(kLeastPathWidth, kPaneWidths[1] - overflow));
    m_status_bar.layout()->activate();
}

void CMainDialog::CheckSource() {
    const std::shared_ptr<FileSource>& file = m_hex_view.Model().Buffer().File();
    if (!file) return;
    const SourceHealth health = file->Check();
    if (static_cast<int>(health) == m_reported_health) return;
    m_reported_health = static_cast<int>(health);
    switch (health) {
    case SourceHealth::ok: ShowNote(QString()); break;
    case SourceHealth::shrunk: ShowNote(QString::fromUtf8(kSourceShrunkNote)); break;
    case SourceHealth::vanished: ShowNote(QString::fromUtf8(kSourceVanishedNote)); break;
    case SourceHealth::read_error: ShowNote(QString::fromUtf8(kSourceReadErrorNote)); break;
    }
    m_hex_view.Redraw();
}

bool CMainDialog::AskExit() {
    return ShowMessageBox(this, QString::fromUtf8(kExitQuestion), QString::fromUtf8(kNotice),
                          kMbYesNo | kMbDefButton2) == kIdYes;
}

// With unsaved edits the save question replaces the exit question: it asks the same and more.
bool CMainDialog::AskToEnd() {
    return m_hex_view.IsModified() ? AskSaveChanges() : AskExit();
}

bool CMainDialog::AskSaveChanges() {
    if (!m_hex_view.IsModified()) return true;
    const int answer = ShowMessageBox(this, QString::fromUtf8(kSaveChangesQuestion),
                                      QString::fromUtf8(kNotice), kMbYesNoCancel | kMbIconQuestion);
    if (answer == kIdCancel || answer == kIdOk) return false;
    if (answer == kIdNo) return true;
    if (FileMessage refusal = check_save_target(m_path, m_view_from_path);
        refusal != FileMessage::none) {
        ShowNotice(file_message_text(refusal));
        return false;
    }
    return WriteView(m_path);
}

bool CMainDialog::AskToolWithUnsavedEdits() {
    if (!m_hex_view.IsModified()) return true;
    return ShowMessageBox(this, QString::fromUtf8(kToolUnsavedQuestion), QString::fromUtf8(kNotice),
                          kMbYesNo | kMbIconWarning) == kIdYes;
}

void CMainDialog::OnExit() {
    if (AskToEnd()) EndDialog(0);
}

void CMainDialog::OnClose() {
    if (AskToEnd()) EndDialog(0);
}

void CMainDialog::OnOK() {}

void CMainDialog::OnCancel() {
    if (AskToEnd()) EndDialog(0);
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
void CMainDialog::OnEditUndo() {
    m_hex_view.Undo();
}
void CMainDialog::OnEditRedo() {
    m_hex_view.Redo();
}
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
void CMainDialog::TogglePanel(HexPanels::Panel panel) {
    if (m_panels) m_panels->Toggle(panel);
}

void CMainDialog::OnEditCopyYaraHex() {
    m_hex_view.CopyAsYaraHex();
}

// Tool dialogs have no parent, run modally and are destroyed when they end; they share nothing
// with the main window.
namespace {
// The tools that read a file start with the loaded one as their input, shown in their path
// field and read by their commands, as if chosen with Browse.
template <class Dialog>
void RunToolDialog(const std::string& input = {}) {
    auto dlg = std::make_unique<Dialog>();
    dlg->InitDialog();
    if constexpr (requires { dlg->SetInputFile(input); })
        if (!input.empty()) dlg->SetInputFile(input);
    dlg->DoModal();
}
}  // namespace

std::string CMainDialog::ToolInput() const {
    return m_view_from_path ? m_path : std::string();
}

// The PE, shellcode and XOR tools read their file from disk: unsaved edits are not in it.
void CMainDialog::OnToolPe() {
    if (AskToolWithUnsavedEdits()) RunToolDialog<CPeToolDialog>(ToolInput());
}

void CMainDialog::OnToolPdfScan() {
    RunToolDialog<CPdfScanDialog>();
}

void CMainDialog::OnToolShellcode() {
    if (AskToolWithUnsavedEdits()) RunToolDialog<CShellcodeDialog>(ToolInput());
}

void CMainDialog::OnToolDecode() {
    if (AskToolWithUnsavedEdits()) RunToolDialog<CDecodeDialog>(ToolInput());
}

// Unlike the other tools the YARA scan reaches into the main window: it scans the open file as
// the view holds it (unsaved edits included), and a double-clicked hit is shown selected here.
void CMainDialog::OnToolYara() {
    auto dlg = std::make_unique<CYaraScanDialog>();
    if (m_hex_view.HasData())
        dlg->SetOpenFile(m_path, [this] { return m_hex_view.Bytes(0, m_hex_view.GetLength()); });
    // Hits in the view's bytes stand for those bytes only until another file is loaded.
    auto view_replaced = std::make_shared<bool>(false);
    dlg->SetHitHandler([this, view_replaced](const korvane::YaraListRow& hit) {
        if (hit.in_view && *view_replaced) return;
        if (!hit.in_view) {
            if (!AskSaveChanges()) return;  // another file replaces the view's unsaved edits
            m_path = hit.path;
            *view_replaced = true;
            LoadFile();
            if (!m_view_from_path) return;
        }
        m_hex_view.SelectBytes(hit.offset, hit.length);
    });
    dlg->DoModal();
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
    // F5 refreshes the tree wherever the focus is in the window, the hex view (which keeps
    // every key) included.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* w = static_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_F5 && key->modifiers() == Qt::NoModifier &&
            (w == this || isAncestorOf(w))) {
            RefreshTree();
            return true;
        }
    }
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w == this || isAncestorOf(w)) return true;
    }
    return CDialog::eventFilter(watched, event);
}
