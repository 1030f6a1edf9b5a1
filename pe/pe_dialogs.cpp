/*
 * Describes two windows as constant tables, one entry per control with its type, id, text,
 * position, size and style flags. The tables are private to this file; the two templates at the
 * end join each to a caption, font and window size, and are what other code uses.
 */
#include "pe/pe_dialogs.h"

#include "pe/pe_texts.h"

namespace korvane {
namespace {

using T = ControlType;
namespace s = style;
namespace t = pe_texts;

// Group boxes and labels share kStaticId, so an id lookup cannot tell them apart; controls that
// code must reach have ids of their own. A group box does not hold its controls, it only surrounds
// them by coordinates: the first spans y 1 to 33, the second 37 to 236, so moving one means moving
// its contents too.
constexpr ControlTemplate kPeToolControls[] = {
    {T::group_box, kStaticId, t::kGroupChooseFile, 7, 1, 347, 32, 0},
    {T::static_text, kStaticId, t::kFilePathLabel, 16, 15, 42, 8, 0},
    {T::edit, kIdcPePath, "", 64, 12, 146, 14, s::read_only | s::hscroll | s::border | s::tab_stop},
    {T::push_button, kIdcPeBrowse, t::kBrowse, 218, 12, 36, 14, s::tab_stop},
    {T::push_button, kIdcPeLoad, t::kLoad, 265, 11, 36, 14, s::tab_stop},
    {T::push_button, kIdcPeExit, t::kExit, 307, 11, 36, 14, s::tab_stop},
    {T::group_box, kStaticId, t::kGroupFileInfo, 7, 37, 347, 199, 0},
    {T::static_text, kStaticId, t::kEntryPointField, 17, 52, 29, 8, 0},
    {T::edit, kIdcPeEntryPoint, "", 51, 49, 48, 14, s::read_only | s::border | s::tab_stop},
    {T::static_text, kStaticId, t::kCodeLengthField, 103, 52, 49, 8, 0},
    {T::edit, kIdcPeCodeSize, "", 155, 49, 48, 14, s::read_only | s::border | s::tab_stop},
    {T::static_text, kStaticId, t::kFirstBytesField, 212, 51, 29, 8, 0},
    {T::edit, kIdcPeFirstBytes, "", 246, 49, 58, 14, s::read_only | s::border | s::tab_stop},
    {T::push_button, kIdcPeDisassemble, t::kDisassemble, 309, 49, 36, 14, s::tab_stop},
    {T::tree_view, kIdcPeTree, "", 14, 71, 86, 158,
     s::has_buttons | s::has_lines | s::lines_at_root | s::border | s::tab_stop},
    {T::list_view, kIdcPeList, "", 103, 71, 245, 158, s::border | s::tab_stop},
};

// The heading ends at y 19, just above the edit at 20, which ends at 331, inside the frame's 338.
constexpr ControlTemplate kPeListingControls[] = {
    {T::group_box, kStaticId, "", 3, 3, 444, 335, 0},
    {T::static_text, kStaticId, t::kListingHeading, 9, 9, 430, 10, s::disabled},
    {T::edit, kIdcPeListing, "", 9, 20, 431, 311,
     s::multi_line | s::read_only | s::vscroll | s::hscroll | s::border | s::tab_stop},
};

}  // namespace

// The header's extern declaration gives these constants external linkage; without that include
// they would be local to this file. The lower group box ends at 354 by 236, leaving a margin of 7
// in 361 by 243.
const DialogTemplate kDialogPeTool{
    134, t::kToolCaption, "宋体", 9, 361, 243, s::system_menu | s::minimize_box, kPeToolControls};
const DialogTemplate kDialogPeListing{151,
                                      t::kListingCaption,
                                      "宋体",
                                      9,
                                      451,
                                      342,
                                      s::system_menu | s::minimize_box,
                                      kPeListingControls};

}  // namespace korvane
