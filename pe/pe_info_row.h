// One label/value row of a PE view; a view is an ordered list of them, the first shown on top.
#pragma once

#include <string>
#include <vector>

namespace korvane {

struct PeInfoRow {
    std::string label;  // the list's first column, "参数"
    std::string value;  // the second column, "信息"

    bool operator==(const PeInfoRow&) const = default;
};

using PeRows = std::vector<PeInfoRow>;

}  // namespace korvane
