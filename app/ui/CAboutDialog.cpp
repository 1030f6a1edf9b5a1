#include "app/ui/CAboutDialog.h"

#include "res/main_resources.h"

CAboutDialog::CAboutDialog(QWidget* parent) : CDialog(korvane::kDialogAbout, parent) {}
