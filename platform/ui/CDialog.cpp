/*
 * Builds a Qt dialog from a template: the constructor creates a widget for each control, places it
 * in a fixed-size client area and files it under its id. Initialisation runs once, at the first
 * DoModal or show, and by default fills the controls from the dialog's variables. UpdateData
 * drives DoDataExchange, in which the DDX functions find widgets by id and move values in the
 * direction the CDataExchange holds. Escape, a window close and Qt's accept and reject are routed
 * to OnOK or OnCancel, which finish through EndDialog.
 */
#include "platform/ui/CDialog.h"
#include "platform/ui/GroupFrame.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/DialogFont.h"
#include "platform/ui/LargeTextView.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Translation.h"

using korvane::ControlTemplate;
using korvane::ControlType;
namespace style = korvane::style;

namespace {

bool Has(std::uint32_t styles, std::uint32_t bit) {
    return (styles & bit) != 0;
}

}  // namespace

CDialog::CDialog(const korvane::DialogTemplate& tmpl, QWidget* parent, IconLookup icons)
    : QDialog(parent), m_template(tmpl) {
    // CustomizeWindowHint turns off the default title bar buttons, so the window gets just those
    // the template's styles add below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (Has(tmpl.styles, style::system_menu))
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (Has(tmpl.styles, style::minimize_box)) flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
    setWindowTitle(UiText(tmpl.caption));  // the tables' texts in the chosen language

    const QFont font = DialogFont(tmpl.font_face, tmpl.font_points);
    setFont(font);
    // MapDialogRect converts with these base units, so they must be set before the client area and
    // the controls are measured.
    m_base = BaseUnitsOf(font);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setFixedSize(MapDialogRect(0, 0, tmpl.w, tmpl.h).size());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window follows the size of its layout: a menu bar set later makes it taller, while the
    // client area keeps the template's size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_client);

    for (const ControlTemplate& c : tmpl.controls) {
        QWidget* w = CreateControl(c, icons);
        QRect place = MapDialogRect(c.x, c.y, c.w, c.h);
        if (c.type == ControlType::static_text) {
            // A one-line text keeps its descenders when the font's line is taller than the
            // height unit; the label lets clicks through to what lies under that margin.
            place.setHeight(std::max(place.height(), QFontMetrics(font).height()));
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        w->setGeometry(place);
        if (Has(c.styles, style::disabled)) w->setEnabled(false);
        if (Has(c.styles, style::hidden)) w->hide();
        if (c.id != korvane::kStaticId) {
            w->setObjectName(QStringLiteral("control_%1").arg(c.id));
            // When an id occurs twice, the first control keeps it for GetDlgItem; the later one is
            // still created and placed. Controls with kStaticId are not filed at all.
            if (!m_items.contains(c.id)) m_items.insert(c.id, w);
        }
    }
}

CDialog::~CDialog() = default;

QRect CDialog::MapDialogRect(int x, int y, int w, int h) const {
    using korvane::dialog_units_to_pixels_x;
    using korvane::dialog_units_to_pixels_y;
    return QRect(dialog_units_to_pixels_x(x, m_base), dialog_units_to_pixels_y(y, m_base),
                 dialog_units_to_pixels_x(w, m_base), dialog_units_to_pixels_y(h, m_base));
}

QWidget* CDialog::CreateControl(const ControlTemplate& c, const IconLookup& icons) {
    // A control text may be put together from texts ("有任何意见或建议，请联系:  address").
    const QString text = UiMessage(UiText(c.text));
    // Radio buttons share a group only while they follow each other in the template. The sequence
    // radio, radio, label, radio gives two groups, as the label ends the first run.
    if (c.type != ControlType::radio_button) m_radio_group = nullptr;
    switch (c.type) {
    case ControlType::group_box: return new GroupFrame(text, m_client);
    case ControlType::static_text: {
        auto* label = new QLabel(text, m_client);
        label->setTextFormat(Qt::PlainText);  // blanks in headings are kept exactly
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Dialog units count eight to a character's height, so a label of 16 units has room for
        // two lines and wraps, while one of 8 stays on a single line.
        label->setWordWrap(c.h >= 16);
        return label;
    }
    case ControlType::edit: {
        if (Has(c.styles, style::multi_line) && Has(c.styles, style::read_only)) {
            // Read-only multi-line boxes show listings of any length: a view that draws only
            // the visible lines instead of a document holding the whole text.
            auto* view = new korvane::LargeTextView(m_client);
            view->setText(c.text ? c.text : "");
            if (Has(c.styles, style::no_border)) view->setFrameShape(QFrame::NoFrame);
            if (Has(c.styles, style::vscroll))
                view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            return view;
        }
        if (Has(c.styles, style::multi_line)) {
            auto* edit = new QPlainTextEdit(text, m_client);
            edit->setReadOnly(Has(c.styles, style::read_only));
            if (Has(c.styles, style::no_border)) edit->setFrameShape(QFrame::NoFrame);
            edit->setVerticalScrollBarPolicy(Has(c.styles, style::vscroll) ? Qt::ScrollBarAlwaysOn
                                                                           : Qt::ScrollBarAsNeeded);
            return edit;
        }
        auto* edit = new QLineEdit(text, m_client);
        edit->setReadOnly(Has(c.styles, style::read_only));
        if (Has(c.styles, style::no_border)) edit->setFrame(false);
        if (Has(c.styles, style::center)) edit->setAlignment(Qt::AlignCenter);
        if (Has(c.styles, style::uppercase)) {
            // textEdited reports the user's typing but not setText, so the call inside does not
            // trigger this handler again. setText moves the cursor to the end, hence the saved
            // position: typing "b" into "A|C" gives "AB|C". Text set by the program is not
            // upper-cased here.
            connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
                const QString upper = typed.toUpper();
                if (upper == typed) return;
                const int cursor = edit->cursorPosition();
                edit->setText(upper);
                edit->setCursorPosition(cursor);
            });
        }
        return edit;
    }
    case ControlType::push_button:
    case ControlType::default_push_button: {
        auto* button = new QPushButton(text, m_client);
        if (c.type == ControlType::default_push_button) {
            button->setDefault(true);
            // The first default button of the template is the one keyPressEvent clicks for Enter.
            if (!m_default_button) m_default_button = button;
        } else {
            // Only the template's default button may look like one: the toolkit would otherwise
            // draw the first button as default while an edit has focus, yet Enter ends the dialog.
            button->setAutoDefault(false);
        }
        // Just the kIdOk and kIdCancel buttons are connected here; a button with another id needs
        // its own connection elsewhere.
        if (c.id == korvane::kIdOk)
            connect(button, &QPushButton::clicked, this, [this] { OnOK(); });
        if (c.id == korvane::kIdCancel)
            connect(button, &QPushButton::clicked, this, [this] { OnCancel(); });
        return button;
    }
    case ControlType::tree_view: {
        auto* tree = new QTreeWidget(m_client);
        tree->setHeaderHidden(true);
        tree->setColumnCount(1);
        tree->setRootIsDecorated(Has(c.styles, style::lines_at_root));
        if (!Has(c.styles, style::border)) tree->setFrameShape(QFrame::NoFrame);
        return tree;
    }
    case ControlType::list_view: {
        auto* list = new QTreeView(m_client);
        list->setRootIsDecorated(false);
        list->setItemsExpandable(false);
        // With uniform heights the view measures one row instead of all of them, which keeps long
        // lists quick. Rows of differing height would be drawn wrongly.
        list->setUniformRowHeights(true);
        list->setAllColumnsShowFocus(true);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->header()->setStretchLastSection(false);
        if (!Has(c.styles, style::border)) list->setFrameShape(QFrame::NoFrame);
        return list;
    }
    case ControlType::radio_button: {
        auto* radio = new QRadioButton(text, m_client);
        // The group style starts a new group even in the middle of a run, so two sets of choices
        // can stand next to each other without clearing each other's selection.
        if (!m_radio_group || Has(c.styles, style::group)) {
            m_radio_group = new QButtonGroup(this);
            m_radio_group->setExclusive(true);
        }
        m_radio_group->addButton(radio);
        return radio;
    }
    case ControlType::icon: {
        auto* label = new QLabel(m_client);
        // An icon control's text is the number passed to the lookup; text that is no number gives
        // 0. Without a lookup, or with a null icon, the label stays empty but keeps its place.
        const QIcon icon = icons ? icons(text.toInt()) : QIcon();
        if (!icon.isNull()) label->setPixmap(icon.pixmap(32, 32));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    }
    // A type value without a case still yields a widget, as the constructor uses the result
    // without a null check.
    return new QWidget(m_client);
}

