#pragma once

// The program's version as shown by the about box and `korvane-cli --version`.
const char* korvane_version();
