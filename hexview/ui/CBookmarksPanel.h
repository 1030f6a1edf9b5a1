#pragma once
// Bookmarks: named selections of the open file, listed with offset and length, kept between runs
// in the user's bookmark store (never in the file). Add names the selection (Ctrl+B in the main
// window); a double-click or Enter selects a bookmark's bytes in the view; Delete removes one; a
// name is changed by editing it.

#include <QTableWidget>
#include <QWidget>
#include <memory>

#include "hexview/bookmarks.h"
#include "hexview/ui/HexPanelHost.h"

namespace korvane {

class CBookmarksPanel : public QWidget {
    Q_OBJECT

public:
    // `store` may be shared with other panels; the panel reads and writes it whole.
    CBookmarksPanel(HexPanelHost& host, std::shared_ptr<BookmarkStore> store,
                    QWidget* parent = nullptr);

    QTableWidget* Table() const { return m_table; }
    const std::vector<Bookmark>& Marks() const { return m_marks; }

    // Names the selection `name` (asks for a name when it is empty); the message for the user
    // when that cannot be done, else empty.
    QString AddSelection(const QString& name = {});
    void Remove(int row);
    void Reload();

signals:
    void problem(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show();
    void Store();
    void OnActivated(int row);

    HexPanelHost& m_host;
    std::shared_ptr<BookmarkStore> m_store;
    QTableWidget* m_table;
    std::vector<Bookmark> m_marks;
    std::string m_path;
    std::int64_t m_size = 0;
    bool m_filling = false;
};

}  // namespace korvane
