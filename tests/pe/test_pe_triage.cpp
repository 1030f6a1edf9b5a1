// The triage parsers on small images built here: digests and the import hash, entropy, the
// overlay, the Rich header, resources and version strings, TLS, debug, delay imports,
// relocations, certificates, the checksum and the anomalies; hostile directories (a loop in the
// resource tree, a callback list without its end, a certificate table past the file) among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "pe/pe_anomalies.h"
#include "pe/pe_bound_imports.h"
#include "pe/pe_certificates.h"
#include "pe/pe_checksum.h"
#include "pe/pe_debug.h"
#include "pe/pe_delay_imports.h"
#include "pe/pe_digest.h"
#include "pe/pe_hashes.h"
#include "pe/pe_relocations.h"
#include "pe/pe_resources.h"
#include "pe/pe_rich.h"
#include "pe/pe_tls.h"
#include "pe/pe_tree.h"
#include "pe/pe_triage.h"
#include "tests/pe/pe_builder.h"

namespace korvane {
namespace {

using test::Bytes;
using test::PeBuilder;
using test::put16;
using test::put32;

constexpr std::uint32_t kTableRva = 0x8000;  // where each test lays out its directory

// An image with one more section at kTableRva holding `table`, and the directory `index`
// pointing into it.
PeBuilder WithTable(Bytes table, int index, std::uint32_t size, std::uint32_t offset = 0,
                    std::uint32_t characteristics = 0x40000040) {
    PeBuilder pe = test::typical_exe();
    const auto n = static_cast<std::uint32_t>(table.size());
    pe.sections.push_back({".tab", std::move(table), characteristics, 0, n, kTableRva});
    pe.size_of_image = kTableRva + test::align_up(n, 0x1000);
    pe.directories.push_back({index, kTableRva + offset, size});
    return pe;
}

struct Image {
    explicit Image(Bytes b) : bytes(std::move(b)) { image.Attach(bytes); }
    Bytes bytes;
    PeImage image;
};

bool Has(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

TEST(PeTriage, DigestsAndEntropy) {
    const Bytes abc{'a', 'b', 'c'};
    const PeFileHashes h = pe_file_hashes(abc);
    EXPECT_EQ(h.md5, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(h.sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(h.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    EXPECT_DOUBLE_EQ(shannon_entropy(all), 8.0);
    EXPECT_DOUBLE_EQ(shannon_entropy(Bytes(100, 7)), 0.0);
    EXPECT_DOUBLE_EQ(shannon_entropy(Bytes{1, 2, 1, 2}), 1.0);
    EXPECT_DOUBLE_EQ(shannon_entropy(std::span<const std::uint8_t>{}), 0.0);
}

TEST(PeTriage, ImphashAsPefileComputesIt) {
    PeBuilder pe = test::typical_exe();
    pe.imports = {
        {"KERNEL32.dll", {{false, 1, "ExitProcess"}, {false, 2, "GetModuleHandleA"}}},
        {"WS2_32.DLL", {{true, 1}, {true, 999}}},  // a name from the table, one not in it
        {"OLEAUT32.dll", {{true, 2}}},
        {"FOO.OCX", {{true, 5}}},  // a module without a table
        {"Bar.sys", {{false, 0, "Thing"}}},
    };
    const Image img(pe.Build());
    // md5("kernel32.exitprocess,kernel32.getmodulehandlea,ws2_32.accept,ws2_32.ord999,"
    //     "oleaut32.sysallocstring,foo.ord5,bar.thing"), as Python's hashlib gives it.
    EXPECT_EQ(pe_imphash(img.image), "04a3738fc089b4d808093d01b42d2fc1");

    PeBuilder none = test::typical_exe();
    none.imports.clear();
    EXPECT_EQ(pe_imphash(Image(none.Build()).image), "");
}

TEST(PeTriage, SectionDataAndOverlay) {
    PeBuilder pe = test::typical_exe();
    Bytes b = pe.Build();
    const std::size_t end = b.size();
    {
        const Image img(b);
        EXPECT_FALSE(pe_overlay(img.image));
        const PeSectionRaw text = pe_section_raw(img.image, 0);
        EXPECT_EQ(text.offset, 0x200u);
        EXPECT_EQ(text.size, 0x200u);  // the file-aligned raw size
    }
    b.resize(end + 100, 0x41);
    const Image img(b);
    const auto overlay = pe_overlay(img.image);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->offset, end);
    EXPECT_EQ(overlay->size, 100u);
    EXPECT_DOUBLE_EQ(overlay->entropy, 0.0);

    // Raw data cut by the end of the file counts up to the end only.
    PeBuilder cut = test::typical_exe();
    cut.sections[1].raw_size = 0x100000;
    const Image cut_img(cut.Build());
    EXPECT_LE(pe_section_raw(cut_img.image, 1).offset + pe_section_raw(cut_img.image, 1).size,
              cut_img.bytes.size());
}

// A Rich header laid out by the rule the linker follows, at 0x80 before the PE header at 0x100.
Bytes WithRich(std::vector<std::pair<std::uint32_t, std::uint32_t>> entries) {
    PeBuilder pe = test::typical_exe();
    pe.e_lfanew = 0x100;
    Bytes b = pe.Build();
    std::uint32_t key = 0x80;
    for (std::size_t i = 0; i < 0x80; ++i)
        if (i < 0x3C || i >= 0x40) key += std::rotl(std::uint32_t{b[i]}, static_cast<int>(i % 32));
    for (const auto& [id, count] : entries) key += std::rotl(id, static_cast<int>(count % 32));
    std::size_t at = 0x80;
    put32(b, at, 0x536E6144 ^ key);
    for (int i = 1; i <= 3; ++i) put32(b, at + 4 * i, key);
    at += 16;
    for (const auto& [id, count] : entries) {
        put32(b, at, id ^ key);
        put32(b, at + 4, count ^ key);
        at += 8;
    }
    test::put_text(b, at, "Rich", false);
    put32(b, at + 4, key);
    return b;
}

TEST(PeTriage, RichHeaderAndItsChecksum) {
    Bytes b = WithRich({{(0x0104u << 16) | 30729, 7}, {(0x0001u << 16) | 0, 45}});
    auto rich = read_rich_header(b);
    ASSERT_TRUE(rich);
    EXPECT_EQ(rich->offset, 0x80u);
    ASSERT_EQ(rich->entries.size(), 2u);
    EXPECT_EQ(rich->entries[0].product_id, 0x0104);
    EXPECT_EQ(rich->entries[0].build, 30729);
    EXPECT_EQ(rich->entries[0].count, 7u);
    EXPECT_EQ(rich->entries[1].count, 45u);
    EXPECT_TRUE(rich->valid());

    b[0x50] ^= 1;  // the DOS stub changed after linking
    rich = read_rich_header(b);
    ASSERT_TRUE(rich);
    EXPECT_FALSE(rich->valid());
    put32(b, 0x3C, 0x90);  // a PE header before "Rich": the search stops there
    EXPECT_FALSE(read_rich_header(b));
    EXPECT_FALSE(read_rich_header(test::typical_exe().Build()));
}

// A resource tree: type 16 (RT_VERSION) / id 1 / language 0x409 -> `data`; or a loop.
Bytes ResourceTree(const Bytes& data) {
    Bytes t(0x58);
    put16(t, 14, 1);  // root: one id entry
    put32(t, 16, 16);
    put32(t, 20, 0x80000000u | 0x18);
    put16(t, 0x18 + 14, 1);
    put32(t, 0x18 + 16, 1);
    put32(t, 0x18 + 20, 0x80000000u | 0x30);
    put16(t, 0x30 + 14, 1);
    put32(t, 0x30 + 16, 0x409);
    put32(t, 0x30 + 20, 0x48);  // a data entry
    put32(t, 0x48, kTableRva + 0x58);
    put32(t, 0x4C, static_cast<std::uint32_t>(data.size()));
    put32(t, 0x50, 1200);
    t.insert(t.end(), data.begin(), data.end());
    return t;
}

// One block of a version resource: wLength, wValueLength, wType, the key, the value, children.
Bytes Block(const std::string& key, const Bytes& value, std::uint16_t value_length,
            std::uint16_t type, const std::vector<Bytes>& children = {}) {
    Bytes b(6);
    for (char c : key) b.insert(b.end(), {static_cast<std::uint8_t>(c), 0});
    b.insert(b.end(), {0, 0});
    while (b.size() % 4) b.push_back(0);
    b.insert(b.end(), value.begin(), value.end());
    for (const Bytes& c : children) {
        while (b.size() % 4) b.push_back(0);
        b.insert(b.end(), c.begin(), c.end());
    }
    put16(b, 0, static_cast<std::uint16_t>(b.size()));
    put16(b, 2, value_length);
    put16(b, 4, type);
    return b;
}

Bytes Wide(const std::string& s) {
    Bytes b;
    for (char c : s) b.insert(b.end(), {static_cast<std::uint8_t>(c), 0});
    b.insert(b.end(), {0, 0});
    return b;
}

TEST(PeTriage, ResourcesAndVersionStrings) {
    const Bytes strings = Block("StringFileInfo", {}, 0, 1,
                                {Block("040904b0", {}, 0, 1,
                                       {Block("CompanyName", Wide("Korvane Ltd"), 12, 1),
                                        Block("OriginalFilename", Wide("sample.exe"), 11, 1)})});
    const Bytes version = Block("VS_VERSION_INFO", Bytes(52, 0), 52, 0, {strings});
    const Image img(WithTable(ResourceTree(version), 2, 0x58).Build());
    const auto res = read_pe_resources(img.image);
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->problems.empty());
    ASSERT_EQ(res->entries.size(), 1u);
    const PeResource& r = res->entries[0];
    EXPECT_EQ(r.type.id, 16u);
    EXPECT_EQ(r.name.id, 1u);
    EXPECT_EQ(r.language.id, 0x409u);
    EXPECT_EQ(r.size, version.size());
    EXPECT_EQ(r.code_page, 1200u);
    EXPECT_EQ(r.offset, img.image.RvaToOffset(kTableRva + 0x58));
    const auto v = read_version_strings(img.image, *res);
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, (std::vector<std::pair<std::string, std::string>>{
                      {"CompanyName", "Korvane Ltd"}, {"OriginalFilename", "sample.exe"}}));
}

TEST(PeTriage, HostileResourceTrees) {
    // The root's only entry leads back to the root; a second root entry is a name whose
    // length runs past the image.
    Bytes loop(0x30);
    put16(loop, 12, 1);  // one named entry
    put16(loop, 14, 1);  // one id entry
    put32(loop, 16, 0x80000000u | 0x28);
    put32(loop, 20, 0x80000000u);  // back to the root
    put32(loop, 24, 3);
    put32(loop, 28, 0x80000000u);
    put16(loop, 0x28, 0xFFFF);  // the name claims 65535 units
    const Image img(WithTable(loop, 2, 0x30).Build());
    const auto res = read_pe_resources(img.image);
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->entries.empty());
    EXPECT_TRUE(Has(res->problems, "loop"));

    // A directory counting 65535 + 65535 entries in a few bytes reads no more than the file.
    Bytes many(0x20);
    put16(many, 12, 0xFFFF);
    put16(many, 14, 0xFFFF);
    const Image big(WithTable(many, 2, 0x20).Build());
    const auto r = read_pe_resources(big.image);
    ASSERT_TRUE(r);
    EXPECT_LE(r->entries.size(), big.bytes.size() / 8 + 16);
}

// The TLS directory at kTableRva, its callback list at +0x20.
Bytes TlsTable(const std::vector<std::uint32_t>& callbacks, std::size_t size) {
    Bytes t(size);
    put32(t, 12, 0x400000 + kTableRva + 0x20);
    for (std::size_t k = 0; k < callbacks.size(); ++k) put32(t, 0x20 + 4 * k, callbacks[k]);
    return t;
}

TEST(PeTriage, TlsCallbacks) {
    const Image img(WithTable(TlsTable({0x401000, 0x401002, 0}, 0x40), 9, 24).Build());
    const auto tls = read_pe_tls(img.image);
    ASSERT_TRUE(tls);
    EXPECT_EQ(tls->callbacks, (std::vector<std::uint64_t>{0x401000, 0x401002}));
    EXPECT_FALSE(tls->callbacks_cut || tls->callbacks_unreadable);
    EXPECT_FALSE(Has(find_pe_anomalies(img.image), "TLS"));
    // Each callback's listing numbers its jump targets from the callback's own address.
    const PeRows rows = describe_triage(img.image, PeTriageItem::tls);
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        PeInfoRow{"  00401005", "CALL 0040100A", "E8 00000000"}),
              rows.end());

