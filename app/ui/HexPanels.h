#pragma once
// The panels beside the main window's hex view: the data inspector, strings, byte statistics and
// bookmarks as tool windows the View menu shows and hides (all hidden at start), and the entropy
// strip between the rows and the scroll bar. One host gives them the view.

#include <QDockWidget>
#include <QObject>
#include <memory>
#include <string>

#include "hexview/ui/CBookmarksPanel.h"
#include "hexview/ui/CByteStatsPanel.h"
#include "hexview/ui/CEntropyStrip.h"
#include "hexview/ui/CInspectorPanel.h"
#include "hexview/ui/CStringsPanel.h"
#include "hexview/ui/HexViewPanelHost.h"

class HexPanels : public QObject {
    Q_OBJECT

public:
    enum class Panel { inspector, strings, stats, bookmarks };

    // `owner` parents the tool windows; `path` names the file the view shows.
    HexPanels(QWidget* owner, korvane::CHexView& view, std::function<std::string()> path,
              std::shared_ptr<korvane::BookmarkStore> store);
    ~HexPanels() override;

    void Toggle(Panel panel);
    void ToggleEntropy();
    bool IsShown(Panel panel) const;
    bool EntropyShown() const;
    QDockWidget* Window(Panel panel) const;
    // Names the selection (asking for a name) and shows the bookmarks; a message when it can't.
    QString AddBookmark();
    // The view shows another file now.
    void FileChanged();

    korvane::CInspectorPanel* Inspector() const { return m_inspector; }
    korvane::CStringsPanel* Strings() const { return m_strings; }
    korvane::CByteStatsPanel* Stats() const { return m_stats; }
    korvane::CBookmarksPanel* Bookmarks() const { return m_bookmarks; }
    korvane::CEntropyStrip* Entropy() const { return m_entropy; }

private:
    QDockWidget* MakeWindow(QWidget* owner, const char* title, QWidget* content);

    korvane::CHexView& m_view;
    korvane::HexViewPanelHost m_host;
    korvane::CInspectorPanel* m_inspector;
    korvane::CStringsPanel* m_strings;
    korvane::CByteStatsPanel* m_stats;
    korvane::CBookmarksPanel* m_bookmarks;
    korvane::CEntropyStrip* m_entropy;
    QDockWidget* m_windows[4] = {};
};
