// The main window (dialog 102): explorer tree, hex view, menu 129 and the status bar.
#pragma once

#include <QIcon>
#include <QList>
#include <QSet>
#include <QTimer>
#include <memory>
#include <string>

#include "app/ui/HexPanels.h"
#include "hexview/ui/CHexHeader.h"
#include "hexview/ui/CHexView.h"
#include "platform/file_identity.h"
#include "platform/ui/CDialog.h"
#include "platform/ui/CStatusBar.h"

class QTreeWidget;
class QTreeWidgetItem;

class CMainDialog : public CDialog {
    Q_OBJECT
public:
    explicit CMainDialog(QWidget* parent = nullptr);
    ~CMainDialog() override;

    // Reads the file named by m_path into the hex view (also the tree's double-click).
    void LoadFile();

    // The window title: the caption, " *" with unsaved edits, " [只读]" for a read-only file.
    QString TitleText() const;
    // Looks at the file under the view again and says in the status bar when it shrank or
    // went; the view keeps its edits either way.
    void CheckSource();

    // For tests and the tree: the current file and the controls.
    const std::string& Path() const { return m_path; }
    void SetPath(const std::string& path) { m_path = path; }
    korvane::CHexView& HexView() { return m_hex_view; }
    korvane::CHexHeader* HexHeader() const { return m_header; }
    CStatusBar& StatusBar() { return m_status_bar; }
    QTreeWidget* Tree() const { return m_tree; }
    QTreeWidgetItem* Root() const { return m_root; }
    const QList<QIcon>& ImageList() const { return m_image_list; }
    HexPanels* Panels() const { return m_panels.get(); }

    // The explorer tree, filled one level ahead of what is expanded. A folder item is first
    // listed when it has to show whether it has content; each expansion lists the expanded
    // item and its folder children again (RelistItem), and F5 does so for every expanded item,
    // so entries made or removed on disk appear and disappear, and nothing is ever listed
    // twice. File items are never listed.
    void AddDrives();
    void FillChildren(QTreeWidgetItem* item);
    void FillItem(QTreeWidgetItem* item, const std::string& path);
    // Brings the item's children in line with the folder at path: entries gone from the disk
    // lose their items (with everything below them), new ones get items (folders after the
    // folders, files at the end); the items that stay keep their place, children and expansion.
    // A folder that cannot be listed completely loses no items.
    void RelistItem(QTreeWidgetItem* item, const std::string& path);
    // F5: every expanded item listed again, as its expansion would.
    void RefreshTree();
    // The item's path, ending with a separator.
    std::string ItemPath(QTreeWidgetItem* item) const;

public slots:
    void OnCommand(unsigned command);
    void OnOpenFile();
    void OnSave();
    void OnSaveAs();
    void OnExit();
    void OnAbout();
    void OnViewOffset();
    void OnViewHex();
    void OnViewAscii();
    void OnEditUndo();
    void OnEditRedo();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditCut();
    void OnEditClear();
    void OnEditSelectAll();
    void TogglePanel(HexPanels::Panel panel);
    void OnToolPe();
    void OnToolPdfScan();
    void OnToolShellcode();
    void OnToolDecode();
    void OnToolYara();
    void OnEditCopyYaraHex();
    void OnTreeItemExpanded(QTreeWidgetItem* item);
    void OnTreeDblClk();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnClose() override;
    // Enter ends nothing; Esc asks the exit question, as the close box does (unsaved edits in
    // the view must not go with one key press).
    void OnOK() override;
    void OnCancel() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool AskExit();
    // The exit question, or with unsaved edits the save question in its place.
    bool AskToEnd();
    // With unsaved edits: save (true once saved), discard (true) or cancel (false); true at
    // once without edits.
    bool AskSaveChanges();
    // With unsaved edits: whether a tool should run on the file on disk all the same.
    bool AskToolWithUnsavedEdits();
    void UpdateEditState();
    void ShowNote(const QString& note);
    void ApplyColumns();
    // Writes the view to path; true when it was written (a failure has been reported).
    bool WriteView(const std::string& path);
    void ShowNotice(const char* text);
    void ShowFileInTitle();
    void PlaceHexHeader();
    std::string ToolInput() const;  // the loaded file, for the tools that read one
    std::string ItemPath(QTreeWidgetItem* item, bool final_separator) const;
    // The expanded item and one level ahead of it, listed again.
    void RelistExpanded(QTreeWidgetItem* item);
    // Drops the item and everything below it from m_listed, before the item is deleted.
    void Forget(const QTreeWidgetItem* item);

    int m_show_offset = 1;
    int m_show_hex = 1;
    int m_show_ascii = 1;
    CStatusBar m_status_bar;
    std::string m_path;  // UTF-8, native separators
    // The latest load of m_path succeeded: the view's bytes came from that file, so Save may
    // write them back. Cleared when a file is chosen for loading, set when it has been read.
    bool m_view_from_path = false;
    // The file's state when it was loaded or last saved: Save asks before overwriting changes
    // another program made since.
    korvane::FileIdentity m_path_identity;
    QTreeWidget* m_tree = nullptr;
    korvane::CHexView m_hex_view;
    std::unique_ptr<HexPanels> m_panels;      // made once the view is in place
    korvane::CHexHeader* m_header = nullptr;  // in place of the three heading labels
    QList<QIcon> m_image_list;
    QTreeWidgetItem* m_root = nullptr;
    // The folder and drive items listed so far. Kept beside the items rather than in their data:
    // setting an item's data makes the model look up the item's row, a search through its
    // siblings, which made expanding a folder of many subfolders quadratic. An item leaves the
    // set before it is deleted (Forget), so no pointer outlives its item.
    QSet<const QTreeWidgetItem*> m_listed;
    QIcon m_icon;
    QString m_caption;
    QTimer m_source_timer;
    int m_reported_health = 0;  // the SourceHealth last said in the status bar
};
