#include "app/ui/CMainDialog.h"

#include <QApplication>
#include <memory>
#include <QDir>
#include <QKeyEvent>
#include <QTreeWidget>

#include "app/file_commands.h"
#include "app/ui/CAboutDialog.h"
#include "pdfscan/ui/CPdfScanDialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MenuBar.h"
#include "platform/ui/MessageBox.h"
#include "res/ui/Resources.h"
#include "res/icon_table.h"
#include "res/main_resources.h"

using namespace korvane;

namespace {

constexpr char kOpenFilter[] = "(*.pdf)|*.pdf|(*.doc)|*.doc|(*.exe)|*.exe|(*.*)|*.*||";
constexpr char kSaveAsFilter[] = "(*.*)|*.*||";
// Tree images in index order: computer, hard disk, optical drive, folder, USB stick, document.
constexpr int kTreeImages[] = {kIconComputer, kIconHardDisk, kIconOpticalDrive,
                               kIconFolder,   kIconUsbStick, kIconDocument};

}  // namespace

CMainDialog::CMainDialog(QWidget* parent) : CDialog(kDialogMain, parent) {
    m_icon = LoadIconResource(kIconMain);
    // Mouse-wheel input is dropped for the whole window, tree and hex view included: the
    // application-wide filter sees it before any child does.
    qApp->installEventFilter(this);

    SetMenu(CreateMenuBar(
        this, kMenuMain, [this](unsigned command) { OnCommand(command); }, &CMainDialog::CommandAvailable));
}

CMainDialog::~CMainDialog() {
    qApp->removeEventFilter(this);
}

bool CMainDialog::CommandAvailable(unsigned command) {
    switch (command) {
    case kCmdToolPe:
    case kCmdToolShellcode:
    case kCmdToolDecode:
        return false;  // their dialogs are not part of this build yet
    default:
        return true;
    }
}

void CMainDialog::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, kIdcTree, m_tree);
    DDX_Control(pDX, kIdcHexView, static_cast<QWidget&>(m_hex_view));
}

bool CMainDialog::OnInitDialog() {
    CDialog::OnInitDialog();  // the first data exchange attaches the tree and the hex view
    m_hex_view.setFrameShape(QFrame::NoFrame);

    // The toolkit offers no window system menu to extend, so the about command lives in the
    // Help menu only.
    SetIcon(m_icon, true);
    SetIcon(m_icon, false);

    m_status_bar.Create(this);
    const unsigned indicators[] = {kIndicatorPane, kIndicatorPane, kIndicatorPane, kIndicatorPane};
    m_status_bar.SetIndicators(indicators, 4);
    for (int i = 0; i < 3; ++i) m_status_bar.SetPaneInfo(i, kIndicatorPane, kSbpsNormal, kPaneWidths[i]);
    m_status_bar.SetPaneText(1, QString::fromUtf8(kPaneVersionDate));
    m_status_bar.SetPaneText(2, QString::fromUtf8(kPaneCredit));
    m_status_bar.SetPaneText(0, QString::fromUtf8(kPaneTitle));

    UpdateData(false);

    for (int id : kTreeImages) m_image_list.append(LoadIconResource(id));
    if (m_tree) {
        m_tree->setRootIsDecorated(true);  // buttons, lines and root lines
        m_tree->setIconSize(QSize(16, 16));
        m_root = new QTreeWidgetItem(m_tree, QStringList(QStringLiteral("我的电脑")));
        m_root->setIcon(0, m_image_list.value(0));
        m_root->setExpanded(true);
    }
    return true;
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
    case kCmdToolPdfScan: OnToolPdfScan(); break;
    case kCmdAbout: OnAbout(); break;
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
}

void CMainDialog::OnSave() {
    if (FileMessage refusal = check_save_target(m_path, m_view_from_path); refusal != FileMessage::none) {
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
    const FileMessage result = save_file(path, m_hex_view.Data(), static_cast<std::size_t>(length > 0 ? length : 0));
    if (result != FileMessage::none) {
        ShowNotice(file_message_text(result));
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
void CMainDialog::OnEditCopy() { m_hex_view.Copy(); }
void CMainDialog::OnEditPaste() { m_hex_view.Paste(); }
void CMainDialog::OnEditCut() { m_hex_view.Cut(); }
void CMainDialog::OnEditClear() { m_hex_view.Clear(); }
void CMainDialog::OnEditSelectAll() { m_hex_view.SelectAll(); }

// Tool dialogs have no parent, run modally and are destroyed when they end; they share nothing
// with the main window.
void CMainDialog::OnToolPdfScan() {
    auto dlg = std::make_unique<CPdfScanDialog>();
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
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w == this || isAncestorOf(w)) return true;
    }
    return CDialog::eventFilter(watched, event);
}
