// What the main window says about itself: the commands the Edit and Help menus gained (find,
// go to, the manual), each menu command's shortcut and tip, and the manual page's window and text.
#pragma once

#include <span>

#include "platform/control_table.h"
#include "platform/menu_table.h"

namespace korvane {

inline constexpr unsigned kCmdFind = 32810;
inline constexpr unsigned kCmdGoto = 32811;
inline constexpr unsigned kCmdManual = 32812;

// Shortcuts (in QKeySequence's portable form) and tips of menu 129's commands.
extern const std::span<const MenuExtra> kMainMenuExtras;

// The manual page's window: caption "使用说明", the read-only text and OK.
inline constexpr int kIdcManualText = 1101;
extern const DialogTemplate kDialogManual;
inline constexpr char kManualCaption[] = "使用说明";
// The manual, one paragraph a line (translated one by one).
extern const std::span<const char* const> kManualLines;

}  // namespace korvane
