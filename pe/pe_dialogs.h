// The PE inspector's dialog templates, 134 (the inspector) and 151 (its disassembly window):
// plain data beside the texts they show, built into windows by the dialog layer.
#pragma once

#include "platform/control_table.h"

namespace korvane {

// Controls of dialog 134.
inline constexpr int kIdcPePath = 1008;
inline constexpr int kIdcPeBrowse = 1009;
inline constexpr int kIdcPeExit = 1010;
inline constexpr int kIdcPeLoad = 1011;
inline constexpr int kIdcPeDisassemble = 1016;
inline constexpr int kIdcPeFirstBytes = 1004;
inline constexpr int kIdcPeEntryPoint = 1042;
inline constexpr int kIdcPeCodeSize = 1043;
inline constexpr int kIdcPeTree = 1045;
inline constexpr int kIdcPeList = 1038;

// Controls of dialog 151.
inline constexpr int kIdcPeListing = 1015;

extern const DialogTemplate kDialogPeTool;     // 134
extern const DialogTemplate kDialogPeListing;  // 151

}  // namespace korvane
