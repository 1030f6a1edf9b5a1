#include "platform/ui/MenuBar.h"

#include <QKeySequence>
#include <QMenu>

#include "platform/ui/Translation.h"

QMenuBar* CreateMenuBar(QWidget* parent, korvane::MenuTable table,
                        std::function<void(unsigned)> on_command,
                        std::function<bool(unsigned)> shown) {
    auto* bar = new QMenuBar(parent);
    bar->setNativeMenuBar(false);  // the bar belongs to its dialog
    QMenu* menu = nullptr;
    QString current;
    for (const korvane::MenuCommand& row : table) {
        const QString title = QString::fromUtf8(row.menu);
        if (!menu || title != current) {
            menu = bar->addMenu(UiText(row.menu));
            menu->setObjectName(QStringLiteral("menu_%1").arg(title));
            current = title;
        }
        if (shown && !shown(row.command)) continue;
        QAction* action = menu->addAction(UiText(row.text));
        action->setData(row.command);
        action->setObjectName(QStringLiteral("command_%1").arg(row.command));
        const unsigned command = row.command;
        QObject::connect(action, &QAction::triggered, bar, [on_command, command] {
            if (on_command) on_command(command);
        });
    }
    return bar;
}

void ApplyMenuExtras(QMenuBar* bar, std::span<const korvane::MenuExtra> extras) {
    for (const korvane::MenuExtra& extra : extras) {
        QAction* action = FindCommand(bar, extra.command);
        if (!action) continue;
        if (extra.shortcut && *extra.shortcut) {
            action->setShortcut(
                QKeySequence(QString::fromLatin1(extra.shortcut), QKeySequence::PortableText));
            // The view's own keys stay the view's: such a shortcut only labels the item.
            action->setShortcutContext(extra.view_key ? Qt::WidgetShortcut : Qt::WindowShortcut);
        }
        if (extra.tip && *extra.tip) {
            action->setStatusTip(UiText(extra.tip));
            action->setToolTip(UiText(extra.tip));
        }
    }
    for (QMenu* menu : bar->findChildren<QMenu*>()) menu->setToolTipsVisible(true);
}

QAction* FindCommand(QMenuBar* bar, unsigned command) {
    return bar ? bar->findChild<QAction*>(QStringLiteral("command_%1").arg(command)) : nullptr;
}
