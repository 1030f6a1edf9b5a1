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