    // A list with no 0 before the image ends, one callback far outside the image.
    std::vector<std::uint32_t> endless((0x1000 - 0x20) / 4, 0x401000);
    endless[1] = 0x7FFF0000;
    PeBuilder last = WithTable(TlsTable(endless, 0x1000), 9, 24);
    last.imports.clear();  // so that the table's section is the image's last
    const Image hostile(last.Build());
    const auto t = read_pe_tls(hostile.image);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->callbacks_unreadable || t->callbacks_cut) << t->callbacks.size();
    EXPECT_LE(t->callbacks.size(), hostile.bytes.size() / 4);
    EXPECT_TRUE(Has(find_pe_anomalies(hostile.image), "TLS callback 0x7fff0000 lies outside"));
    // The list running off the image with no 0 is itself an anomaly, however short it is.
    EXPECT_TRUE(Has(find_pe_anomalies(hostile.image), "the TLS callback list has no end"));
    // Only the first callbacks get a listing: a thousand callbacks do not make nine thousand rows.
    EXPECT_LE(describe_triage(hostile.image, PeTriageItem::tls).size(),
              t->callbacks.size() + 8 + kListedTlsCallbacks * 8);
}

TEST(PeTriage, DebugDirectoryWithPdbPath) {
    Bytes t(0x80);
    put32(t, 12, 2);  // CODEVIEW
    put32(t, 16, 24 + 12);
    put32(t, 20, kTableRva + 0x40);
    put32(t, 24, 0);  // no file position: read through the RVA
    test::put_text(t, 0x40, "RSDS", false);
    for (int i = 0; i < 16; ++i)
        t[0x44 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    put32(t, 0x54, 3);
    test::put_text(t, 0x58, "C:\\b\\x.pdb");
    const Image img(WithTable(t, 6, 28).Build());
    const auto entries = read_pe_debug(img.image);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(entries[0].codeview);
    EXPECT_EQ(entries[0].codeview->pdb_path, "C:\\b\\x.pdb");
    EXPECT_EQ(entries[0].codeview->age, 3u);
    EXPECT_EQ(guid_text(entries[0].codeview->guid), "{03020100-0504-0706-0809-0A0B0C0D0E0F}");
}

TEST(PeTriage, DelayImports) {
    Bytes t(0x80);
    put32(t, 0, 1);  // RVAs
    put32(t, 4, kTableRva + 0x60);
    put32(t, 12, kTableRva + 0x40);  // IAT
    put32(t, 16, kTableRva + 0x30);  // names
    put32(t, 0x30, kTableRva + 0x70);
    put32(t, 0x34, 0x80000007u);
    test::put_text(t, 0x60, "late.dll");
    put16(t, 0x70, 5);
    test::put_text(t, 0x72, "Later");
    const Image img(WithTable(t, 13, 64).Build());
    const auto d = read_pe_delay_imports(img.image);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].dll->bytes, "late.dll");
    ASSERT_EQ(d[0].functions.size(), 2u);
    EXPECT_EQ(d[0].functions[0].name->bytes, "Later");
    EXPECT_EQ(d[0].functions[0].hint, 5);
    EXPECT_EQ(d[0].functions[0].thunk_rva, kTableRva + 0x40);
    EXPECT_TRUE(d[0].functions[1].by_ordinal);
    EXPECT_EQ(d[0].functions[1].ordinal, 7);
}

