// Dialog templates as plain data: every dialog is a table of controls placed in dialog units,
// so a window's layout reads like its resource and can be checked without a windowing system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace korvane {

enum class ControlType : std::uint8_t {
    group_box,
    static_text,
    edit,
    push_button,
    default_push_button,
    tree_view,
    list_view,     // report style: a header and rows, filled through a model
    icon,          // text holds the icon resource number, e.g. "128"
    radio_button,  // automatic: radio buttons in a row form one group, or from one with
                   // style::group on
};

// Style bits of a control or a dialog (our own numbering, not the platform's).
namespace style {
inline constexpr std::uint32_t disabled = 1u << 0;
inline constexpr std::uint32_t read_only = 1u << 1;
inline constexpr std::uint32_t multi_line = 1u << 2;
inline constexpr std::uint32_t vscroll = 1u << 3;
inline constexpr std::uint32_t hscroll = 1u << 4;
inline constexpr std::uint32_t no_border = 1u << 5;
inline constexpr std::uint32_t tab_stop = 1u << 6;
inline constexpr std::uint32_t has_lines = 1u << 7;
inline constexpr std::uint32_t has_buttons = 1u << 8;
inline constexpr std::uint32_t lines_at_root = 1u << 9;
inline constexpr std::uint32_t border = 1u << 10;
inline constexpr std::uint32_t hidden = 1u << 11;     // created but not shown
inline constexpr std::uint32_t center = 1u << 12;     // edit: text centred
inline constexpr std::uint32_t uppercase = 1u << 13;  // edit: typed letters become upper case
inline constexpr std::uint32_t group = 1u << 14;      // radio button: the first of a new group
// dialog styles
inline constexpr std::uint32_t system_menu = 1u << 16;
inline constexpr std::uint32_t minimize_box = 1u << 17;
}  // namespace style

// Id of controls that are never looked up (group boxes, labels).
inline constexpr int kStaticId = -1;
// The standard button ids: the dialog ends with them as its result.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

struct ControlTemplate {
    ControlType type;
    int id;
    const char* text;  // UTF-8
    int x, y, w, h;    // dialog units
    std::uint32_t styles;
};

struct DialogTemplate {
    int id;
    const char* caption;  // UTF-8
    const char* font_face;
    int font_points;
    int w, h;  // dialog units
    std::uint32_t styles;
    std::span<const ControlTemplate> controls;
};

}  // namespace korvane
