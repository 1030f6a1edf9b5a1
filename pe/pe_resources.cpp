#include "pe/pe_resources.h"

#include <algorithm>
#include <set>

namespace korvane {
namespace {

constexpr int kResourceDirectory = 2;
constexpr std::uint32_t kHighBit = 0x80000000u;
// Resource names and version texts longer than this are cut: real ones are far shorter.
constexpr std::size_t kMaxResourceText = 4096;

void Append(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

class TreeReader {
public:
    // Every real entry takes 8 bytes of its own, so a tree of overlapping directories claims
    // no more entries than that.
    TreeReader(const PeImage& image, std::uint32_t base)
        : m_image(image),
          m_base(base),
          m_limit(std::min<std::size_t>(kMaxResourceEntries, image.size() / 8 + 16)) {}

    void Directory(std::uint32_t offset, int level, PeResource& path, PeResources& out) {
        if (!m_seen.insert(offset).second) {
            out.problems.push_back("resource directory at +0x" + Hex(offset) +
                                   " is reached twice (a loop): not followed again");
            return;
        }
        const std::uint32_t at = m_base + offset;
        const auto named = m_image.RvaU16(at + 12), ids = m_image.RvaU16(at + 14);
        if (!named || !ids) {
            out.problems.push_back("resource directory at +0x" + Hex(offset) +
                                   " lies outside the image");
            return;
        }
        const std::uint32_t count = std::uint32_t{*named} + *ids;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (m_visited++ >= m_limit) {
                if (!m_capped)
                    out.problems.push_back("more than " + std::to_string(m_limit) +
                                           " resource entries: the rest are not read");
                m_capped = true;
                return;
            }
            const std::uint32_t e = at + 16 + k * 8;
            const auto name = m_image.RvaU32(e), target = m_image.RvaU32(e + 4);
            if (!name || !target) {
                out.problems.push_back("resource entry outside the image");
                return;
            }
            PeResourceKey key;
            if (*name & kHighBit)
                key.name = Name(*name & ~kHighBit);
            else
                key.id = *name;
            (level == 0 ? path.type : level == 1 ? path.name : path.language) = key;
            if (*target & kHighBit) {
                if (level >= 2) {
                    out.problems.push_back(
                        "resource directory below the language level: "
                        "not followed");
                    continue;
                }
                PeResource below = path;
                Directory(*target & ~kHighBit, level + 1, below, out);
                if (m_capped) return;
                continue;
            }
            PeResource leaf = path;
            const std::uint32_t d = m_base + *target;
            const auto rva = m_image.RvaU32(d), size = m_image.RvaU32(d + 4),
                       page = m_image.RvaU32(d + 8);
            if (!rva || !size || !page) {
                out.problems.push_back("resource data entry outside the image");
                continue;
            }
            leaf.rva = *rva;
            leaf.size = *size;
            leaf.code_page = *page;
            leaf.offset = m_image.RvaToOffset(*rva);
            out.entries.push_back(std::move(leaf));
        }
    }

private:
    static std::string Hex(std::uint32_t v) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string s;
        do {
            s.insert(s.begin(), kDigits[v & 0xF]);
            v >>= 4;
        } while (v);
        return s;
    }

    std::string Name(std::uint32_t offset) const {
        const std::uint32_t at = m_base + offset;
        const std::uint16_t length = m_image.RvaU16(at).value_or(0);
        std::vector<std::uint16_t> units;
        for (std::uint32_t i = 0; i < length && i < kMaxResourceText; ++i) {
            const auto u = m_image.RvaU16(at + 2 + 2 * i);
            if (!u) break;
            units.push_back(*u);
        }
        return utf16_to_utf8(units);
    }

    const PeImage& m_image;
    std::uint32_t m_base;
    std::size_t m_limit;
    std::set<std::uint32_t> m_seen;
    std::size_t m_visited = 0;
    bool m_capped = false;
};

const PeResource* FirstOfType(const PeResources& resources, std::uint32_t type) {
    for (const PeResource& r : resources.entries)
        if (r.type.id == type) return &r;
    return nullptr;
}

// The version resource: nested blocks of {wLength, wValueLength, wType, key (UTF-16, NUL),
// padding to 4, value, padding to 4, children}.
class VersionReader {
public:
    explicit VersionReader(const std::vector<std::uint8_t>& b) : m_b(b) {}

