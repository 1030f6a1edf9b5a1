// The shellcode tool's dialog 135 and the XOR decode tool's dialog 138, with their control ids.
#pragma once

#include "platform/control_table.h"

namespace korvane {

// Dialog 135, the shellcode tool.
inline constexpr int kIdcShellcodePath = 1008;
inline constexpr int kIdcShellcodeBrowse = 1009;
inline constexpr int kIdcShellcodeOutput = 1015;
inline constexpr int kIdcShellcodeDisassemble = 1016;
inline constexpr int kIdcShellcodeMachineCode = 1018;
inline constexpr int kIdcShellcodeTest = 1019;  // hidden and disabled, no handler
inline constexpr int kIdcShellcodeMode32 = 1020;
inline constexpr int kIdcShellcodeMode64 = 1021;

// Dialog 138, the XOR decode tool.
inline constexpr int kIdcDecodePath = 1008;
inline constexpr int kIdcDecodeBrowse = 1009;
inline constexpr int kIdcDecodeCancel = 1010;
inline constexpr int kIdcDecodePreview = 1015;
inline constexpr int kIdcDecodeXor = 1023;
inline constexpr int kIdcDecodeIncrementing = 1024;
inline constexpr int kIdcDecodeDecrementing = 1025;
inline constexpr int kIdcDecodeByte = 1026;
inline constexpr int kIdcDecodeWord = 1027;
inline constexpr int kIdcDecodeDoubleWord = 1028;
inline constexpr int kIdcDecodeOperand = 1029;
inline constexpr int kIdcDecodeExecute = 1030;

extern const DialogTemplate kDialogShellcode;  // 135
extern const DialogTemplate kDialogDecode;     // 138

}  // namespace korvane
