// The inspector's tree items in the chosen language, and back: "第3节" is shown as "Section 3"
// in English, "导入表" as "Imports"; module names from the file are shown as they are.
#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The whole form of a section item, "第%d节" with Qt's placeholder; translated as one text.
inline constexpr char kSectionItemFormat[] = "第%1节";

// How the item with the tree's own text `item` is shown in the chosen language.
std::string shown_item_name(std::string_view item);

// The tree's own text for a name the user typed: the name itself when it is one of the tree's
// texts in the program's language, else the item whose English name it is ("Section 0",
// "Imports"), else the name unchanged.
std::string item_from_name(std::string_view name);

}  // namespace korvane
