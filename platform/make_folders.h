// Creates a folder and the folders above it that are missing (mkdir -p), for settings folders.
#pragma once

#include <string>

namespace korvane {

// True when `path` is a folder afterwards. New folders get `mode` (POSIX permission bits, less
// the umask); existing ones are left as they are.
bool make_folders(const std::string& path, unsigned mode = 0700);

}  // namespace korvane
