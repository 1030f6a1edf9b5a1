// The triage items: what an analyst reads first, shown in the tree after the inspector's own
// items, each as label/value rows like the other views.
#pragma once

#include <optional>
#include <string_view>

#include "pe/pe_image.h"
#include "pe/pe_info_row.h"

namespace korvane {

enum class PeTriageItem {
    hashes,
    overlay,
    rich_header,
    resources,
    version_info,
    manifest,
    tls,
    debug,
    delay_imports,
    bound_imports,
    relocations,
    load_config,
    clr,
    certificates,
    checksum,
    anomalies,
};

struct PeTriageName {
    PeTriageItem item;
    const char* text;  // the tree item
};

// The tree root the items stand under; selecting it shows nothing, like "PE Header".
inline constexpr char kTriageRoot[] = "Triage";

inline constexpr PeTriageName kTriageItems[] = {
    {PeTriageItem::hashes, "Hashes"},
    {PeTriageItem::overlay, "Overlay"},
    {PeTriageItem::rich_header, "Rich Header"},
    {PeTriageItem::resources, "Resources"},
    {PeTriageItem::version_info, "Version Info"},
    {PeTriageItem::manifest, "Manifest"},
    {PeTriageItem::tls, "TLS"},
    {PeTriageItem::debug, "Debug"},
    {PeTriageItem::delay_imports, "Delay Imports"},
    {PeTriageItem::bound_imports, "Bound Imports"},
    {PeTriageItem::relocations, "Relocations"},
    {PeTriageItem::load_config, "Load Config"},
    {PeTriageItem::clr, "CLR"},
    {PeTriageItem::certificates, "Certificates"},
    {PeTriageItem::checksum, "Checksum"},
    {PeTriageItem::anomalies, "Anomalies"},
};

std::optional<PeTriageItem> triage_item_named(std::string_view text);

// The rows of one triage item; a part the image lacks is one row saying so.
PeRows describe_triage(const PeImage& image, PeTriageItem item);

}  // namespace korvane
