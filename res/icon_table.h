// Icon resource numbers and the SVG that draws each (paths inside the Qt resource file).
#pragma once

namespace korvane {

inline constexpr int kIconMain = 128;
inline constexpr int kIconPdfScan = 133;
// 136 is one icon for both listing windows (the PE listing and the shellcode tool).
inline constexpr int kIconListing = 136;
inline constexpr int kIconPeTool = 137;
inline constexpr int kIconDecode = 139;
inline constexpr int kIconFolder = 140;
inline constexpr int kIconComputer = 141;
inline constexpr int kIconHardDisk = 142;
inline constexpr int kIconOpticalDrive = 143;
inline constexpr int kIconUsbStick = 144;
inline constexpr int kIconDocument = 145;

// Resource path (":/icons/...svg") of an icon number, or nullptr when there is none.
const char* icon_resource_path(int id);

}  // namespace korvane