TEST(PeTriage, BoundImports) {
    Bytes t(0x60);
    put32(t, 0, 0x11111111);
    put16(t, 4, 0x30);
    put16(t, 6, 1);  // one forwarder reference follows
    put32(t, 8, 0x22222222);
    put16(t, 12, 0x40);
    test::put_text(t, 0x30, "KERNEL32.dll");
    test::put_text(t, 0x40, "NTDLL.DLL");
    const Image img(WithTable(t, 11, 0x60).Build());
    const auto b = read_pe_bound_imports(img.image);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].time_date_stamp, 0x11111111u);
    EXPECT_EQ(b[0].name->bytes, "KERNEL32.dll");
    ASSERT_EQ(b[0].forwarders.size(), 1u);
    EXPECT_EQ(b[0].forwarders[0].name->bytes, "NTDLL.DLL");
    EXPECT_EQ(b[0].forwarders[0].time_date_stamp, 0x22222222u);
}

TEST(PeTriage, RelocationBlocks) {
    Bytes t(0x20);
    put32(t, 0, 0x1000);
    put32(t, 4, 12);
    put16(t, 8, 0x3004);
    put16(t, 10, 0x0000);  // padding
    put32(t, 12, 0x2000);
    put32(t, 16, 4);  // smaller than its header: the walk stops
    const Image img(WithTable(t, 5, 0x20).Build());
    const PeRelocations r = read_pe_relocations(img.image);
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.blocks[0].page_rva, 0x1000u);
    EXPECT_EQ(r.blocks[0].count, 2u);
    EXPECT_EQ(r.blocks[0].types[3], 1u);
    EXPECT_EQ(r.blocks[0].types[0], 1u);
    EXPECT_TRUE(Has(r.problems, "smaller than its header"));
}

