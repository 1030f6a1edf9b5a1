// A menu bar as plain data: each row names its top-level menu, its command number and its text,
// in the order the items appear. Rows of one menu are contiguous.
#pragma once

#include <span>

namespace korvane {

struct MenuCommand {
    const char* menu;  // top-level menu title, UTF-8
    unsigned command;  // command number the handler is bound to
    const char* text;  // item text, "&" marks the mnemonic
};

using MenuTable = std::span<const MenuCommand>;

}  // namespace korvane

namespace korvane {

// What a menu command shows besides its text: its shortcut ("Ctrl+O", QKeySequence's portable
// form; empty for none) and a tip saying what it does (status bar and tool tip; empty for none).
// A view_key shortcut is a key the hex view handles itself (Del, Ctrl+C): the menu shows it, but
// pressed elsewhere in the window it does not run the command.
struct MenuExtra {
    unsigned command;
    const char* shortcut;
    const char* tip;
    bool view_key = false;
};

}  // namespace korvane
