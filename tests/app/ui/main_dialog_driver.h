// Drives the main window the way a user would in the widget tests: menu commands by their ID,
// and the bytes its hex view holds.
#pragma once

#include <QAction>
#include <QByteArray>

#include <cstdint>

#include "app/ui/CMainDialog.h"
#include "platform/ui/MenuBar.h"

inline QByteArray ViewBytes(CMainDialog& dlg) {
    QByteArray out(dlg.HexView().GetLength(), '\0');
    dlg.HexView().GetData(reinterpret_cast<std::uint8_t*>(out.data()),
                          static_cast<std::int32_t>(out.size()));
    return out;
}

inline void Command(CMainDialog& dlg, unsigned command) {
    FindCommand(dlg.GetMenu(), command)->trigger();
}
