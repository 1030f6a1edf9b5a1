// The PE inspector (dialog 134, "PE分析工具"): choose an executable, Load it, and read its
// structure as a tree; selecting an item shows that part's fields in the two-column list. Load
// also fills the entry point, code size and first-byte fields and prepares the listing that
// "反汇编" shows in the disassembly window.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "pe/pe_image.h"
#include "pe/pe_info_row.h"
#include "pe/pe_tree.h"
#include "platform/ui/CDialog.h"

class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class PeRowsModel;

class CPeToolDialog : public CDialog {
    Q_OBJECT
public:
    explicit CPeToolDialog(QWidget* parent = nullptr);
    ~CPeToolDialog() override;

    using CDialog::DoModal;
    // Starts with `file` (its own bytes) as the input, as Browse would choose it.
    void SetInputFile(const std::string& file);

    const korvane::PeImage& Image() const { return m_image; }
    PeRowsModel* Rows() const { return m_rows; }

signals:
    // The disassembly window has just been created and is about to run (for tests and tools).
    void ListingWindowOpened(CDialog* window);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private slots:
    void OnBrowseExe();
    void OnLoad();
    void OnDisassemble();
    void OnTreeSelChanged(QTreeWidgetItem* current);

private:
    // A tree item for `item`, which m_items keeps for the selection.
    QTreeWidgetItem* MakeTreeItem(korvane::PeTreeItem item);
    void ShowRows(korvane::PeRows rows);

    korvane::PeImage m_image;
    std::vector<korvane::PeTreeItem> m_items;  // what each tree item stands for
    QTreeWidget* m_tree = nullptr;
    QTreeView* m_list = nullptr;
    std::string m_file;  // the chosen file's name, its own bytes
    QString m_path;      // the same, as the path field shows it (escaped)
    QString m_code_size;
    QString m_first_bytes;
    QString m_entry_point;
    PeRowsModel* m_rows;
};
