/*
 * Gives bounds-checked access to a PE file by file position and by RVA. Each way of opening sets
 * up one or two held pieces of the file and then runs Index, which finds the headers, lays out the
 * RVA regions and lists the import descriptors. Position reads go through the pieces; RVA reads
 * first find a region, then either produce zeros or read the piece behind it. Malformed input
 * shows up as absent values or shortened lists, so callers must be ready for both.
 */
#include "pe/pe_image.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "pe/pe_texts.h"
#include "platform/block_reader.h"
#include "platform/file_io.h"

namespace korvane {
namespace {

constexpr std::uint32_t kMz = 0x5A4D;
constexpr std::uint32_t kPeSignature = 0x00004550;
// One past the last RVA. Range ends are kept in 64 bits so that a region may end exactly here.
constexpr std::uint64_t kRvaSpace = std::uint64_t{1} << 32;
// Below this SectionAlignment the loader maps the file flat; PointerToRawData is rounded down
// to this many bytes.
constexpr std::uint32_t kPageSize = 0x1000;
constexpr std::uint32_t kRawPointerUnit = 0x200;
// All a file can address: its offsets and sizes are 32-bit.
constexpr std::uint64_t kMaxFileRead = std::uint64_t{1} << 32;

// Reads [pos, pos + count) of the regular file `fd` (count cut at its end) into `out`. False
// when a read failed or the file shrank meanwhile.
bool read_piece(int fd, std::uint64_t pos, std::uint64_t count, std::vector<std::uint8_t>& out) {
    out.clear();
    BlockReaderOptions options;
    options.block_size = static_cast<std::size_t>(count);
    options.max_keep = 0;
    options.start = pos;
    options.length = count;
    options.streams = false;
    BlockReader reader;
    if (reader.adopt(fd, options) != ReadStatus::ok) return false;
    while (reader.next()) out.insert(out.end(), reader.data(), reader.data() + reader.size());
    return reader.status() == ReadStatus::ok;
}

// Divides instead of masking, so the alignment need not be a power of two; 0 and 1 leave the value
// alone. 0x1234 aligned to 0x1000 gives 0x2000.
std::uint64_t AlignUp(std::uint64_t v, std::uint32_t a) {
    return a > 1 ? (v + a - 1) / a * a : v;
}

}  // namespace

bool PeImage::Open(const std::string& path) {
    // Every position the format can name lies in the first 4 GiB (its offsets and sizes are
    // 32-bit): a larger file, a PE with a huge overlay, is read that far and no further.
    ReadOptions options;
    options.max_size = kMaxFileRead;
    options.over_limit = OverLimit::cut;
    ReadResult read = read_whole_file(path, options);
    if (read.status != ReadStatus::ok || read.bytes.size() == 0) return false;
    // Members change only from here on, so a failed or empty read leaves the previous image in
    // place.
    m_file = std::move(read.bytes);
    m_dos_header.clear();
    m_nt_headers.clear();
    // Taken after the move, because m_file now owns the bytes.
    m_data = m_file.get();
    m_size = m_file.size();
    m_headers_only = false;
    m_pieces[0] = {0, m_size, m_data};
    m_piece_count = 1;
    Index();
    return true;
}

// Keeps a pointer to the caller's bytes, not a copy: they must stay alive and unchanged for as
// long as this image reads them.
void PeImage::Attach(std::span<const std::uint8_t> bytes) {
    m_file = FileBuffer();
    m_dos_header.clear();
    m_nt_headers.clear();
    m_data = bytes.data();
    m_size = bytes.size();
    m_headers_only = false;
    m_pieces[0] = {0, m_size, m_data};
    m_piece_count = 1;
    Index();
}

// Loads just the DOS header up to e_lfanew and a span from the NT headers on. Both are read into
// locals first, so a failure leaves the image as it was. Afterwards m_size is the file's size (at
// most 4 GiB), though reads outside the two pieces come back absent.
bool PeImage::OpenHeaders(int fd) {
    BlockReaderOptions probe;
    probe.block_size = 1;
    probe.streams = false;
    BlockReader reader;
    if (reader.adopt(fd, probe) != ReadStatus::ok || reader.known_size() == 0) return false;
    const std::uint64_t size = std::min(reader.known_size(), kMaxFileRead);
    std::vector<std::uint8_t> dos, nt;
    constexpr std::uint64_t kDosHeader = pe_layout::e_lfanew + 4;
    if (!read_piece(fd, 0, std::min(size, kDosHeader), dos)) return false;
    // e_lfanew may point anywhere in the file: the NT headers are read where it points.
    std::uint64_t nt_pos = 0;
    // A file too short to hold e_lfanew is still accepted: the second piece stays empty and Index
    // finds no NT headers.
    if (dos.size() == kDosHeader) {
        const std::uint8_t* at = dos.data() + pe_layout::e_lfanew;
        nt_pos = std::uint64_t{at[0]} | std::uint64_t{at[1]} << 8 | std::uint64_t{at[2]} << 16 |
                 std::uint64_t{at[3]} << 24;
        // A pointer past the end is not a read error. The piece is left empty, and IsPe then
        // answers false.
        if (nt_pos < size && !read_piece(fd, nt_pos, std::min(size - nt_pos, kHeaderSpan), nt))
            return false;
    }
    m_file = FileBuffer();
    m_dos_header = std::move(dos);
    m_nt_headers = std::move(nt);
    m_data = nullptr;
    m_size = static_cast<std::size_t>(size);
    m_headers_only = true;
    // The pieces point into the vectors' storage, so they are set only after both moves.
    m_pieces[0] = {0, m_dos_header.size(), m_dos_header.data()};
    m_pieces[1] = {nt_pos, m_nt_headers.size(), m_nt_headers.data()};
    m_piece_count = 2;
    Index();
    return true;
}

// The range must lie whole inside one piece; one that straddles two is not served. The size is
// compared by subtraction, since pos + width could wrap. In a 64-byte piece at 0, position 62 with
// width 4 fails because only 2 bytes remain.
const std::uint8_t* PeImage::Held(std::uint64_t pos, std::uint64_t width) const {
    for (int i = 0; i < m_piece_count; ++i) {
        const Piece& p = m_pieces[i];
        if (pos >= p.pos && pos - p.pos <= p.size && width <= p.size - (pos - p.pos))
            return p.bytes + (pos - p.pos);
    }
    return nullptr;
}

const std::uint8_t* PeImage::HeldRun(std::uint64_t pos, std::uint64_t& count) const {
    for (int i = 0; i < m_piece_count; ++i) {
        const Piece& p = m_pieces[i];
        // Strictly less, unlike in Held: a returned run has at least one byte, which RvaName needs
        // to move forward.
        if (pos >= p.pos && pos - p.pos < p.size) {
            count = p.size - (pos - p.pos);
            return p.bytes + (pos - p.pos);
        }
    }
    count = 0;
    return nullptr;
}

// The order matters. Magic and the optional-header reads need m_nt, the field widths need
// m_format, the section count needs the table's position, the regions need the section count, and
// the imports are read through the regions.
void PeImage::Index() {
    m_nt = U32(pe_layout::e_lfanew);
    const std::optional<std::uint16_t> magic = Magic();
    m_format = magic == pe_layout::kMagicPe32       ? PeFormat::pe32
               : magic == pe_layout::kMagicPe32Plus ? PeFormat::pe32_plus
                                                    : PeFormat::unknown;

    // The table follows the optional header by its declared size, not by the size its magic would
    // suggest.
    m_section_table =
        OptionalHeaderOffset() + NtU16(pe_layout::nt::size_of_optional_header).value_or(0);
    m_sections_in_file = 0;
    const int claimed = SectionCount();
    if (m_nt) {
        const std::uint64_t table = m_section_table;
        // Counts whole headers only. With 100 bytes left after the table's start and 40 per
        // header, room is 2, even if the file header claims 5 sections.
        const std::uint64_t room = table <= m_size ? (m_size - table) / kSectionHeaderSize : 0;
        m_sections_in_file =
            static_cast<int>(room < static_cast<std::uint64_t>(claimed) ? room : claimed);
    }
    IndexRegions();
    // A header image holds none of the bytes the import descriptors lie in.
    if (m_headers_only) {
        m_imports.clear();
        m_imports_readable = false;
    } else {
        IndexImports();
    }
}

std::optional<std::uint8_t> PeImage::U8(std::uint64_t pos) const {
    const std::uint8_t* b = Held(pos, 1);
    if (!b) return std::nullopt;
    return b[0];
}

// Put together byte by byte, low byte first, so neither the host's byte order nor the alignment of
// pos matters. U32 does the same.
std::optional<std::uint16_t> PeImage::U16(std::uint64_t pos) const {
    const std::uint8_t* b = Held(pos, 2);
    if (!b) return std::nullopt;
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::optional<std::uint32_t> PeImage::U32(std::uint64_t pos) const {
    const std::uint8_t* b = Held(pos, 4);
    if (!b) return std::nullopt;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::optional<std::uint64_t> PeImage::U64(std::uint64_t pos) const {
    const auto low = U32(pos), high = U32(pos + 4);
    if (!low || !high) return std::nullopt;
    return std::uint64_t{*low} | std::uint64_t{*high} << 32;
}

// Offsets count from the PE signature. The sum is 64-bit, so an e_lfanew near 4 GiB does not wrap
// round to the file's start.
std::optional<std::uint16_t> PeImage::NtU16(std::uint32_t offset) const {
    if (!m_nt) return std::nullopt;
    return U16(std::uint64_t{*m_nt} + offset);
}

std::optional<std::uint32_t> PeImage::NtU32(std::uint32_t offset) const {
    if (!m_nt) return std::nullopt;
    return U32(std::uint64_t{*m_nt} + offset);
}

// The opening methods do not require this, so a caller that needs a real PE has to ask. An absent
// field compares unequal and gives false.
bool PeImage::IsPe() const {
    return U16(0) == kMz && m_nt && U32(*m_nt) == kPeSignature;
}

std::optional<std::uint16_t> PeImage::Magic() const {
    if (!m_nt) return std::nullopt;
    return U16(OptionalHeaderOffset());
}

// The table holds an offset and a width per format, since PE32+ widens some fields and shifts
// others. An unknown magic is read with the PE32 layout. A width without a case below yields no
// value.
std::optional<std::uint64_t> PeImage::Opt(pe_layout::Opt field) const {
    if (!m_nt) return std::nullopt;
    const pe_layout::OptField& f = pe_layout::kOptFields[static_cast<int>(field)];
    const bool wide = m_format == PeFormat::pe32_plus;
    const std::uint8_t width = wide ? f.width64 : f.width32;
    const std::uint64_t at = OptionalHeaderOffset() + (wide ? f.offset64 : f.offset32);
    switch (width) {
    case 1: return U8(at);
    case 2: return U16(at);
    case 4: return U32(at);
    case 8: return U64(at);
    default: return std::nullopt;
    }
}

std::optional<std::uint32_t> PeImage::Opt32(pe_layout::Opt field) const {
    const std::optional<std::uint64_t> v = Opt(field);
    if (!v) return std::nullopt;
    // Keeps the low 32 bits, so a field that is 64 bits wide in PE32+ should be read with Opt.
    return static_cast<std::uint32_t>(*v);
}

int PeImage::SectionCount() const {
    return NtU16(pe_layout::nt::number_of_sections).value_or(0);
}

std::uint64_t PeImage::SectionHeader(int i) const {
    return m_section_table + std::uint64_t{kSectionHeaderSize} * static_cast<std::uint64_t>(i);
}

// Stops at the first directory that cannot be read, so each index below the result has a value;
// callers dereference DataDirectory on that ground.
int PeImage::DataDirectoryCount() const {
    const std::uint32_t declared = Opt32(pe_layout::Opt::NumberOfRvaAndSizes).value_or(0);
    // Limited while still unsigned: a declared 0xFFFFFFFF would turn negative as an int.
    const int count =
        static_cast<int>(std::min<std::uint32_t>(declared, pe_layout::kMaxDataDirectories));
    int n = 0;
    while (n < count && DataDirectory(n)) ++n;
    return n;
}

std::optional<PeDataDirectory> PeImage::DataDirectory(int index) const {
    if (index < 0 || index >= pe_layout::kMaxDataDirectories || !m_nt) return std::nullopt;
    const std::uint32_t declared = Opt32(pe_layout::Opt::NumberOfRvaAndSizes).value_or(0);
    if (static_cast<std::uint32_t>(index) >= declared) return std::nullopt;
    // Each entry is 8 bytes, address then size, so index 2 lies 16 bytes into the array.
    const std::uint64_t at =
        OptionalHeaderOffset() +
        (Is64() ? pe_layout::kDataDirectories64 : pe_layout::kDataDirectories32) + 8u * index;
    const auto rva = U32(at), size = U32(at + 4);
    if (!rva || !size) return std::nullopt;
    return PeDataDirectory{*rva, *size};
}

// The loaded image as disjoint RVA regions. Candidates are given in the loader's order of
// precedence (sections in table order, then the headers); each elementary piece of the RVA
// space goes to the first candidate covering it, found by one sweep: O(n log n) once, then a
// binary search per lookup, however many section headers a crafted file has.
void PeImage::IndexRegions() {
    m_regions.clear();
    if (!m_nt) return;
    struct Candidate {
        std::uint64_t first, end;
        bool zeros;
        std::uint64_t offset;  // of `first`
    };
    std::vector<Candidate> candidates;
    const auto add = [&](std::uint64_t first, std::uint64_t end, bool zeros, std::uint64_t offset) {
        // Cuts a candidate at the end of the RVA space and drops empty ones, so the sweep can rely
        // on first < end and the calls below may pass empty ranges.
        end = std::min(end, kRvaSpace);
        if (first < end) candidates.push_back({first, end, zeros, offset});
    };
    // Without its alignments the image cannot be laid out: nothing is mapped.
    if (!Opt32(pe_layout::Opt::SectionAlignment) || !Opt32(pe_layout::Opt::FileAlignment)) return;
    const std::uint32_t section_alignment = Opt32(pe_layout::Opt::SectionAlignment).value_or(0);
    const std::uint32_t file_alignment = Opt32(pe_layout::Opt::FileAlignment).value_or(0);
    if (section_alignment < kPageSize) {
        // Such an image must have its sections where their file bytes are: the file is mapped
        // as it stands, up to SizeOfImage.
        add(0, Opt32(pe_layout::Opt::SizeOfImage).value_or(0xFFFFFFFFu), false, 0);
    } else {
        for (int i = 0; i < m_sections_in_file; ++i) {
            const std::uint64_t h = SectionHeader(i);
            const std::uint32_t va = *U32(h + pe_layout::sec::virtual_address);
            const std::uint32_t virtual_size = *U32(h + pe_layout::sec::virtual_size);
            const std::uint32_t raw_size = *U32(h + pe_layout::sec::size_of_raw_data);
            // The low nine bits are dropped: 0x3F0 becomes 0x200.
            const std::uint32_t raw_pointer =
                *U32(h + pe_layout::sec::pointer_to_raw_data) & ~(kRawPointerUnit - 1);
            // A virtual size of 0 falls back to the raw size. A virtual size of 0x1234 with
            // alignment 0x1000 occupies 0x2000.
            const std::uint64_t extent =
                AlignUp(virtual_size ? virtual_size : raw_size, section_alignment);
            // The part of the extent that comes from the file. Raw size 0x300 with FileAlignment
            // 0x200 gives 0x400 bytes; anything beyond the extent is not mapped.
            const std::uint64_t backed =
                raw_pointer == 0 && raw_size == 0
                    ? 0
                    : std::min<std::uint64_t>(AlignUp(raw_size, file_alignment), extent);
            add(va, std::uint64_t{va} + backed, false, raw_pointer);
            // The rest of the section reads as zeros and has no file offset.
            add(std::uint64_t{va} + backed, std::uint64_t{va} + extent, true, 0);
        }
        const std::uint32_t headers = Opt32(pe_layout::Opt::SizeOfHeaders).value_or(0);
        add(0, headers, false, 0);
        // Zeros fill the headers' last page: with SizeOfHeaders 0x400 and alignment 0x1000, they
        // run from 0x400 to 0x1000.
        add(headers, AlignUp(headers, section_alignment), true, 0);
    }
    if (candidates.empty()) return;

    // The places where coverage can change. Between two neighbouring points the set of covering
    // candidates is constant, so a single choice settles the whole piece.
    std::vector<std::uint64_t> points;
    points.reserve(candidates.size() * 2);
    for (const Candidate& c : candidates) points.insert(points.end(), {c.first, c.end});
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());

    // Two orders over the same candidate numbers, one for opening and one for closing. The
    // candidates themselves stay put, because their position is their precedence.
    std::vector<std::size_t> by_first(candidates.size()), by_end(candidates.size());
    for (std::size_t k = 0; k < candidates.size(); ++k) by_first[k] = by_end[k] = k;
    std::sort(by_first.begin(), by_first.end(), [&](std::size_t a, std::size_t b) {
        return candidates[a].first < candidates[b].first;
    });
    std::sort(by_end.begin(), by_end.end(),
              [&](std::size_t a, std::size_t b) { return candidates[a].end < candidates[b].end; });
    std::vector<std::size_t> covering;  // a min-heap of candidate numbers, removed lazily
    std::vector<char> open(candidates.size(), 0);
    std::size_t next_first = 0, next_end = 0;
    for (std::size_t p = 0; p + 1 < points.size(); ++p) {
        const std::uint64_t at = points[p];
        // Ends are exclusive, so a candidate ending at this point no longer covers it. As first <
        // end, it was opened at an earlier point and cannot be reopened below.
        for (; next_end < by_end.size() && candidates[by_end[next_end]].end <= at; ++next_end)
            open[by_end[next_end]] = 0;
        for (; next_first < by_first.size() && candidates[by_first[next_first]].first <= at;
             ++next_first) {
            open[by_first[next_first]] = 1;
            covering.push_back(by_first[next_first]);
            std::push_heap(covering.begin(), covering.end(), std::greater<>());
        }
        // Only the front has to be open, since it alone is used; closed candidates deeper in the
        // heap wait until they surface. Each is pushed and popped at most once, which keeps the
        // sweep within O(n log n).
        while (!covering.empty() && !open[covering.front()]) {
            std::pop_heap(covering.begin(), covering.end(), std::greater<>());
            covering.pop_back();
        }
        // Nothing covers this piece: it stays a gap, and reads there fail.
        if (covering.empty()) continue;
        const Candidate& c = candidates[covering.front()];
        // Moves the candidate's file offset along to this piece. If it starts at 0x1000 with
        // offset 0x400, a piece at 0x1800 has offset 0xC00.
        const std::uint64_t offset = c.zeros ? 0 : c.offset + (at - c.first);
        const std::uint64_t end = points[p + 1];
        // Extends the last region when this piece continues it, either as more zeros or as the
        // next bytes of the file. A region may therefore span several sections.
        if (!m_regions.empty() && m_regions.back().end == at && m_regions.back().zeros == c.zeros &&
            (c.zeros || m_regions.back().offset + (at - m_regions.back().first) == offset))
            m_regions.back().end = end;
        else
            m_regions.push_back({at, end, c.zeros, offset});
    }
}

// Regions are sorted and disjoint, so only the one before the first that starts beyond rva can
// hold it. Null means a gap. The argument is 64-bit, so a caller may step to 2^32 and get null
// there.
const PeImage::Region* PeImage::RegionOf(std::uint64_t rva) const {
    const auto it =
        std::upper_bound(m_regions.begin(), m_regions.end(), rva,
                         [](std::uint64_t r, const Region& region) { return r < region.first; });
    if (it == m_regions.begin() || rva >= std::prev(it)->end) return nullptr;
    return &*std::prev(it);
}

// Zero fill has no file offset, nor has a mapped byte past the file's end. In a region at 0x1000
// with offset 0x400, RVA 0x1010 gives 0x410.
std::optional<std::uint64_t> PeImage::RvaToOffset(std::uint32_t rva) const {
    const Region* region = RegionOf(rva);
    if (!region || region->zeros) return std::nullopt;
    const std::uint64_t offset = region->offset + (rva - region->first);
    if (offset >= m_size) return std::nullopt;
    return offset;
}

// Copies region by region, so a value may straddle two sections whose file bytes lie apart. On
// false, out may already be partly written and must not be used.
bool PeImage::ReadRva(std::uint32_t rva, std::size_t n, std::uint8_t* out) const {
    std::uint64_t at = rva;
    while (n > 0) {
        const Region* region = RegionOf(at);
        if (!region) return false;
        const std::uint64_t here = std::min<std::uint64_t>(n, region->end - at);
        if (region->zeros) {
            std::memset(out, 0, here);
        } else {
            const std::uint64_t offset = region->offset + (at - region->first);
            const std::uint8_t* bytes = Held(offset, here);
            if (!bytes) return false;
            std::memcpy(out, bytes, here);
        }
        out += here;
        at += here;
        n -= here;
    }
    return true;
}

std::optional<std::uint16_t> PeImage::RvaU16(std::uint32_t rva) const {
    std::uint8_t b[2];
    if (!ReadRva(rva, 2, b)) return std::nullopt;
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::optional<std::uint32_t> PeImage::RvaU32(std::uint32_t rva) const {
    std::uint8_t b[4];
    if (!ReadRva(rva, 4, b)) return std::nullopt;
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::optional<std::uint64_t> PeImage::RvaU64(std::uint32_t rva) const {
    const auto low = RvaU32(rva);
    // Without this check, rva + 4 could wrap and take the high half from the start of the image.
    if (!low || rva > UINT32_MAX - 4) return std::nullopt;
    const auto high = RvaU32(rva + 4);
    if (!high) return std::nullopt;
    return std::uint64_t{*low} | std::uint64_t{*high} << 32;
}

// Absent only if the first byte lies outside the image or the held bytes. Once begun, a name ends
// at a NUL, at zero fill, at the end of what can be read, or at kMaxNameLength.
std::optional<PeName> PeImage::RvaName(std::uint32_t rva) const {
    PeName name;
    std::uint64_t at = rva;
    for (;;) {
        const Region* region = RegionOf(at);
        const std::uint64_t offset =
            region && !region->zeros ? region->offset + (at - region->first) : 0;
        std::uint64_t held = 0;
        const std::uint8_t* bytes = region && !region->zeros ? HeldRun(offset, held) : nullptr;
        if (!region || (!region->zeros && !bytes)) {
            if (at == rva) return std::nullopt;  // a name that starts outside the image
            return name;                         // the name ends where the image does
        }
        if (region->zeros) return name;
        // At least 1 here, because the region contains at, the held run is not empty and the name
        // is below its limit. Each pass therefore moves on or returns.
        const std::size_t room = static_cast<std::size_t>(
            std::min<std::uint64_t>({region->end - at, held, kMaxNameLength - name.bytes.size()}));
        const auto* begin = reinterpret_cast<const char*>(bytes);
        if (const void* nul = std::memchr(begin, 0, room)) {
            name.bytes.append(begin,
                              static_cast<std::size_t>(static_cast<const char*>(nul) - begin));
            return name;
        }
        name.bytes.append(begin, room);
        at += room;
        if (name.bytes.size() >= kMaxNameLength) {
            // A name of exactly kMaxNameLength bytes is complete if a NUL follows. When the next
            // byte cannot be read, it counts as cut.
            std::uint8_t next = 1;
            name.cut =
                !(at < kRvaSpace && ReadRva(static_cast<std::uint32_t>(at), 1, &next) && next == 0);
            return name;
        }
    }
}

// An address of 0 means no table, whatever size the entry gives. HasExports follows the same rule.
bool PeImage::HasImports() const {
    const auto dir = DataDirectory(pe_layout::kDirImport);
    return dir && dir->virtual_address != 0;
}

bool PeImage::HasExports() const {
    const auto dir = DataDirectory(pe_layout::kDirExport);
    return dir && dir->virtual_address != 0;
}

void PeImage::IndexImports() {
    m_imports.clear();
    m_imports_readable = false;
    if (!HasImports()) return;
    const std::uint32_t table = DataDirectory(pe_layout::kDirImport)->virtual_address;
    for (std::uint64_t at = table; at + kImportDescriptorSize <= kRvaSpace;
         at += kImportDescriptorSize) {
        std::uint8_t b[kImportDescriptorSize];
        if (!ReadRva(static_cast<std::uint32_t>(at), sizeof b, b)) break;
        // Set before the end test, so a table that starts with its closing descriptor is readable
        // but empty, which differs from one that cannot be read at all.
        m_imports_readable = true;
        const auto field = [&](int k) {
            return static_cast<std::uint32_t>(b[4 * k]) |
                   static_cast<std::uint32_t>(b[4 * k + 1]) << 8 |
                   static_cast<std::uint32_t>(b[4 * k + 2]) << 16 |
                   static_cast<std::uint32_t>(b[4 * k + 3]) << 24;
        };
        const PeImportDescriptor d{field(0), field(1), field(2), field(3), field(4)};
        // The loader's end of the list: a descriptor without a name or an address table.
        if (d.name == 0 || d.first_thunk == 0) break;
        m_imports.push_back(d);
        // Section headers can map the same file bytes many times over: no more descriptors
        // than the file has room for.
        if (m_imports.size() >= m_size / kImportDescriptorSize) break;
    }
}

std::optional<PeName> PeImage::ImportModuleNameRead(int j) const {
    if (j < 0 || j >= ImportModuleCount()) return std::nullopt;
    return RvaName(ImportDescriptor(j).name);
}

std::optional<std::string> PeImage::ImportModuleName(int j) const {
    std::optional<PeName> name = ImportModuleNameRead(j);
    if (!name) return std::nullopt;
    return std::move(name->bytes);
}

// The first match in table order wins, and letter case counts. The text shown for an unreadable
// name finds the first module that has none.
std::optional<int> PeImage::FindImportModule(std::string_view name) const {
    for (int j = 0; j < ImportModuleCount(); ++j) {
        const std::optional<std::string> module = ImportModuleName(j);
        if (module ? *module == name : name == pe_texts::kOutsideFile) return j;
    }
    return std::nullopt;
}

// Prefers the lookup table, because the address table may hold bound addresses in place of name
// references. One entry is probed, and an unreadable one falls back to the address table. The
// index is not checked here; ImportFunctions does so before calling.
std::uint32_t PeImage::ImportTableRva(int j) const {
    const PeImportDescriptor& d = ImportDescriptor(j);
    std::uint8_t probe[8];
    if (d.original_first_thunk != 0 && ReadRva(d.original_first_thunk, Is64() ? 8 : 4, probe))
        return d.original_first_thunk;
    return d.first_thunk;
}

std::vector<PeImportFunction> PeImage::ImportFunctions(int j) const {
    std::vector<PeImportFunction> out;
    if (j < 0 || j >= ImportModuleCount()) return out;
    const std::uint32_t width = Is64() ? 8 : 4;
    const std::uint64_t ordinal_flag = Is64() ? std::uint64_t{1} << 63 : std::uint64_t{1} << 31;
    const std::uint32_t table = ImportTableRva(j);
    const std::uint32_t first_thunk = ImportDescriptor(j).first_thunk;
    for (std::uint64_t k = 0;; ++k) {
        const std::uint64_t at = table + k * width;
        // Stops before an entry would cross the end of the RVA space, which also keeps the
        // narrowing casts below exact.
        if (at + width > kRvaSpace) break;
        std::optional<std::uint64_t> entry;
        if (Is64())
            entry = RvaU64(static_cast<std::uint32_t>(at));
        else if (const auto narrow = RvaU32(static_cast<std::uint32_t>(at)))
            entry = *narrow;
        if (!entry || *entry == 0) break;  // the 0 entry, or what cannot be read
        PeImportFunction f;
        // The slot in the address table, whichever table the entry was read from. With first_thunk
        // 0x2000 in PE32+, entry 2 has its slot at 0x2010.
        f.thunk_rva = static_cast<std::uint32_t>(first_thunk + k * width);
        f.value = *entry;
        if (*entry & ordinal_flag) {
            f.by_ordinal = true;
            // The low 16 bits: in PE32, 0x80000010 is ordinal 16.
            f.ordinal = static_cast<std::uint16_t>(*entry);
        } else {
            const auto record = static_cast<std::uint32_t>(*entry);
            f.hint = RvaU16(record);
            // The name follows the 2-byte hint. The test keeps record + 2 from wrapping to the
            // start of the image.
            if (record <= UINT32_MAX - 2) f.name = RvaName(record + 2);
        }
        out.push_back(std::move(f));
        if (out.size() >= m_size / width) break;  // no more entries than the file holds
    }
    return out;
}

// With functions false, only the directory's own fields and the module name are read. Each field
// is absent on its own, so one unreadable field does not hide the others.
std::optional<PeExports> PeImage::Exports(bool functions) const {
    if (!HasExports()) return std::nullopt;
    const PeDataDirectory dir = *DataDirectory(pe_layout::kDirExport);
    PeExports e;
    e.directory_rva = dir.virtual_address;
    e.directory_size = dir.size;
    const auto field = [&](std::uint32_t offset) -> std::optional<std::uint32_t> {
        if (dir.virtual_address > UINT32_MAX - offset) return std::nullopt;
        return RvaU32(dir.virtual_address + offset);
    };
    e.name_rva = field(12);
    e.base = field(16);
    e.number_of_functions = field(20);
    e.number_of_names = field(24);
    e.address_of_functions = field(28);
    e.address_of_names = field(32);
    e.address_of_name_ordinals = field(36);
    if (e.name_rva) e.name = RvaName(*e.name_rva);
    if (!functions || !e.number_of_functions || !e.address_of_functions) return e;

    // The first name of each function index, in name-table order. Entries read as zeros (or not
    // at all) name nothing; the table has at most one entry per four bytes of the file.
    std::unordered_map<std::uint32_t, PeName> names;
    if (e.number_of_names && e.address_of_names && e.address_of_name_ordinals) {
        const std::uint64_t count = std::min<std::uint64_t>(*e.number_of_names, m_size / 4 + 1);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t name_at = *e.address_of_names + 4 * i;
            const std::uint64_t index_at = *e.address_of_name_ordinals + 2 * i;
            if (name_at + 4 > kRvaSpace || index_at + 2 > kRvaSpace) break;
            const auto name_rva = RvaU32(static_cast<std::uint32_t>(name_at));
            const auto index = RvaU16(static_cast<std::uint32_t>(index_at));
            // An unreadable entry ends the walk, while a zero name or an index already named is
            // merely passed over.
            if (!name_rva || !index) break;
            if (*name_rva == 0 || names.count(*index)) continue;
            // A name that cannot be read is not recorded, so a later entry may still name this
            // index.
            if (std::optional<PeName> name = RvaName(*name_rva)) names.emplace(*index, *name);
        }
    }

    // Every slot of the function address table from Base on. A run of zero-filled slots is
    // skipped whole, so a table in a huge virtual extent costs no more than its file bytes.
    const std::uint64_t table = *e.address_of_functions;
    const std::uint64_t count = *e.number_of_functions;
    const std::uint32_t base = e.base.value_or(0);
    for (std::uint64_t i = 0; i < count;) {
        const std::uint64_t at = table + 4 * i;
        if (at + 4 > kRvaSpace) break;
        const Region* region = RegionOf(at);
        if (!region) break;
        if (region->zeros) {
            // Rounded up so that the walk always advances: 4096 bytes of zeros skip 1024 slots.
            // Adding to i keeps the later ordinals right.
            i += (region->end - at + 3) / 4;
            continue;
        }
        const auto rva = RvaU32(static_cast<std::uint32_t>(at));
        if (!rva) break;
        // A zero slot is an unused ordinal: it is left out of the list but still counts in the
        // numbering.
        if (*rva != 0) {
            PeExportFunction f;
            // Base 1 and slot 4 give ordinal 5; an unreadable base counts as 0.
            f.ordinal = static_cast<std::uint32_t>(base + i);
            f.rva = *rva;
            if (const auto it = names.find(static_cast<std::uint32_t>(i)); it != names.end())
                f.name = it->second;
            // An address inside the export directory itself is not code but the text of a
            // forwarder, naming the export in another module. The first comparison keeps the
            // subtraction from wrapping.
            if (*rva >= dir.virtual_address && *rva - dir.virtual_address < dir.size)
                f.forwarder = RvaName(*rva);
            e.functions.push_back(std::move(f));
            if (e.functions.size() >= m_size / 4) break;  // no more than the file holds
        }
        ++i;
    }
    return e;
}

}  // namespace korvane
