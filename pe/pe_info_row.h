// One label/value row of a PE view; a view is an ordered list of them, the first shown on top.
#pragma once

#include <string>
#include <vector>

namespace korvane {

struct PeInfoRow {
    std::string label;        // the list's first column, "参数"
    std::string value;        // the second column, "信息"
    std::string detail = {};  // a third column where a view has more to say (an import's IAT slot)

    bool operator==(const PeInfoRow&) const = default;
};

using PeRows = std::vector<PeInfoRow>;

}  // namespace korvane
