#include "tools/dialog_templates.h"

#include "tools/decode_texts.h"
#include "tools/shellcode_texts.h"

namespace korvane {
namespace {

using T = ControlType;
namespace s = style;
namespace sc = shellcode_texts;
namespace dc = decode_texts;

constexpr ControlTemplate kShellcodeControls[] = {
    {T::group_box, kStaticId, sc::kGroup, 3, 2, 398, 267, 0},
    {T::static_text, kStaticId, sc::kChooseFile, 17, 19, 46, 8, 0},
    {T::edit, kIdcShellcodePath, "", 66, 15, 149, 14,
     s::read_only | s::hscroll | s::border | s::tab_stop},
    {T::push_button, kIdcShellcodeBrowse, sc::kBrowse, 221, 15, 39, 14, s::tab_stop},
    {T::push_button, kIdcShellcodeDisassemble, sc::kDisassemble, 273, 15, 39, 14, s::tab_stop},
    {T::push_button, kIdcShellcodeMachineCode, sc::kMachineCode, 324, 15, 39, 14, s::tab_stop},
    {T::push_button, kIdcShellcodeTest, sc::kTest, 347, 15, 39, 14, s::hidden | s::disabled},
    // The listing's mode, in the free room at the row's end: no other control moves for it.
    {T::radio_button, kIdcShellcodeMode32, sc::kMode32, 367, 12, 30, 9, s::group | s::tab_stop},
    {T::radio_button, kIdcShellcodeMode64, sc::kMode64, 367, 22, 30, 9, 0},
    {T::static_text, kStaticId, sc::kHeading, 9, 36, 384, 10, s::disabled},
    {T::edit, kIdcShellcodeOutput, "", 9, 47, 384, 216,
     s::multi_line | s::read_only | s::vscroll | s::border},
};

constexpr ControlTemplate kDecodeControls[] = {
    {T::group_box, kStaticId, dc::kFileGroup, 3, 2, 353, 32, 0},
    {T::static_text, kStaticId, dc::kChooseFile, 12, 17, 37, 8, 0},
    {T::edit, kIdcDecodePath, "", 51, 14, 221, 14,
     s::read_only | s::hscroll | s::border | s::tab_stop},
    {T::push_button, kIdcDecodeBrowse, dc::kBrowse, 284, 13, 40, 14, s::tab_stop},
    {T::group_box, kStaticId, dc::kDecodeGroup, 3, 40, 353, 141, 0},
    {T::static_text, kStaticId, dc::kPreviewHeading, 45, 46, 243, 8, s::disabled},
    {T::edit, kIdcDecodePreview, "", 9, 54, 346, 122,
     s::multi_line | s::read_only | s::vscroll | s::border},
    {T::group_box, kStaticId, dc::kMethodGroup, 3, 184, 353, 47, 0},
    {T::radio_button, kIdcDecodeXor, dc::kMethodXor, 15, 197, 48, 10, s::group | s::tab_stop},
    {T::radio_button, kIdcDecodeIncrementing, dc::kMethodIncrementing, 67, 199, 48, 10, 0},
    {T::radio_button, kIdcDecodeDecrementing, dc::kMethodDecrementing, 119, 199, 48, 10, 0},
    {T::radio_button, kIdcDecodeByte, dc::kWidthByte, 15, 214, 48, 10, s::group | s::tab_stop},
    {T::radio_button, kIdcDecodeWord, dc::kWidthWord, 67, 213, 48, 10, 0},
    {T::radio_button, kIdcDecodeDoubleWord, dc::kWidthDoubleWord, 119, 213, 48, 10, 0},
    {T::static_text, kStaticId, dc::kOperandLabel, 183, 200, 29, 8, 0},
    {T::edit, kIdcDecodeOperand, "", 221, 197, 51, 14,
     s::center | s::uppercase | s::hscroll | s::border | s::tab_stop},
    {T::push_button, kIdcDecodeExecute, dc::kExecute, 315, 194, 40, 14, s::tab_stop},
    {T::push_button, kIdcDecodeCancel, dc::kCancel, 315, 209, 40, 14, s::tab_stop},
    {T::static_text, kStaticId, dc::kOperandHint, 183, 215, 61, 8, 0},
};

}  // namespace

const DialogTemplate kDialogShellcode{
    135, sc::kCaption, "宋体", 9, 405, 273, s::system_menu | s::minimize_box, kShellcodeControls};
const DialogTemplate kDialogDecode{
    138, dc::kCaption, "宋体", 9, 359, 235, s::system_menu | s::minimize_box, kDecodeControls};

}  // namespace korvane
