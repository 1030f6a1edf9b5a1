// CDialog: a QDialog built from a control table (korvane::DialogTemplate), with controls found by
// id, data exchange, and the standard OK (1) / Cancel (2) endings.
//
// Declaring a dialog (table in your own .cpp, or in res/ beside the others):
//
//   static constexpr korvane::ControlTemplate kControls[] = {
//       {korvane::ControlType::group_box, korvane::kStaticId, "检测文件夹", 2, 2, 394, 34, 0},
//       {korvane::ControlType::edit, 1008, "", 59, 15, 228, 14, korvane::style::read_only},
//       {korvane::ControlType::push_button, 1009, "浏览...", 297, 14, 37, 14, 0},
//       {korvane::ControlType::list_view, 1038, "", 8, 49, 382, 197, korvane::style::border},
//   };
//   static constexpr korvane::DialogTemplate kDialog150{150, "PDF分析工具", "宋体", 9, 399, 256,
//       korvane::style::system_menu | korvane::style::minimize_box, kControls};
//
//   class CPdfScanDialog : public CDialog {
//       Q_OBJECT
//   public:
//       explicit CPdfScanDialog(QWidget* parent = nullptr) : CDialog(kDialog150, parent) {
//           connect(GetDlgItemAs<QPushButton>(1009), &QPushButton::clicked, this,
//                   &CPdfScanDialog::OnBrowseFolder);
//       }
//   protected:
//       bool OnInitDialog() override { CDialog::OnInitDialog(); /* columns, icon */ return true; }
//       void DoDataExchange(CDataExchange* pDX) override {
//           DDX_Control(pDX, 1038, m_list);  // QTreeView* m_list: the report list; give it a model
//           DDX_Text(pDX, 1008, m_folder);   // QString or std::string (UTF-8)
//       }
//   };
//
//   CPdfScanDialog dlg;  dlg.DoModal();   // OnInitDialog runs once, before the dialog shows
//
// Control types -> widgets: group_box QGroupBox, static_text QLabel, edit QLineEdit (multi_line:
// QPlainTextEdit; multi_line + read_only: korvane::LargeTextView), push buttons QPushButton,
// tree_view QTreeWidget, list_view QTreeView (report style, no model: set one), icon QLabel with
// the picture the constructor's IconLookup gives for the control's number, radio_button
// QRadioButton (each run of radio buttons, or each from one marked style::group on, is one
// exclusive group). A custom widget takes a control's place with DDX_Control(pDX, id, widget)
// (or SubclassDlgItem). Only a default_push_button is ever drawn as the default button. Enter
// presses the focused push button, else the default button, else ends the dialog through OnOK
// (unless the focused widget takes Enter itself); Esc ends it through OnCancel; the close box
// through OnClose (default: OnCancel). Message boxes and file pickers: MessageBox.h,
// FileDialog.h.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QMap>
#include <QString>
#include <functional>
#include <string>

#include "platform/control_table.h"
#include "platform/dialog_units.h"

class QButtonGroup;
class QMenuBar;
class QPushButton;
class QStatusBar;
class CDialog;

struct CDataExchange {
    CDialog* m_pDlgWnd;
    bool m_bSaveAndValidate;  // true: controls -> members; false: members -> controls
    // UpdateData(true) first runs the exchange with this set: the DDX functions only check the
    // controls' texts and write no member, so a refused text leaves every member as it was.
    bool m_bCheckOnly = false;
    bool m_bFailed = false;
    int m_failed_id = 0;  // the first control whose text was refused, and why
    QString m_failure{};

    // Records a refused control text; the first one is kept.
    void Fail(int id, const QString& why);
};

// The picture of an icon control by its number (the control's text); a null QIcon draws nothing.
using IconLookup = std::function<QIcon(int id)>;

class CDialog : public QDialog {
    Q_OBJECT
public:
    // icons draws the template's icon controls; without it they stay empty.
    explicit CDialog(const korvane::DialogTemplate& tmpl, QWidget* parent = nullptr,
                     IconLookup icons = {});
    ~CDialog() override;

    int DoModal();
    void EndDialog(int result);
    // Towards the controls always succeeds. Towards the members it first checks every control:
    // when one's text is refused (a number field holding no number) it says why in a message box,
    // puts the focus on that control and returns false with no member changed.
    bool UpdateData(bool save_and_validate = true);
    // Runs OnInitDialog once (DoModal does it; call it to build a dialog shown without DoModal).
    void InitDialog();

    QWidget* GetDlgItem(int id) const;
    template <class W>
    W* GetDlgItemAs(int id) const {
        return qobject_cast<W*>(GetDlgItem(id));
    }
    // Puts widget in the place (geometry, tab order, id) of control id; the old control is deleted.
    void SubclassDlgItem(int id, QWidget* widget);

    void SetIcon(const QIcon& icon, bool big);
    QIcon GetIcon(bool big) const;
    void SetMenu(QMenuBar* menu);
    QMenuBar* GetMenu() const { return m_menu; }
    // Registered by CStatusBar::Create: kept along the bottom of the client area, over the
    // controls.
    void AttachStatusBar(QStatusBar* bar);

    const korvane::DialogTemplate& Template() const { return m_template; }
    const korvane::DialogBaseUnits& BaseUnits() const { return m_base; }
    QRect MapDialogRect(int x, int y, int w, int h) const;
    QWidget* ClientArea() const { return m_client; }

protected:
    virtual bool OnInitDialog();  // base: UpdateData(false)
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();      // UpdateData(true), then EndDialog(kIdOk) when it succeeded
    virtual void OnCancel();  // EndDialog(kIdCancel)
    virtual void OnClose();   // the close box; default OnCancel

    bool event(QEvent* event) override;  // menu status tips go to the status bar
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void accept() override;

private:
    QWidget* CreateControl(const korvane::ControlTemplate& c, const IconLookup& icons);
    void RepositionBars();

    const korvane::DialogTemplate& m_template;
    korvane::DialogBaseUnits m_base;
    QWidget* m_client = nullptr;
    QMenuBar* m_menu = nullptr;
    QStatusBar* m_status = nullptr;
    QPushButton* m_default_button = nullptr;
    QButtonGroup* m_radio_group = nullptr;  // the group the next radio button joins
    QMap<int, QWidget*> m_items;
    QIcon m_big_icon, m_small_icon;
    bool m_initialized = false;
};

void DDX_Text(CDataExchange* pDX, int id, QString& value);
void DDX_Text(CDataExchange* pDX, int id, std::string& value);  // UTF-8
// A decimal number, blanks around it allowed; any other text (empty, "12a", out of range) is
// refused.
void DDX_Text(CDataExchange* pDX, int id, int& value);
// Binds a member pointer to the control (nullptr when the control is not a W).
template <class W>
void DDX_Control(CDataExchange* pDX, int id, W*& member) {
    member = pDX->m_pDlgWnd->template GetDlgItemAs<W>(id);
}
// Puts widget in the place of control id the first time (a subclassed control).
void DDX_Control(CDataExchange* pDX, int id, QWidget& widget);
