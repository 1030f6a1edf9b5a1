// A menu bar from a command table (platform/menu_table.h): one QAction per row, its data the
// command number, its object name "command_<number>"; triggering it calls on_command(number).
#pragma once

#include <QMenuBar>
#include <functional>
#include <span>

#include "platform/menu_table.h"

// Rows for which `shown` answers false are left out; their menu still appears, even if empty.
QMenuBar* CreateMenuBar(QWidget* parent, korvane::MenuTable table,
                        std::function<void(unsigned)> on_command,
                        std::function<bool(unsigned)> shown = {});

// Gives the bar's commands their shortcuts, status tips and tool tips (in the chosen language).
void ApplyMenuExtras(QMenuBar* bar, std::span<const korvane::MenuExtra> extras);

// The action of a command number in the bar, or nullptr.
QAction* FindCommand(QMenuBar* bar, unsigned command);