QWidget* CDialog::GetDlgItem(int id) const {
    return m_items.value(id, nullptr);
}

// Puts `widget` in the place of the control filed under `id`, taking over its geometry, enabled
// state, tab position and stacking, but not its text. With no control under that id, the widget is
// filed with the geometry it already has.
void CDialog::SubclassDlgItem(int id, QWidget* widget) {
    QWidget* old = m_items.value(id, nullptr);
    if (!widget || old == widget) return;
    widget->setParent(m_client);
    widget->setObjectName(QStringLiteral("control_%1").arg(id));
    if (old) {
        widget->setGeometry(old->geometry());
        widget->setEnabled(old->isEnabled());
        // The new widget follows the old one in the tab chain and inherits its place once the old
        // one is gone. Both this and stackUnder need the two in the same window, and stackUnder
        // needs them to be siblings, so setParent comes first.
        QWidget::setTabOrder(old, widget);
        widget->stackUnder(old);
        old->hide();
        // The old widget lives on until the event loop deletes it, so its name is cleared now to
        // keep a search by object name from finding it.
        old->deleteLater();
        old->setObjectName(QString());
    }
    // setParent hides a widget, so it has to be shown again.
    widget->show();
    m_items.insert(id, widget);
    if (m_status) m_status->raise();
}

