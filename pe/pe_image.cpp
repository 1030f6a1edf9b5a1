#include "pe/pe_image.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "pe/pe_layout.h"
#include "pe/pe_texts.h"

namespace korvane {
namespace {

constexpr std::uint32_t kMz = 0x5A4D;
constexpr std::uint32_t kPeSignature = 0x00004550;

}  // namespace

bool PeImage::Open(const std::string& path) {
    MappedFile file;
    if (!file.open(path) || file.size() == 0) return false;  // an empty file cannot be mapped
    m_file = std::move(file);
    m_data = m_file.data();
    m_size = m_file.size();
    Index();
    return true;
}

void PeImage::Attach(std::span<const std::uint8_t> bytes) {
    m_file.close();
    m_data = bytes.data();
    m_size = bytes.size();
    Index();
}

void PeImage::Index() {
    m_nt = U32(pe_layout::e_lfanew);

    // Section headers in the file: the rest of the file holds at most this many whole ones.
    m_sections_in_file = 0;
    const int claimed = SectionCount();
    if (m_nt) {
        const std::uint64_t table = SectionHeader(0);
        const std::uint64_t room = table <= m_size ? (m_size - table) / kSectionHeaderSize : 0;
        m_sections_in_file =
            static_cast<int>(room < static_cast<std::uint64_t>(claimed) ? room : claimed);
    }

    IndexRvaRanges();

    // Import descriptors before the all-zero one, or before the first one cut by the file's end.
    m_import_table = RvaToOffset(DirectoryRva(1).value_or(0));
    m_import_count = 0;
    if (HasImports()) {
        for (std::uint64_t at = m_import_table; Contains(at, kImportDescriptorSize);
             at += kImportDescriptorSize) {
            static constexpr std::uint8_t kZero[kImportDescriptorSize] = {};
            if (std::memcmp(m_data + at, kZero, kImportDescriptorSize) == 0) break;
            ++m_import_count;
        }
    }
}

std::optional<std::uint8_t> PeImage::U8(std::uint64_t pos) const {
    if (!Contains(pos, 1)) return std::nullopt;
    return m_data[pos];
}

std::optional<std::uint16_t> PeImage::U16(std::uint64_t pos) const {
    if (!Contains(pos, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(m_data[pos] | m_data[pos + 1] << 8);
}

std::optional<std::uint32_t> PeImage::U32(std::uint64_t pos) const {
    if (!Contains(pos, 4)) return std::nullopt;
    return static_cast<std::uint32_t>(m_data[pos]) |
           static_cast<std::uint32_t>(m_data[pos + 1]) << 8 |
           static_cast<std::uint32_t>(m_data[pos + 2]) << 16 |
           static_cast<std::uint32_t>(m_data[pos + 3]) << 24;
}

std::optional<std::string> PeImage::Name(std::uint64_t pos) const {
    if (pos >= m_size) return std::nullopt;
    const std::size_t room = m_size - static_cast<std::size_t>(pos);
    const std::size_t limit = room < kMaxNameLength ? room : kMaxNameLength;
    const auto* begin = reinterpret_cast<const char*>(m_data + pos);
    const void* nul = std::memchr(begin, 0, limit);
    return std::string(begin, nul ? static_cast<const char*>(nul) - begin : limit);
}

std::optional<std::uint8_t> PeImage::NtU8(std::uint32_t offset) const {
    if (!m_nt) return std::nullopt;
    return U8(std::uint64_t{*m_nt} + offset);
}

std::optional<std::uint16_t> PeImage::NtU16(std::uint32_t offset) const {
    if (!m_nt) return std::nullopt;
    return U16(std::uint64_t{*m_nt} + offset);
}

std::optional<std::uint32_t> PeImage::NtU32(std::uint32_t offset) const {
    if (!m_nt) return std::nullopt;
    return U32(std::uint64_t{*m_nt} + offset);
}

bool PeImage::IsPe() const {
    return U16(0) == kMz && m_nt && U32(*m_nt) == kPeSignature;
}

int PeImage::SectionCount() const {
    return NtU16(pe_layout::nt::number_of_sections).value_or(0);
}

std::uint64_t PeImage::SectionHeader(int i) const {
    return std::uint64_t{NtOffset()} + kSectionTableOffset +
           std::uint64_t{kSectionHeaderSize} * static_cast<std::uint64_t>(i);
}

// Section i matches an RVA when VirtualAddress <= RVA (unsigned) and RVA < VirtualAddress +
// SizeOfRawData (signed, over the wrapped sum): the raw size bounds the section, not VirtualSize,
// as the format's readers of the time computed it. That set is at most two unsigned ranges. The
// first matching section in table order wins, so each range is split into elementary pieces and
// every piece goes to the lowest-numbered section covering it: O(n log n) once, then a binary
// search per lookup instead of a walk over every header.
void PeImage::IndexRvaRanges() {
    m_rva_ranges.clear();
    struct Span {
        std::uint64_t first, end;  // [first, end)
        int section;
    };
    std::vector<Span> spans;
    for (int i = 0; i < m_sections_in_file; ++i) {
        const std::uint64_t header = SectionHeader(i);
        const std::uint32_t va = *U32(header + 12);
        const auto end = static_cast<std::int32_t>(va + *U32(header + 16));
        // RVAs whose signed value lies below `end`, as unsigned ranges.
        const auto add = [&](std::uint64_t first, std::uint64_t stop) {
            first = std::max<std::uint64_t>(first, va);
            if (first < stop) spans.push_back({first, stop, i});
        };
        if (end >= 0) {
            add(0, static_cast<std::uint64_t>(end));
            add(0x80000000u, 0x100000000u);
        } else {
            add(0x80000000u, static_cast<std::uint32_t>(end));
        }
    }
    if (spans.empty()) return;

    std::vector<std::uint64_t> points;
    points.reserve(spans.size() * 2);
    for (const Span& s : spans) points.insert(points.end(), {s.first, s.end});
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());

    // Sweep the pieces between consecutive points, keeping the sections that cover each.
    std::vector<std::size_t> by_first(spans.size()), by_end(spans.size());
    for (std::size_t k = 0; k < spans.size(); ++k) by_first[k] = by_end[k] = k;
    std::sort(by_first.begin(), by_first.end(),
              [&](std::size_t a, std::size_t b) { return spans[a].first < spans[b].first; });
    std::sort(by_end.begin(), by_end.end(),
              [&](std::size_t a, std::size_t b) { return spans[a].end < spans[b].end; });
    std::vector<int> covering;  // a min-heap of section numbers, removed lazily
    std::vector<int> open(static_cast<std::size_t>(m_sections_in_file), 0);
    std::size_t next_first = 0, next_end = 0;
    for (std::size_t p = 0; p + 1 < points.size(); ++p) {
        const std::uint64_t at = points[p];
        for (; next_end < by_end.size() && spans[by_end[next_end]].end <= at; ++next_end)
            --open[static_cast<std::size_t>(spans[by_end[next_end]].section)];
        for (; next_first < by_first.size() && spans[by_first[next_first]].first <= at;
             ++next_first) {
            const int section = spans[by_first[next_first]].section;
            if (open[static_cast<std::size_t>(section)]++ == 0) {
                covering.push_back(section);
                std::push_heap(covering.begin(), covering.end(), std::greater<>());
            }
        }
        while (!covering.empty() && open[static_cast<std::size_t>(covering.front())] == 0) {
            std::pop_heap(covering.begin(), covering.end(), std::greater<>());
            covering.pop_back();
        }
        if (covering.empty()) continue;
        const int section = covering.front();
        const std::uint64_t header = SectionHeader(section);
        const std::uint32_t va = *U32(header + 12), raw_pointer = *U32(header + 20);
        const auto last = static_cast<std::uint32_t>(points[p + 1] - 1);
        if (!m_rva_ranges.empty() && m_rva_ranges.back().virtual_address == va &&
            m_rva_ranges.back().raw_pointer == raw_pointer &&
            std::uint64_t{m_rva_ranges.back().last} + 1 == at)
            m_rva_ranges.back().last = last;
        else
            m_rva_ranges.push_back({static_cast<std::uint32_t>(at), last, va, raw_pointer});
    }
}

std::uint32_t PeImage::RvaToOffset(std::uint32_t rva) const {
    const auto it =
        std::upper_bound(m_rva_ranges.begin(), m_rva_ranges.end(), rva,
                         [](std::uint32_t r, const RvaRange& range) { return r < range.first; });
    if (it != m_rva_ranges.begin() && rva <= std::prev(it)->last)
        return std::prev(it)->raw_pointer + (rva - std::prev(it)->virtual_address);
    return rva;  // in the headers, or in no section: the RVA is its own position
}

std::optional<std::uint32_t> PeImage::DirectoryRva(int index) const {
    return NtU32(pe_layout::nt::data_directory + 8 * static_cast<std::uint32_t>(index));
}

bool PeImage::HasImports() const {
    return DirectoryRva(1).value_or(0) != 0;
}

bool PeImage::HasExports() const {
    return DirectoryRva(0).value_or(0) != 0;
}

std::uint64_t PeImage::ImportDescriptor(int j) const {
    return m_import_table + std::uint64_t{kImportDescriptorSize} * static_cast<std::uint64_t>(j);
}

std::optional<std::string> PeImage::ImportModuleName(int j) const {
    if (j < 0 || j >= m_import_count) return std::nullopt;
    return Name(RvaToOffset(*U32(ImportDescriptor(j) + 12)));
}

std::optional<int> PeImage::FindImportModule(std::string_view name) const {
    for (int j = 0; j < m_import_count; ++j) {
        const std::optional<std::string> module = ImportModuleName(j);
        if (module ? *module == name : name == pe_texts::kOutsideFile) return j;
    }
    return std::nullopt;
}

}  // namespace korvane
