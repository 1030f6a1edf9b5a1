/*
 * Turns the command table into menus in one pass over its rows, and finds actions again by the
 * object names set in that pass.
 */
#include "platform/ui/MenuBar.h"

#include <QMenu>

QMenuBar* CreateMenuBar(QWidget* parent, korvane::MenuTable table,
                        std::function<void(unsigned)> on_command,
                        std::function<bool(unsigned)> shown) {
    auto* bar = new QMenuBar(parent);
    bar->setNativeMenuBar(false);  // the bar belongs to its dialog
    QMenu* menu = nullptr;
    QString current;
    for (const korvane::MenuCommand& row : table) {
        const QString title = QString::fromUtf8(row.menu);
        // Only the previous row's title is compared, so rows File, Edit, File would make two File
        // menus; keep each menu's rows together.
        if (!menu || title != current) {
            menu = bar->addMenu(title);
            menu->setObjectName(QStringLiteral("menu_%1").arg(title));
            current = title;
        }
        if (shown && !shown(row.command)) continue;
        QAction* action = menu->addAction(QString::fromUtf8(row.text));
        action->setData(row.command);
        action->setObjectName(QStringLiteral("command_%1").arg(row.command));
        const unsigned command = row.command;
        // The lambda holds its own copies, since on_command and the loop variables are gone by the
        // time an action fires.
        QObject::connect(action, &QAction::triggered, bar, [on_command, command] {
            if (on_command) on_command(command);
        });
    }
    return bar;
}

QAction* FindCommand(QMenuBar* bar, unsigned command) {
    return bar ? bar->findChild<QAction*>(QStringLiteral("command_%1").arg(command)) : nullptr;
}
