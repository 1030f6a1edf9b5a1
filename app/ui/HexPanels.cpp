#include "app/ui/HexPanels.h"

#include "hexview/hex_panel_texts.h"
#include "platform/ui/Translation.h"

using namespace korvane;

HexPanels::HexPanels(QWidget* owner, CHexView& view, std::function<std::string()> path,
                     std::shared_ptr<BookmarkStore> store)
    : QObject(owner),
      m_view(view),
      m_host(view, std::move(path)),
      m_inspector(new CInspectorPanel(m_host)),
      m_strings(new CStringsPanel(m_host)),
      m_stats(new CByteStatsPanel(m_host)),
      m_bookmarks(new CBookmarksPanel(m_host, std::move(store))),
      m_entropy(new CEntropyStrip(m_host)) {
    m_windows[0] = MakeWindow(owner, kInspectorTitle, m_inspector);
    m_windows[1] = MakeWindow(owner, kStringsTitle, m_strings);
    m_windows[2] = MakeWindow(owner, kStatsTitle, m_stats);
    m_windows[3] = MakeWindow(owner, kBookmarksTitle, m_bookmarks);
    m_entropy->hide();
    m_view.SetSideStrip(m_entropy);
}

HexPanels::~HexPanels() {
    // The strip is the view's child but reads the host: it goes first.
    m_view.SetSideStrip(nullptr);
    delete m_entropy;
    for (QDockWidget* w : m_windows) delete w;
}

QDockWidget* HexPanels::MakeWindow(QWidget* owner, const char* title, QWidget* content) {
    // The main window is a dialog, not a main window with dock areas: the panels float beside
    // it as tool windows, each on its own.
    auto* window = new QDockWidget(UiText(title), owner);
    window->setWidget(content);
    window->setFloating(true);
    window->setAllowedAreas(Qt::NoDockWidgetArea);
    window->resize(360, 420);
    window->hide();
    return window;
}

QDockWidget* HexPanels::Window(Panel panel) const {
    return m_windows[static_cast<int>(panel)];
}

bool HexPanels::IsShown(Panel panel) const {
    return Window(panel)->isVisible();
}

void HexPanels::Toggle(Panel panel) {
    QDockWidget* w = Window(panel);
    if (w->isVisible()) {
        w->hide();
        return;
    }
    w->show();
    w->raise();
}

bool HexPanels::EntropyShown() const {
    return !m_entropy->isHidden();
}

void HexPanels::ToggleEntropy() {
    m_view.ShowSideStrip(m_entropy->isHidden());
}

QString HexPanels::AddBookmark() {
    const QString problem = m_bookmarks->AddSelection();
    if (problem.isEmpty() && !IsShown(Panel::bookmarks)) Toggle(Panel::bookmarks);
    return problem;
}

void HexPanels::FileChanged() {
    m_host.NotifyFileChanged();
}
