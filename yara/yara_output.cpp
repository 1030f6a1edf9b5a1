/*
 * Formats one rule match in one file as yara-style text lines, tab-separated rows or a json
 * object. The text form is for reading and cuts long hex strings short; the other two carry the
 * hit's bytes in full through yara_data_hex. The path goes through path_text in each form, so it
 * is spelled the same everywhere. The functions keep no state, and a caller can mix them freely.
 */
#include "yara/yara_output.h"

#include <algorithm>
#include <cstdio>

#include "platform/hex_digits.h"
#include "platform/open_folder.h"
#include "platform/text_escape.h"

namespace korvane {
namespace {

std::string path_text(const std::string& path) {
    return escape_field(path, kPathSeparator == '\\');
}

// Lower-case digits, unlike the dialog's offset_text: 0x1a2b here, 0x1A2B there.
std::string hex_offset(std::uint64_t offset) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(offset));
    return text;
}

// High half first: 0x4D is written as digit 4, then digit 13.
void append_hex(std::string& out, std::uint8_t b) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
}

std::string joined_tags(const YaraRuleMatch& m) {
    std::string s;
    for (const std::string& t : m.tags) {
        if (!s.empty()) s += ',';
        s += t;
    }
    return s;
}

// The flag, not an empty `line`, decides about the tab: an empty first field must still be
// followed by one, or the columns would shift.
std::string tsv(std::initializer_list<std::string> fields) {
    std::string line;
    bool first = true;
    for (const std::string& f : fields) {
        if (!first) line += '\t';
        first = false;
        line += f;
    }
    line += '\n';
    return line;
}

}  // namespace

std::string yara_data_text(const YaraStringHit& hit) {
    std::string s;
    if (hit.hex_string) {
        // yara -s shows a hex string's first 64 bytes and " ..." for the rest.
        constexpr std::size_t kShownHexBytes = 64;
        // 64 bytes are shown whole; with 65 the last one gives way to " ...".
        const std::size_t shown = std::min(hit.data.size(), kShownHexBytes);
        for (std::size_t i = 0; i < shown; ++i) {
            if (i) s += ' ';
            append_hex(s, hit.data[i]);
        }
        if (hit.data.size() > kShownHexBytes) s += " ...";
        return s;
    }
    for (std::size_t i = 0; i < hit.data.size(); ++i) {
        const std::uint8_t b = hit.data[i];
        // Space to '~' pass as they are; a line feed becomes \x0A, so a hit stays on one line.
        if (b >= 0x20 && b < 0x7F) {
            s += static_cast<char>(b);
        } else {
            s += "\\x";
            append_hex(s, b);
        }
    }
    return s;
}

std::string yara_data_hex(const YaraStringHit& hit) {
    std::string s;
    s.reserve(hit.data.size() * 2);
    for (std::uint8_t b : hit.data) append_hex(s, b);
    return s;
}

std::string yara_text_lines(const std::string& path, const YaraRuleMatch& m, bool strings) {
    std::string s = m.rule + ' ' + path_text(path) + '\n';
    if (!strings) return s;
    for (const YaraStringHit& h : m.strings)
        s += hex_offset(h.offset) + ':' + h.id + ": " + yara_data_text(h) + '\n';
    return s;
}

std::string yara_tsv_lines(const std::string& path, const YaraRuleMatch& m, bool strings) {
    const std::string p = path_text(path);
    const std::string tags = joined_tags(m);
    if (!strings) return tsv({p, m.rule, m.ns, tags});
    // The four empty cells stand for id, offset, length and data, so this row has the same eight
    // columns as a hit's row.
    if (m.strings.empty()) return tsv({p, m.rule, m.ns, tags, "", "", "", ""});
    std::string s;
    for (const YaraStringHit& h : m.strings)
        s += tsv({p, m.rule, m.ns, tags, h.id, hex_offset(h.offset), std::to_string(h.length),
                  yara_data_hex(h)});
    return s;
}

// ordered_json keeps keys in the order they are set, so the order of these assignments is the
// order in the output. tags, meta and strings are written even when empty.
nlohmann::ordered_json yara_json_row(const std::string& path, const YaraRuleMatch& m) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    row["path"] = path_text(path);
    row["rule"] = m.rule;
    row["namespace"] = escape_field(m.ns);
    nlohmann::ordered_json tags = nlohmann::ordered_json::array();
    for (const std::string& t : m.tags) tags.push_back(t);
    row["tags"] = std::move(tags);
    nlohmann::ordered_json meta = nlohmann::ordered_json::object();
    for (const YaraMeta& v : m.meta) {
        if (meta.contains(v.id)) continue;  // yara allows a name twice; the first one counts
        switch (v.type) {
        case YaraMeta::Type::integer: meta[v.id] = v.integer; break;
        // A boolean's value is held in the integer field.
        case YaraMeta::Type::boolean: meta[v.id] = v.integer != 0; break;
        case YaraMeta::Type::string: meta[v.id] = escape_field(v.text); break;
        }
    }
    row["meta"] = std::move(meta);
    nlohmann::ordered_json hits = nlohmann::ordered_json::array();
    for (const YaraStringHit& h : m.strings) {
        nlohmann::ordered_json hit = nlohmann::ordered_json::object();
        hit["id"] = h.id;
        // A json number here, where the tab-separated form writes hex text.
        hit["offset"] = h.offset;
        hit["length"] = h.length;
        hit["data"] = yara_data_hex(h);
        hits.push_back(std::move(hit));
    }
    row["strings"] = std::move(hits);
    return row;
}

}  // namespace korvane
