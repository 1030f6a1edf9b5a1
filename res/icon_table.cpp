/*
 * Maps icon numbers to resource paths through one switch; the results are string literals, so
 * callers must not free them.
 */
#include "res/icon_table.h"

namespace korvane {

const char* icon_resource_path(int id) {
    switch (id) {
    case kIconMain: return ":/icons/main.svg";
    case kIconPdfScan: return ":/icons/pdf_scan.svg";
    case kIconListing: return ":/icons/listing.svg";
    case kIconDecode: return ":/icons/decode.svg";
    case kIconPeTool: return ":/icons/pe_tool.svg";
    case kIconFolder: return ":/icons/folder.svg";
    case kIconComputer: return ":/icons/computer.svg";
    case kIconHardDisk: return ":/icons/hard_disk.svg";
    case kIconOpticalDrive: return ":/icons/optical_drive.svg";
    case kIconUsbStick: return ":/icons/usb_stick.svg";
    case kIconDocument: return ":/icons/document.svg";
    // Numbers without a case, such as 129, give null, which LoadIconResource turns into a null
    // QIcon.
    default: return nullptr;
    }
}

}  // namespace korvane
