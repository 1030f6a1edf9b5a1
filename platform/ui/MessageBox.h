// Message boxes: owner, text, caption, buttons, default button and icon, callable from any thread.
//
//   ShowMessageBox(this, "打开文件出错!", "提示");                                   // OK
//   if (ShowMessageBox(this, "确定要退出吗？", "提示", kMbYesNo | kMbDefButton2) == kIdYes) ...
//
// A worker thread's call is carried out on the GUI thread while the worker waits. Do not make
// the GUI thread wait for a worker that may still show a box (stop it first): the two would wait
// on each other. Once the application is shutting down no box is shown and the default button's
// answer is returned.
#pragma once

#include <QString>
#include <functional>

#include "platform/control_table.h"

class QWidget;

inline constexpr unsigned kMbOk = 0x0;
inline constexpr unsigned kMbYesNoCancel = 0x3;
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbIconError = 0x10;
inline constexpr unsigned kMbIconQuestion = 0x20;
inline constexpr unsigned kMbIconWarning = 0x30;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbDefButton2 = 0x100;

using korvane::kIdCancel;
using korvane::kIdOk;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Returns kIdOk, kIdYes, kIdNo or (Yes/No/Cancel boxes, Esc) kIdCancel.
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption,
                   unsigned type = kMbOk);

// The answer the default button gives (what Enter would choose).
int DefaultAnswer(unsigned type);

// Tests answer boxes without showing them: the hook runs on the GUI thread in place of the box
// and returns its answer. An empty function restores the real boxes.
using MessageBoxHook =
    std::function<int(QWidget* owner, const QString& text, const QString& caption, unsigned type)>;
void SetMessageBoxHook(MessageBoxHook hook);