TEST(PeTriage, HostileCertificateTables) {
    Bytes b = test::typical_exe().Build();
    const auto size = static_cast<std::uint32_t>(b.size());
    b.resize(size + 16);
    put32(b, size, 16);
    put16(b, size + 4, 0x200);
    put16(b, size + 6, 2);  // claims PKCS#7, holds 8 bytes of junk
    const std::size_t dirs = 0x80 + 24 + 96;
    put32(b, dirs + 32, size);
    put32(b, dirs + 36, 16);
    {
        const Image img(b);
        const auto c = read_pe_certificates(img.image);
        ASSERT_TRUE(c);
        ASSERT_EQ(c->entries.size(), 1u);
        EXPECT_FALSE(c->entries[0].authenticode);
        EXPECT_NE(c->entries[0].problem, "");
    }
    put32(b, dirs + 36, 0x10000);  // the table past the file
    put32(b, size, 0x8000);        // and an entry past the table's part in the file
    const Image img(b);
    const auto c = read_pe_certificates(img.image);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->entries.empty());
    EXPECT_TRUE(Has(c->problems, "past the end of the file"));
    EXPECT_TRUE(Has(c->problems, "runs past the table"));

    put32(b, size, 0);  // a length of 0 (shorter than the entry's own header) runs past nothing
    const Image zero(b);
    const auto z = read_pe_certificates(zero.image);
    ASSERT_TRUE(z);
    EXPECT_TRUE(z->entries.empty());
    EXPECT_TRUE(Has(z->problems, "shorter than its 8-byte header"));
    EXPECT_FALSE(Has(z->problems, "runs past the table"));
}

