// The about box (dialog 100): version, credit and contact line, one OK button.
#pragma once

#include "platform/ui/CDialog.h"

class CAboutDialog : public CDialog {
    Q_OBJECT
public:
    explicit CAboutDialog(QWidget* parent = nullptr);
};
