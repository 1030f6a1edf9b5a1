// A menu bar from a command table (platform/menu_table.h): one QAction per row, its data the
// command number, its object name "command_<number>"; triggering it calls on_command(number).
#pragma once

#include <QMenuBar>
#include <functional>

#include "platform/menu_table.h"

QMenuBar* CreateMenuBar(QWidget* parent, korvane::MenuTable table, std::function<void(unsigned)> on_command);

// The action of a command number in the bar, or nullptr.
QAction* FindCommand(QMenuBar* bar, unsigned command);
