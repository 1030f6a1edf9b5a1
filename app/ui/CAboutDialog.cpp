#include "app/ui/CAboutDialog.h"

#include "res/main_resources.h"
#include "res/ui/Resources.h"

CAboutDialog::CAboutDialog(QWidget* parent)
    : CDialog(korvane::kDialogAbout, parent, LoadIconResource) {}
