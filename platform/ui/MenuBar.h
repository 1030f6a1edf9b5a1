// A menu bar from a command table (platform/menu_table.h): one QAction per row, its data the
// command number, its object name "command_<number>"; triggering it calls on_command(number).
#pragma once

#include <QMenuBar>
#include <functional>

#include "platform/menu_table.h"

// Rows for which `shown` answers false are left out; their menu still appears, even if empty.
QMenuBar* CreateMenuBar(QWidget* parent, korvane::MenuTable table,
                        std::function<void(unsigned)> on_command,
                        std::function<bool(unsigned)> shown = {});

// The action of a command number in the bar, or nullptr.
QAction* FindCommand(QMenuBar* bar, unsigned command);