    std::uint16_t U16(std::size_t at) const {
        return at + 2 <= m_b.size() ? static_cast<std::uint16_t>(m_b[at] | m_b[at + 1] << 8) : 0;
    }
    // The key at `at`, and the position after its NUL.
    std::pair<std::string, std::size_t> Text(std::size_t at, std::size_t end,
                                             std::size_t max_units = kMaxResourceText) const {
        std::vector<std::uint16_t> units;
        while (at + 2 <= end) {
            const std::uint16_t u = U16(at);
            at += 2;
            if (!u) break;
            if (units.size() < max_units) units.push_back(u);
        }
        return {utf16_to_utf8(units), at};
    }
    static std::size_t Align(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

    struct Block {
        std::size_t start, end, value;
        std::uint16_t value_length, type;
        std::string key;
    };
    std::optional<Block> At(std::size_t at, std::size_t limit) const {
        if (at + 6 > limit) return std::nullopt;
        const std::uint16_t length = U16(at);
        if (length < 6 || at + length > limit) return std::nullopt;
        Block b{at, at + length, 0, U16(at + 2), U16(at + 4), {}};
        auto [key, after] = Text(at + 6, b.end);
        b.key = std::move(key);
        b.value = Align(after);
        return b;
    }

    void Strings(std::vector<std::pair<std::string, std::string>>& out) const {
        const auto root = At(0, m_b.size());
        if (!root || root->key != "VS_VERSION_INFO") return;
        std::size_t child = Align(root->value + root->value_length);
        while (const auto info = At(child, root->end)) {
            if (info->key == "StringFileInfo") {
                std::size_t table_at = info->value;
                while (const auto table = At(table_at, info->end)) {
                    std::size_t s_at = table->value;
                    while (const auto s = At(s_at, table->end)) {
                        // wValueLength counts UTF-16 units here; the text ends at its NUL.
                        out.emplace_back(s->key, Text(s->value, s->end).first);
                        s_at = Align(s->end);
                    }
                    table_at = Align(table->end);
                }
            }
            child = Align(info->end);
        }
    }

private:
    const std::vector<std::uint8_t>& m_b;
};

}  // namespace

std::string utf16_to_utf8(const std::vector<std::uint16_t>& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        Append(out, c);
    }
    return out;
}

std::optional<PeResources> read_pe_resources(const PeImage& image) {
    if (image.DataDirectoryCount() <= kResourceDirectory) return std::nullopt;
    const PeDataDirectory dir = *image.DataDirectory(kResourceDirectory);
    if (!dir.virtual_address) return std::nullopt;
    PeResources out;
    TreeReader reader(image, dir.virtual_address);
    PeResource path;
    reader.Directory(0, 0, path, out);
    return out;
}

const char* resource_type_name(std::uint32_t id) {
    static constexpr const char* kNames[] = {
        nullptr,     "RT_CURSOR",       "RT_BITMAP",       "RT_ICON", "RT_MENU",
        "RT_DIALOG", "RT_STRING",       "RT_FONTDIR",      "RT_FONT", "RT_ACCELERATOR",
        "RT_RCDATA", "RT_MESSAGETABLE", "RT_GROUP_CURSOR", nullptr,   "RT_GROUP_ICON",
        nullptr,     "RT_VERSION",      "RT_DLGINCLUDE",   nullptr,   "RT_PLUGPLAY",
        "RT_VXD",    "RT_ANICURSOR",    "RT_ANIICON",      "RT_HTML", "RT_MANIFEST"};
    return id < std::size(kNames) ? kNames[id] : nullptr;
}

std::vector<std::uint8_t> resource_bytes(const PeImage& image, const PeResource& r) {
    // A size beyond the file cannot be backed by it: nothing is read rather than a huge block.
    if (r.size > image.size()) return {};
    std::vector<std::uint8_t> out(r.size);
    if (!image.ReadRva(r.rva, r.size, out.data())) return {};
    return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> read_version_strings(
    const PeImage& image, const PeResources& resources) {
    const PeResource* r = FirstOfType(resources, kResourceTypeVersion);
    if (!r) return std::nullopt;
    const std::vector<std::uint8_t> bytes = resource_bytes(image, *r);
    if (bytes.empty()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> out;
    VersionReader(bytes).Strings(out);
    return out;
}

std::optional<std::string> read_manifest(const PeImage& image, const PeResources& resources) {
    const PeResource* r = FirstOfType(resources, kResourceTypeManifest);
    if (!r) return std::nullopt;
    const std::vector<std::uint8_t> bytes = resource_bytes(image, *r);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace korvane
