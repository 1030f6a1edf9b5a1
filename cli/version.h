#pragma once

namespace korvane {

// The version `korvane-cli --version` shows.
const char* program_version();

}  // namespace korvane
