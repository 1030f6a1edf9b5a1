#include "cli/version.h"

const char* korvane_version() { return "1.0"; }