TEST(PeTriage, ChecksumLeavesItsOwnFieldOut) {
    Bytes b = test::typical_exe().Build();
    const PeChecksum before = pe_checksum(Image(b).image);
    EXPECT_EQ(before.stored, 0u);
    put32(b, 0x80 + 24 + 64, before.computed);
    const PeChecksum after = pe_checksum(Image(b).image);
    EXPECT_EQ(after.stored, before.computed);
    EXPECT_EQ(after.computed, before.computed);
    b.push_back(1);  // an odd length: the last byte counts as a word of its own
    EXPECT_EQ(pe_checksum(Image(b).image).computed, before.computed + 1 + 1);
}

TEST(PeTriage, EachAnomalyWithItsRule) {
    struct Case {
        const char* what;
        void (*change)(PeBuilder&);
        const char* expected;
    };
    const Case cases[] = {
        {"entry in no section", [](PeBuilder& p) { p.entry_point = 0x90000; },
         "lies in no section"},
        {"entry in a writable section", [](PeBuilder& p) { p.entry_point = 0x2000; },
         "lies in writable section 1 \".data\""},
        {"overlap", [](PeBuilder& p) { p.sections[1].virtual_address = 0x1000; },
         "overlap in memory"},
        {"raw data past the end", [](PeBuilder& p) { p.sections[1].raw_size = 0x100000; },
         "runs past the end of the file"},
        {"SizeOfImage", [](PeBuilder& p) { p.size_of_image = 0x123456; }, "SizeOfImage 0x123456"},
        {"zero VirtualSize", [](PeBuilder& p) { p.sections[1].virtual_size = 0; },
         "VirtualSize 0 but"},
        {"section table past the file", [](PeBuilder& p) { p.number_of_sections = 200; },
         "headers lie inside the file"},
        {"SizeOfHeaders", [](PeBuilder& p) { p.size_of_headers = 0x7FFFFFF0; },
         "SizeOfHeaders 0x7ffffff0 lies beyond"},
        {"unprintable import", [](PeBuilder& p) { p.imports[0].entries[0].name = "Exit\x1b[2J"; },
         "function name with unprintable bytes"},
    };
    EXPECT_EQ(find_pe_anomalies(Image(test::typical_exe().Build()).image),
              std::vector<std::string>{});
    for (const Case& c : cases) {
        PeBuilder pe = test::typical_exe();
        c.change(pe);
        const auto found = find_pe_anomalies(Image(pe.Build()).image);
        EXPECT_TRUE(Has(found, c.expected)) << c.what << ": " << ::testing::PrintToString(found);
    }
}

TEST(PeTriage, TreeItemsAndViews) {
    const Image img(test::typical_exe().Build());
    const std::vector<PeTreeRoot> tree = build_pe_tree(img.image);
    const PeTreeRoot& triage = tree.back();
    EXPECT_EQ(triage.item.text, kTriageRoot);
    ASSERT_EQ(triage.children.size(), std::size(kTriageItems));
    for (const PeTreeItem& item : triage.children) {
        const auto rows = rows_for_item(img.image, item);
        ASSERT_TRUE(rows) << item.text;
        EXPECT_FALSE(rows->empty()) << item.text;
        EXPECT_EQ(rows_for_tree_item(img.image, item.text), rows) << item.text;
    }
    const PeRows hashes = *rows_for_tree_item(img.image, "Hashes");
    EXPECT_EQ(hashes[0].label, "MD5");
    EXPECT_EQ(hashes[0].value, pe_file_hashes(img.bytes).md5);
    EXPECT_EQ(hashes[3].label, "imphash");
    EXPECT_EQ(*rows_for_tree_item(img.image, "Overlay"), (PeRows{{"no overlay", ""}}));
}

}  // namespace
}  // namespace korvane