void CDialog::SetIcon(const QIcon& icon, bool big) {
    (big ? m_big_icon : m_small_icon) = icon;
    // One window icon holds every size: the large one wins when both are given.
    setWindowIcon(m_big_icon.isNull() ? m_small_icon : m_big_icon);
}

QIcon CDialog::GetIcon(bool big) const {
    return big ? m_big_icon : m_small_icon;
}

void CDialog::SetMenu(QMenuBar* menu) {
    if (m_menu == menu) return;
    m_menu = menu;
    // The layout puts the menu bar above the client area, so control positions, which are relative
    // to m_client, do not change.
    layout()->setMenuBar(menu);
}

void CDialog::AttachStatusBar(QStatusBar* bar) {
    m_status = bar;
    if (!bar) return;
    bar->setParent(m_client);
    RepositionBars();
    bar->show();
}

void CDialog::RepositionBars() {
    if (!m_status) return;
    const int h = m_status->sizeHint().height();
    // The bar covers the bottom strip of the client area instead of enlarging the window: with a
    // client height of 300 and a bar height of 22 it starts at y = 278.
    m_status->setGeometry(0, m_client->height() - h, m_client->width(), h);
    m_status->raise();
}

int CDialog::DoModal() {
    // Initialising before exec has the controls filled before the window appears; the call from
    // showEvent then finds m_initialized set and returns.
    InitDialog();
    return exec();
}

void CDialog::InitDialog() {
    if (m_initialized) return;
    // Set before OnInitDialog, so that showing the dialog from inside it does not start a second
    // initialisation.
    m_initialized = true;
    OnInitDialog();
    // Runs again here because OnInitDialog may have changed the bar or added widgets that lie
    // above it.
    RepositionBars();
}

void CDialog::EndDialog(int result) {
    // QDialog's done hides the window and ends exec with `result`. It does not call accept or
    // reject, which are redirected to OnOK and OnCancel here and would lead back to this method.
    done(result);
}

// Saving takes two passes: the first only checks, the second writes the variables. If the first of
// two number fields holds "12" and the second "x", the check fails and neither variable changes.
// Loading needs just the second pass. DoDataExchange therefore runs twice on a save and must bear
// repetition.
bool CDialog::UpdateData(bool save_and_validate) {
    if (save_and_validate) {
        CDataExchange check{this, true, true};
        DoDataExchange(&check);
        if (check.m_bFailed) {
            ShowMessageBox(this, check.m_failure, windowTitle(), kMbOk | kMbIconWarning);
            if (QWidget* w = GetDlgItem(check.m_failed_id)) {
                w->setFocus(Qt::OtherFocusReason);
                if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->selectAll();
                if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) edit->selectAll();
            }
            return false;
        }
    }
    CDataExchange dx{this, save_and_validate};
    DoDataExchange(&dx);
    return true;
}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

// A dialog that exchanges nothing passes every check, so its OnOK closes it at once.
void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK() {
    // A failed check leaves the dialog open, with the focus on the field to correct.
    if (UpdateData(true)) EndDialog(korvane::kIdOk);
}

void CDialog::OnCancel() {
    EndDialog(korvane::kIdCancel);
}

void CDialog::OnClose() {
    OnCancel();
}

bool CDialog::event(QEvent* event) {
    // Qt passes a status tip up the parent chain until a widget handles it, so tips of menus and
    // controls arrive here. An empty tip means the pointer has left the item.
    if (event->type() == QEvent::StatusTip && m_status) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (tip.isEmpty())
            m_status->clearMessage();
        else
            m_status->showMessage(tip);
        return true;
    }
    return QDialog::event(event);
}

void CDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Enter on the numeric keypad carries KeypadModifier, which must not count as a modifier; with
    // Ctrl, Shift or Alt the key goes to QDialog.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // A focused push button takes Enter itself, as Space: the dialog would otherwise end (and
        // drop what it shows) when the user tabbed to "Load" or "检测" and pressed Enter. The
        // buttons have auto-default off, so the toolkit leaves Enter to us.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget());
            focused && focused->isVisible() && focused->isEnabled()) {
            focused->click();
            return;
        }
        // Otherwise the template's default button, the only one drawn as default.
        if (m_default_button && m_default_button->isVisible() && m_default_button->isEnabled()) {
            m_default_button->click();
            return;
        }
        OnOK();  // no default button: Enter means OK
        return;
    }
    if (plain && key == Qt::Key_Escape) {
        OnCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CDialog::closeEvent(QCloseEvent* event) {
    // A dialog that is already hidden has ended, so OnClose must not run for it and cancel a
    // second time.
    if (!isVisible()) {
        event->accept();
        return;
    }
    OnClose();
    if (isVisible())
        event->ignore();  // the handler kept the dialog open
    else
        event->accept();
}

void CDialog::showEvent(QShowEvent* event) {
    // Covers dialogs opened with show instead of DoModal.
    InitDialog();
    QDialog::showEvent(event);
}

// QDialog's own reject and accept would call done directly; sending them through the handlers
// keeps OnOK's validation in force for callers of either.
void CDialog::reject() {
    OnCancel();
}

void CDialog::accept() {
    OnOK();
}

namespace {

// Said when a number field holds something else.
constexpr char kNotANumber[] = "请输入一个整数。";

// Reads the text by widget kind. A null widget fails all the casts and gives an empty string.
QString ControlText(QWidget* w) {
    if (auto* v = qobject_cast<korvane::LargeTextView*>(w))
        return QString::fromStdString(v->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    return w ? w->windowTitle() : QString();
}

// A null widget or one of another kind is left as it is.
void SetControlText(QWidget* w, const QString& text) {
    if (auto* v = qobject_cast<korvane::LargeTextView*>(w))
        v->setText(text.toStdString());
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setPlainText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
}

}  // namespace

void CDataExchange::Fail(int id, const QString& why) {
    // The first failure is kept, so the message and the focus go to the first wrong field in the
    // order of the DDX calls.
    if (m_bFailed) return;
    m_bFailed = true;
    m_failed_id = id;
    m_failure = why;
}

void DDX_Text(CDataExchange* pDX, int id, QString& value) {
    QWidget* w = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!w || pDX->m_bCheckOnly) return;  // any text is a valid string
    if (pDX->m_bSaveAndValidate)
        value = ControlText(w);
    else
        SetControlText(w, value);
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    // A large text goes to and from its view as bytes, without a round trip through UTF-16.
    if (auto* view = pDX->m_pDlgWnd->GetDlgItemAs<korvane::LargeTextView>(id)) {
        if (pDX->m_bCheckOnly) return;  // any text is a valid string
        if (pDX->m_bSaveAndValidate)
            value = view->text();
        else
            view->setText(value);
        return;
    }
    QString text = QString::fromStdString(value);
    DDX_Text(pDX, id, text);
    // Only the writing pass stores the result; while loading or checking, `value` stays untouched.
    if (pDX->m_bSaveAndValidate && !pDX->m_bCheckOnly) value = text.toStdString();
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    QWidget* w = pDX->m_pDlgWnd->GetDlgItem(id);
    if (!w) return;
    if (!pDX->m_bSaveAndValidate) {
        SetControlText(w, QString::number(value));
        return;
    }
    bool ok = false;
    // Blanks around the number are allowed and the base is ten: " 42 " gives 42, while an empty
    // field, "0x10" and 2147483648, one above the int range, all fail.
    const int number = ControlText(w).trimmed().toInt(&ok);
    if (!ok) {
        pDX->Fail(id, UiText(kNotANumber));
        return;
    }
    if (!pDX->m_bCheckOnly) value = number;
}

// Exchanges repeat, so the widget is put in place only the first time. Call this before DDX_Text
// for the same id, as text already loaded into the replaced control is not carried over. The
// client area becomes the widget's Qt parent; a widget that is a member of a derived dialog is
// destroyed before that parent and detaches itself.
void DDX_Control(CDataExchange* pDX, int id, QWidget& widget) {
    if (pDX->m_pDlgWnd->GetDlgItem(id) != &widget) pDX->m_pDlgWnd->SubclassDlgItem(id, &widget);
}
