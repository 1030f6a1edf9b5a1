// The object reader, the decoded keyword table and the script finder on fixtures that each
// show one trick of hostile files: broken or missing cross-reference data, lying lengths,
// keywords hidden in compressed and nested object streams, #xx names, bombs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdfscan/pdf_decoded_keywords.h"
#include "pdfscan/pdf_file_loader.h"
#include "pdfscan/pdf_keywords.h"
#include "pdfscan/pdf_objects.h"
#include "pdfscan/pdf_scan_result.h"
#include "pdfscan/pdf_script_listing.h"
#include "pdfscan/pdf_scripts.h"
#include "tests/pdfscan/pdf_builder.h"
#include "tests/pdfscan/temp_tree.h"

namespace korvane {
namespace {

using testing::deflate_bytes;
using testing::PdfBuilder;

// The document keeps pointers into its bytes: the fixture owns an exact-size copy.
struct Read {
    explicit Read(const std::string& text, const PdfReadLimits& limits = {})
        : bytes(text.begin(), text.end()),
          doc(read_pdf_document(bytes.data(), bytes.size(), limits)) {}
    std::vector<unsigned char> bytes;
    PdfDocument doc;
    std::string body(std::uint32_t number) const {
        const PdfIndirectObject* o = doc.find(number);
        if (!o || !o->has_stream) return "(no stream)";
        std::size_t size = 0;
        const unsigned char* b = doc.stream_bytes(*o, size);
        return std::string(reinterpret_cast<const char*>(b), size);
    }
};

std::uint64_t count_of(const PdfKeywordCounts& c, const char* keyword) {
    for (std::size_t k = 0; k < kPdfKeywordCount; ++k) {
        if (std::string(kPdfKeywords[k]) == keyword) return c.count[k];
    }
    ADD_FAILURE() << keyword;
    return 0;
}

PdfDecodedKeywords decoded_of(const std::string& text, const PdfReadLimits& limits = {}) {
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    return count_decoded_pdf_keywords(bytes.data(), bytes.size(), limits);
}

TEST(PdfObjects, ParsesDirectObjects) {
    const std::string text =
        "<< /Type /Cat#61log /Kids [1 0 R 2 0 R] /N -3.5 /S (a\\(b\\)\\101\\n) /H <4a53> "
        "/B true /Z null /Nest << /Deep [[[]]] >> >>";
    std::size_t pos = 0;
    PdfObject o;
    ASSERT_TRUE(
        parse_pdf_object(reinterpret_cast<const unsigned char*>(text.data()), text.size(), pos, o));
    EXPECT_EQ(pos, text.size());
    ASSERT_TRUE(o.is(PdfObject::Kind::dict));
    EXPECT_TRUE(o.get("Type")->is_name("Catalog"));  // #xx resolved
    ASSERT_EQ(o.get("Kids")->items.size(), 2u);
    EXPECT_EQ(o.get("Kids")->items[1].ref_number, 2u);
    EXPECT_EQ(o.get("N")->number, -3.5);
    EXPECT_EQ(o.get("S")->text, "a(b)A\n");
    EXPECT_EQ(o.get("H")->text, "JS");
    EXPECT_TRUE(o.get("B")->boolean);
    EXPECT_TRUE(o.get("Z")->is(PdfObject::Kind::null));
    // Nesting beyond the bound stops the parse instead of the stack.
    const std::string deep(100000, '[');
    pos = 0;
    parse_pdf_object(reinterpret_cast<const unsigned char*>(deep.data()), deep.size(), pos, o);
}

TEST(PdfObjects, ReadsTheTableAndFindsObjectsWithoutOne) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog >>").object(2, "<< /Kind (two) >>").stream(3, "", "plain");
    for (const auto& [what, text, broken] : std::vector<std::tuple<const char*, std::string, bool>>{
             {"table", b.with_xref(), false},
             {"offsets off by 7", b.with_xref("/Root 1 0 R", 7), true},
             {"no table", b.without_xref(), true},
             {"startxref to nowhere", b.without_xref() + "startxref\n999999\n%%EOF\n", true}}) {
        const Read r(text);
        EXPECT_EQ(r.doc.xref_broken, broken) << what;
        ASSERT_NE(r.doc.find(2), nullptr) << what;
        EXPECT_EQ(r.doc.find(2)->value.get("Kind")->text, "two") << what;
        EXPECT_EQ(r.body(3), "plain") << what;
    }
}

TEST(PdfObjects, StreamLengthsDirectIndirectAndLying) {
    PdfBuilder b;
    b.stream(1, "", "exact")
        .stream(2, "", "too short a length", "4")
        .stream(3, "", "too long a length", "999999")
        .stream(4, "", "indirect", "5 0 R")
        .object(5, "8")
        .stream(6, "", "a lying indirect length", "5 0 R")
        .stream(7, "", "no length at all", "/Foo");
    for (const std::string& text : {b.with_xref(), b.without_xref()}) {
        const Read r(text);
        EXPECT_EQ(r.body(1), "exact");
        EXPECT_FALSE(r.doc.find(1)->length_lied);
        EXPECT_EQ(r.body(2), "too short a length");
        EXPECT_TRUE(r.doc.find(2)->length_lied);
        EXPECT_EQ(r.body(3), "too long a length");
        EXPECT_EQ(r.body(6), "a lying indirect length");
        EXPECT_EQ(r.body(7), "no length at all");
    }
    // Read through the table the indirect length is known before object 5 is reached.
    EXPECT_FALSE(Read(b.with_xref()).doc.find(4)->length_lied);
    EXPECT_EQ(Read(b.with_xref()).body(4), "indirect");
    // A stream whose "endstream" never comes runs to the end of the file.
    EXPECT_EQ(Read("%PDF-1.4\n1 0 obj << /Length 100 >> stream\nto the end").body(1), "to the end");
}

// A stream body never swallows the object after it: neither a missing "endstream" nor a
// /Length that runs on to a later stream's "endstream" may hide an object the table places
// there, or the "endobj" that ends the stream's own object.
TEST(PdfObjects, AStreamBodyEndsBeforeTheNextObject) {
    const std::string packed = deflate_bytes("BT ET");
    const std::string script = "<< /S /JavaScript /JS (app.alert\\(4\\)) >>";
    const std::string head = "3 0 obj\n<< /Filter /FlateDecode";
    struct Case {
        const char* what;
        std::string text;
    };
    std::vector<Case> cases;
    {
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog /OpenAction 4 0 R >>")
            .placed(3, head + " >>\nstream\n" + packed + "\nendobj\n")
            .object(4, script);
        cases.push_back({"no endstream, read by the table", b.with_xref()});
        cases.push_back({"no endstream, no table", b.without_xref()});
    }
    {
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog /OpenAction 4 0 R >>")
            .placed(3, head + " >>\nstream\n" + packed + "\nendobj\n")
            .object(4, script)
            .stream(5, "", "a later stream");
        cases.push_back({"no endstream, a later stream's endstream", b.with_xref()});
    }
    {
        // /Length reaches exactly the end of object 5's body, where "endstream" follows.
        const std::string after = "\nendobj\n4 0 obj\n" + script +
                                  "\nendobj\n5 0 obj\n<<  /Length 14 >>\nstream\na later stream";
        PdfBuilder b;
        b.object(1, "<< /Type /Catalog /OpenAction 4 0 R >>")
            .placed(3, head + " /Length " + std::to_string(packed.size() + after.size()) +
                           " >>\nstream\n" + packed + "\nendobj\n")
            .placed(4, "4 0 obj\n" + script + "\nendobj\n")
            .stream(5, "", "a later stream");
        cases.push_back({"a /Length that runs on to a later endstream", b.with_xref()});
    }
    for (const Case& c : cases) {
        const Read r(c.text);
        EXPECT_EQ(r.body(3), "BT ET") << c.what;
        ASSERT_NE(r.doc.find(4), nullptr) << c.what;
        EXPECT_EQ(r.doc.find(4)->value.get("JS")->text, "app.alert(4)") << c.what;
        const std::vector<PdfScript> scripts = find_pdf_scripts(r.doc);
        ASSERT_EQ(scripts.size(), 1u) << c.what;
        ASSERT_EQ(scripts[0].referenced_by.size(), 1u) << c.what;
        EXPECT_EQ(scripts[0].referenced_by[0].kind, "OpenAction") << c.what;
        const PdfDecodedKeywords d = decoded_of(c.text);
        EXPECT_EQ(count_of(d.counts, "/JS"), 1u) << c.what;
        EXPECT_EQ(count_of(d.counts, "endobj"), 3u + (c.text.find("5 0 obj") != std::string::npos))
            << c.what;
        EXPECT_EQ(d.streams_failed, 0u) << c.what;
    }
}

// Each object of an object stream is read within its own bytes, and heads that name one
// offset again add nothing: a few heads can no longer parse one large object many times over.
TEST(PdfObjects, ObjectStreamHeadsReadEachObjectOnce) {
    std::string array = "[";
    for (int k = 0; k < 1000; ++k) array += "7 ";
    array += "]";
    struct Case {
        const char* what;
        std::string header;
        std::string content;
        std::vector<std::pair<std::uint32_t, std::size_t>> items;  // object, array size
    };
    std::string many_heads;
    for (int k = 0; k < 500; ++k) many_heads += std::to_string(20 + k) + " 0 ";
    const std::vector<Case> cases = {
        {"in order", "20 0 21 8 ", "[1 2 3] [4]", {{20, 3}, {21, 1}}},
        {"out of order", "21 8 20 0 ", "[1 2 3] [4]", {{20, 3}, {21, 1}}},
        {"the first head ends where the second begins", "20 0 21 3 ", "[1 2 3]", {{20, 1}}},
        {"five hundred heads on one array", many_heads, array, {{20, 1000}}},
    };
    for (const Case& c : cases) {
        const std::string body = c.header + c.content;
        PdfBuilder b;
        b.stream(1,
                 "/Type /ObjStm /N 500 /First " + std::to_string(c.header.size()) +
                     " /Filter /FlateDecode",
                 deflate_bytes(body));
        const Read r(b.with_xref());
        std::size_t held = 0;
        for (const PdfIndirectObject& o : r.doc.objects) held += o.value.items.size();
        std::size_t want = 0;
        for (const auto& [number, size] : c.items) {
            ASSERT_NE(r.doc.find(number), nullptr) << c.what << number;
            EXPECT_EQ(r.doc.find(number)->value.items.size(), size) << c.what << number;
            want += size;
        }
        // The object stream's own dictionary holds five entries.
        EXPECT_EQ(held, want + 5u) << c.what;
    }
}

// An update of a hybrid file: object 7, first a plain object, is redefined in object stream 8,
// which only the update's cross-reference stream (/XRefStm) names; its entries come before
// those of the older table behind /Prev.
TEST(PdfObjects, AHybridUpdateReadsItsXrefStreamBeforeTheOlderTable) {
    char line[64];
    std::string file = "%PDF-1.5\n";
    std::vector<std::size_t> at(10, 0);
    const auto object = [&](int n, const std::string& text) {
        at[static_cast<std::size_t>(n)] = file.size();
        file += std::to_string(n) + " 0 obj\n" + text + "\nendobj\n";
    };
    const auto entry = [&](std::size_t offset) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        return std::string(line);
    };
    object(1, "<< /Type /Catalog /OpenAction 4 0 R >>");
    object(4, "<< /S /JavaScript /JS 7 0 R >>");
    object(7, "(old script)");
    const std::size_t first_table = file.size();
    file += "xref\n0 1\n0000000000 65535 f \n1 1\n" + entry(at[1]) + "4 1\n" + entry(at[4]) +
            "7 1\n" + entry(at[7]) + "trailer\n<< /Size 8 /Root 1 0 R >>\nstartxref\n" +
            std::to_string(first_table) + "\n%%EOF\n";
    const std::string packed = deflate_bytes("7 0 (new script)");
    object(8, "<< /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode /Length " +
                  std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream");
    // One row of widths 1 4 2: object 7 is entry 0 of object stream 8.
    const std::string row("\x02\x00\x00\x00\x08\x00\x00", 7);
    object(9, "<< /Type /XRef /Size 10 /W [1 4 2] /Index [7 1] /Length 7 >>\nstream\n" + row +
                  "\nendstream");
    const std::size_t update = file.size();
    file += "xref\n0 1\n0000000000 65535 f \n8 2\n" + entry(at[8]) + entry(at[9]);
    for (const auto& [trailer, script] : std::vector<std::pair<std::string, std::string>>{
             {"/Prev " + std::to_string(first_table) + " /XRefStm " + std::to_string(at[9]),
              "new script"},
             {"/Prev " + std::to_string(first_table), "old script"}}) {
        const Read r(file + "trailer\n<< /Size 10 /Root 1 0 R " + trailer + " >>\nstartxref\n" +
                     std::to_string(update) + "\n%%EOF\n");
        ASSERT_NE(r.doc.find(7), nullptr) << trailer;
        EXPECT_EQ(r.doc.find(7)->value.text, script) << trailer;
        const std::vector<PdfScript> scripts = find_pdf_scripts(r.doc);
        ASSERT_EQ(scripts.size(), 1u) << trailer;
        EXPECT_EQ(scripts[0].text, script) << trailer;
    }
}

TEST(PdfObjects, ExpandsObjectStreamsNestedAndViaXrefStreams) {
    std::string inner_body, outer_body;
    const std::string inner_dict = testing::object_stream_dict_and_body(
        {{10, "<< /S /JavaScript /JS (inner) >>"}, {11, "(eleven)"}}, inner_body);
    const std::string packed_inner = deflate_bytes(inner_body);
    // The outer object stream holds object 12 and, hidden behind it, a whole stream object
    // that is itself an object stream.
    const std::string outer_dict = testing::object_stream_dict_and_body(
        {{12, "<< /Type /Catalog /OpenAction 10 0 R >>"},
         {13, "<< " + inner_dict + " /Filter /FlateDecode /Length " +
                  std::to_string(packed_inner.size()) + " >>\nstream\n" + packed_inner +
                  "\nendstream"}},
        outer_body);
    PdfBuilder b;
    b.stream(1, outer_dict + " /Filter [/ASCIIHexDecode /FlateDecode]",
             testing::hex_bytes(deflate_bytes(outer_body)));
    const Read r(b.with_xref());
    ASSERT_NE(r.doc.find(10), nullptr);
    EXPECT_EQ(r.doc.find(10)->container, 13u);
    EXPECT_EQ(r.doc.find(11)->value.text, "eleven");
    EXPECT_EQ(r.doc.find(12)->container, 1u);

    const PdfDecodedKeywords d = decoded_of(b.with_xref());
    EXPECT_EQ(count_of(d.counts, "/JS"), 1u);
    EXPECT_EQ(count_of(d.counts, "/OpenAction"), 1u);
    EXPECT_EQ(count_of(d.counts, "/ObjStm"), 2u);
    EXPECT_EQ(d.streams_decoded, 2u);
    EXPECT_EQ(d.streams_failed, 0u);
    const std::string file = b.with_xref();
    const std::vector<unsigned char> bytes(file.begin(), file.end());
    EXPECT_EQ(count_of(count_pdf_keywords(bytes.data(), bytes.size()), "/JS"), 0u);

    // A cross-reference stream that places object 12 in object stream 1.
    std::string xref_rows;
    const auto row = [](int type, int f2, int f3) {
        return std::string{static_cast<char>(type), static_cast<char>(f2 >> 8),
                           static_cast<char>(f2 & 0xFF), static_cast<char>(f3)};
    };
    PdfBuilder c;
    c.stream(1, outer_dict + " /Filter /FlateDecode", deflate_bytes(outer_body));
    const std::size_t xref_at = c.size();
    xref_rows = row(0, 0, 0) + row(1, 17, 0) + row(2, 1, 0);
    c.stream(2, "/Type /XRef /W [1 2 1] /Index [0 2 12 1] /Size 13 /Filter /FlateDecode",
             deflate_bytes(xref_rows));
    const Read x(c.without_xref() + "startxref\n" + std::to_string(xref_at) + "\n%%EOF\n");
    EXPECT_TRUE(x.doc.has_xref);
    EXPECT_EQ(x.doc.find(12)->container, 1u);

    // /Index and /Size beyond any integer type (a 400-digit number reads as infinity) are
    // counts like any other, not undefined conversions (the sanitizer tree stops on those).
    const std::string huge(400, '9');
    for (const std::string& ranges :
         {"/Index [0 " + huge + " " + huge + " 2]", "/Size " + huge, "/Index [-" + huge + " 3]"}) {
        PdfBuilder h;
        h.stream(1, outer_dict + " /Filter /FlateDecode", deflate_bytes(outer_body));
        const std::size_t at = h.size();
        h.stream(2, "/Type /XRef /W [1 2 1] " + ranges + " /Filter /FlateDecode",
                 deflate_bytes(row(0, 0, 0) + row(1, 17, 0) + row(2, 1, 0)));
        const Read y(h.without_xref() + "startxref\n" + std::to_string(at) + "\n%%EOF\n");
        EXPECT_TRUE(y.doc.has_xref) << ranges;
        ASSERT_NE(y.doc.find(12), nullptr) << ranges;
    }
}

TEST(PdfDecodedKeywords, CountsHiddenKeywordsAndTellsFailuresAndBombs) {
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .stream(3, "/Filter /FlateDecode", deflate_bytes("/J#61vaScript /JS (1) /AA"))
        .stream(4, "/Filter /ASCII85Decode", "9jqo^F*2M7/c~>")
        .stream(5, "/Filter /FlateDecode", "/Launch: this is no zlib data")
        .stream(6, "/Filter /FlateDecode", deflate_bytes(std::string(4u << 20, ' ') + "/XFA"));
    PdfReadLimits limits;
    limits.max_stream_output = 1u << 20;
    const PdfDecodedKeywords d = decoded_of(b.with_xref(), limits);
    ASSERT_TRUE(d.counts.counted);
    EXPECT_EQ(count_of(d.counts, "/JavaScript"), 1u);
    EXPECT_EQ(d.counts.hexcode[11], 1u);  // "/J#61vaScript" resolved, and marked as escaped
    EXPECT_EQ(count_of(d.counts, "/JS"), 1u);
    EXPECT_EQ(count_of(d.counts, "/AA"), 1u);
    // The stream that is no zlib data is counted raw; the bomb up to the bound, where /XFA
    // lies beyond.
    EXPECT_EQ(count_of(d.counts, "/Launch"), 1u);
    EXPECT_EQ(count_of(d.counts, "/XFA"), 0u);
    EXPECT_EQ(d.streams, 4u);
    EXPECT_EQ(d.streams_failed, 1u);
    EXPECT_EQ(d.streams_bombed, 1u);
    // Everything outside the streams counts as in the raw table.
    EXPECT_EQ(count_of(d.counts, "obj"), 5u);
    EXPECT_EQ(count_of(d.counts, "stream"), 4u);
    EXPECT_EQ(count_of(d.counts, "xref"), 1u);

    // A file the raw table does not count is not counted decoded either.
    EXPECT_FALSE(decoded_of("no signature 1 0 obj << >> endobj").counts.counted);
}

TEST(PdfDecodedKeywords, TheTotalBoundAndTheClockHoldOverManyStreams) {
    PdfBuilder b;
    for (int n = 1; n <= 20; ++n) {
        b.stream(n, "/Filter /FlateDecode", deflate_bytes(std::string(1u << 20, 'a')));
    }
    PdfReadLimits limits;
    limits.max_total_output = 5u << 20;
    const Read r(b.with_xref(), limits);
    std::size_t total = 0;
    for (const auto& buffer : r.doc.buffers) total += buffer->size();
    EXPECT_LE(total, limits.max_total_output);
    EXPECT_GT(r.doc.streams_bombed + r.doc.streams_failed, 0u);
    // Once the file's decoded bytes are used up, a later stream counts as it stands (here a
    // run-length body whose literal run shows "/JS"), not as the nothing a decoder bounded at
    // zero bytes gives.
    b.stream(21, "/Filter /RunLengthDecode", std::string("\x02/JS\x80", 5));
    const PdfDecodedKeywords full = decoded_of(b.with_xref(), limits);
    EXPECT_EQ(count_of(full.counts, "/JS"), 1u);
    EXPECT_GT(full.streams_failed, 0u);

    limits = PdfReadLimits{};
    limits.max_time = std::chrono::seconds(-1);
    const PdfDecodedKeywords late = decoded_of(b.with_xref(), limits);
    EXPECT_TRUE(late.timed_out);
}

// Hostile files whose parsed values would take many times their size: with a small budget
// each is read up to where the budget runs out and no further, the objects before stay, and
// the unread streams (one hides /JS in FlateDecode data here) count raw, as failed ones.
TEST(PdfObjects, TheValuesBudgetStopsHugeObjectsAndCountsTheRestRaw) {
    const std::string js_stream = deflate_bytes("/JS (app.alert(1))");
    std::string zeros, pairs, many_small;
    for (int k = 0; k < 50000; ++k) zeros += "0 ";
    for (int k = 0; k < 30000; ++k) pairs += "/a 1";
    for (int n = 10; n < 5010; ++n)
        many_small += std::to_string(n) + " 0 obj\n[1 2 3 4 5 6 7 8]\nendobj\n";
    std::string objstm_body;
    const std::string objstm_dict = testing::object_stream_dict_and_body(
        {{20, "[" + zeros + "]"}, {21, "<< /S /JavaScript /JS 5 0 R >>"}}, objstm_body);
    const std::string packed = deflate_bytes(objstm_body);
    struct Case {
        const char* name;
        std::string objects;     // between object 1 and the /JS stream (object 5)
        std::uint64_t cut_js;    // decoded /JS when cut: 0 where the /JS stream lies beyond
        std::uint64_t whole_js;  // decoded /JS when read whole
    };
    const std::vector<Case> cases = {
        {"a huge array of numbers", "2 0 obj\n[" + zeros + "]\nendobj\n", 0, 1},
        {"a huge dictionary", "2 0 obj\n<<" + pairs + ">>\nendobj\n", 0, 1},
        {"many small objects", many_small, 0, 1},
        // The object stream is cut (object 21's "/JS 5 0 R" stays unread in it, counted as
        // its decoded bytes show it); the file's own /JS stream was found before.
        {"a huge array in an object stream",
         "3 0 obj\n<< " + objstm_dict + " /Filter /FlateDecode /Length " +
             std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream\nendobj\n",
         2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n" + c.objects +
                                 "5 0 obj\n<< /Filter /FlateDecode /Length " +
                                 std::to_string(js_stream.size()) + " >>\nstream\n" + js_stream +
                                 "\nendstream\nendobj\n%%EOF\n";
        PdfReadLimits limits;
        limits.max_value_bytes = 64u << 10;
        const Read r(file, limits);
        EXPECT_TRUE(r.doc.objects_cut);
        EXPECT_LE(r.doc.value_bytes, limits.max_value_bytes);
        ASSERT_NE(r.doc.find(1), nullptr);
        EXPECT_TRUE(r.doc.find(1)->value.get("Type"));
        EXPECT_EQ(r.doc.streams_failed, 1u);
        // What lies beyond the cut is counted raw: every raw count stays, and the row says a
        // stream failed.
        const PdfDecodedKeywords d = decoded_of(file, limits);
        const std::vector<unsigned char> bytes(file.begin(), file.end());
        const PdfKeywordCounts raw = count_pdf_keywords(bytes.data(), bytes.size());
        EXPECT_EQ(d.streams_failed, 1u);
        EXPECT_EQ(count_of(d.counts, "/JS"), c.cut_js);
        if (c.cut_js == 0) {
            for (std::size_t k = 0; k < kPdfKeywordCount; ++k)
                EXPECT_EQ(d.counts.count[k], raw.count[k]) << kPdfKeywords[k];
        }

        // With the default budget each is read whole and the /JS stream decoded.
        const Read whole(file);
        EXPECT_FALSE(whole.doc.objects_cut);
        EXPECT_EQ(whole.doc.streams_failed, 0u);
        EXPECT_EQ(count_of(decoded_of(file).counts, "/JS"), c.whole_js);
    }
}

// The check reads a file in windows; the decoded table gathers them into the whole file, so a
// stream across the windows' borders decodes as it does in memory.
TEST(PdfDecodedKeywords, TheCheckGathersItsWindowsForTheDecodedTable) {
    std::string noise;
    for (unsigned k = 0; noise.size() < (700u << 10); ++k) noise += std::to_string(k * 2654435761u);
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog >>")
        .stream(2, "", noise)  // raw bytes up to past the second window's border
        .stream(3, "/Filter /FlateDecode", deflate_bytes(noise + "/OpenAction /JS (x)"));
    const std::string file = b.with_xref();
    testing::TempTree tree;
    PdfScanResult record(tree.write("w.pdf", file));
    record.count_keywords = true;
    record.count_decoded = true;
    ASSERT_TRUE(record.Check());
    EXPECT_EQ(record.decoded, decoded_of(file));
    EXPECT_EQ(count_of(record.decoded.counts, "/JS"), 1u);
    EXPECT_EQ(count_of(record.keywords, "/JS"), 0u);
}

// A plain document of some MiB is counted on a thread of its own while the streams are
// decoded into a ring of blocks: keywords that lie across the blocks' borders, decoded bodies
// and the file's bytes between them give the counts of the plain twin counted in one pass.
TEST(PdfDecodedKeywords, ALargePlainDocumentCountedOnItsOwnThreadCountsTheSame) {
    // Words close together, so that every border of a block falls into one.
    std::string text;
    const char* const words[] = {"/JavaScript", "/J#53", "/OpenAction", "endobj", "/Pa#67e"};
    for (std::size_t k = 0; text.size() < (3u << 20); ++k) {
        text.append(k % 4, k % 3 ? ' ' : 'x');
        text += words[k % 5];
    }
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog >>")
        .stream(2, "/Filter /FlateDecode", deflate_bytes(text))
        .stream(3, "", text.substr(0, 1u << 20) + " /AA ")
        .stream(4, "/Filter /FlateDecode", deflate_bytes("/Launch" + text + "/XFA"));
    const std::string file = b.with_xref();
    const Read read(file);
    const PdfBytes twin = pdf_plain_twin(read.doc);
    const PdfKeywordCounts expected = count_pdf_keywords(twin.data(), twin.size());
    const PdfDecodedKeywords d = decoded_of(file);
    EXPECT_EQ(d.counts, expected);
    EXPECT_EQ(d.streams_decoded, 2u);
    EXPECT_GT(count_of(d.counts, "/JavaScript"), 100000u);
    EXPECT_EQ(count_of(d.counts, "/XFA"), 1u);
}

// The plain document from the counting thread's start on fills its ring's blocks exactly (a
// file's bytes of 3 MiB start it, then a body and the file's tail of 16 MiB): the stream ends
// with the ring's last block handed over whole, which the thread may still be counting and
// emptying when the decoding ends. The counts are the plain twin's.
TEST(PdfDecodedKeywords, APlainDocumentThatEndsOnTheRingsBlockBorderCountsTheSame) {
    const auto repeated = [](std::size_t size) {
        const std::string words = "/JS obj stream /JavaScript ";
        std::string text;
        while (text.size() < size) text += words;
        text.resize(size);
        return text;
    };
    const std::string tiny = deflate_bytes("A");
    std::string file = "%PDF-1.4\n1 0 obj\n<< /Filter /FlateDecode /Length " +
                       std::to_string(tiny.size()) + " >>\nstream\n" + tiny +
                       "\nendstream\nendobj\n2 0 obj\n<< /Length 3145728 >>\nstream\n" +
                       repeated(3u << 20) + "\nendstream\nendobj\n";
    const std::string tail = "\nendstream\nendobj\ntrailer << /Size 4 >>\n%%EOF\n";
    const std::string packed = deflate_bytes(repeated((16u << 20) - tail.size()));
    file += "3 0 obj\n<< /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
            " >>\nstream\n" + packed + tail;
    const Read read(file);
    const PdfBytes twin = pdf_plain_twin(read.doc);
    // In the twin the first body is its one decoded byte.
    const std::size_t third_body =
        static_cast<std::size_t>(read.doc.find(3)->body - read.bytes.data()) - (tiny.size() - 1);
    ASSERT_EQ(twin.size() - third_body, std::size_t{16} << 20);
    const PdfDecodedKeywords d = decoded_of(file);
    EXPECT_EQ(d.counts, count_pdf_keywords(twin.data(), twin.size()));
    EXPECT_EQ(d.streams_decoded, 2u);
}

// A file from kPdfFollowedReadFrom on is read on one thread while a second one has its pages
// mapped in and runs the raw passes behind the read: every table and text is what the passes
// over the same bytes in memory give, with and without the raw keyword table asked for (the
// decoded table takes it from the second thread, or counts its own). The file is sparse: its
// middle is a hole that reads as zeros.
TEST(PdfDecodedKeywords, ALargeFileReadOnTwoThreadsGivesTheSameTables) {
    const std::string head = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /OpenAction 2 0 R >>\nendobj\n";
    const std::string packed = deflate_bytes("<< /S /JavaScript /JS (app.alert(1)) >>");
    const std::string tail = "\n2 0 obj\n<< /Filter /FlateDecode /Length " +
                             std::to_string(packed.size()) + " >>\nstream\n" + packed +
                             "\nendstream\nendobj\n3 0 obj\n<< /JavaScript (x) /Pa#67e 1 >>\n"
                             "endobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    testing::TempTree tree;
    const std::string path = tree.write("large.pdf", head);
    std::filesystem::resize_file(path, kPdfFollowedReadFrom + 4097);
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(tail.data(), std::streamsize(tail.size()));
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), kPdfFollowedReadFrom + 4097 + tail.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());

    PdfScanResult memory("large.pdf");
    memory.count_keywords = true;
    memory.count_decoded = true;
    ASSERT_TRUE(check_pdf_bytes(memory, bytes, file.size()));
    ASSERT_EQ(count_of(memory.decoded.counts, "/JS"), 1u);
    ASSERT_EQ(count_of(memory.keywords, "/JavaScript"), 1u);
    for (const bool keywords : {true, false}) {
        SCOPED_TRACE(keywords);
        PdfScanResult record(path);
        record.count_keywords = keywords;
        record.count_decoded = true;
        ASSERT_TRUE(record.Check());
        EXPECT_EQ(record.file_size, static_cast<std::int32_t>(file.size()));
        if (keywords) {
            EXPECT_EQ(record.keywords, memory.keywords);
        }
        EXPECT_EQ(record.decoded, memory.decoded);
        for (const auto field : {&PdfScanResult::version_text, &PdfScanResult::object_text,
                                 &PdfScanResult::xref_text, &PdfScanResult::javascript_text,
                                 &PdfScanResult::verdict_text, &PdfScanResult::stream_text}) {
            EXPECT_STREQ(record.*field, memory.*field);
        }
    }
}

TEST(PdfScripts, FindsEveryScriptWithWhatReferencesIt) {
    std::string objstm_body;
    const std::string objstm_dict = testing::object_stream_dict_and_body(
        {{20, "<< /S /JavaScript /JS (in an object stream) >>"}}, objstm_body);
    PdfBuilder b;
    b.object(1,
             "<< /Type /Catalog /OpenAction 5 0 R /Names << /JavaScript 7 0 R >> "
             "/AA << /WC << /S /JavaScript /JS (inline) >> >> >>")
        .object(5, "<< /S /JavaScript /JS 6 0 R /Next 20 0 R >>")
        .stream(6, "/Filter /FlateDecode", deflate_bytes("app.alert('stream');\n\x1b[2J"))
        .object(7, "<< /Kids [8 0 R] >>")
        .object(8, "<< /Names [(doc) 9 0 R] >>")
        .object(9, "<< /S /JavaScript /JS <FEFF00680069> >>")
        .object(10, "<< /S /JavaScript /JS (nobody calls me) >>")
        .stream(11, objstm_dict + " /Filter /FlateDecode", deflate_bytes(objstm_body));
    const Read r(b.with_xref());
    const std::vector<PdfScript> scripts = find_pdf_scripts(r.doc);
    auto by_text = [&](const std::string& text) -> const PdfScript* {
        for (const PdfScript& s : scripts) {
            if (s.text.find(text) != std::string::npos) return &s;
        }
        ADD_FAILURE() << "no script " << text;
        return nullptr;
    };
    ASSERT_EQ(scripts.size(), 5u);
    const PdfScript* stream = by_text("app.alert");
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->from_stream);
    EXPECT_EQ(stream->object, 5u);
    EXPECT_EQ(stream->stream_object, 6u);
    EXPECT_EQ(stream->referenced_by, (std::vector<PdfScriptReference>{{"OpenAction", 1, ""}}));
    const PdfScript* inline_script = by_text("inline");
    ASSERT_TRUE(inline_script);
    EXPECT_EQ(inline_script->referenced_by, (std::vector<PdfScriptReference>{{"AA", 1, "WC"}}));
    const PdfScript* named = by_text("hi");  // UTF-16BE turned into UTF-8
    ASSERT_TRUE(named);
    EXPECT_EQ(named->referenced_by, (std::vector<PdfScriptReference>{{"Names", 8, "doc"}}));
    const PdfScript* chained = by_text("in an object stream");
    ASSERT_TRUE(chained);
    EXPECT_EQ(chained->container, 11u);
    EXPECT_EQ(chained->referenced_by,
              (std::vector<PdfScriptReference>{{"OpenAction", 1, ""}}));  // through /Next
    const PdfScript* lone = by_text("nobody");
    ASSERT_TRUE(lone);
    EXPECT_TRUE(lone->referenced_by.empty());

    // The listing keeps scripts apart and the terminal safe.
    const std::string listing = format_pdf_scripts("x.pdf", scripts);
    EXPECT_NE(listing.find("=== x.pdf: 5 JavaScript\n"), std::string::npos);
    EXPECT_NE(listing.find("--- JavaScript 1 of 5: object 1, /JS string, referenced by: AA WC "
                           "(object 1)\ninline\n--- end of JavaScript 1\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("\\x1B[2J"), std::string::npos);
    EXPECT_EQ(listing.find('\x1b'), std::string::npos);
}

// A script that a hostile file references from thousands of places keeps the first 64 places
// and counts the others, so the listing stays short and fast and says what it left out.
TEST(PdfScripts, ManyReferencesAreCountedNotAllListed) {
    PdfBuilder b;
    b.object(1, "<< /S /JavaScript /JS (x) >>");
    for (int n = 2; n < 2 + 70; ++n) b.object(n, "<< /OpenAction 1 0 R >>");
    const Read r(b.with_xref());
    const std::vector<PdfScript> scripts = find_pdf_scripts(r.doc);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0].referenced_by.size(), 64u);
    EXPECT_EQ(scripts[0].references_left_out, 6u);
    EXPECT_NE(format_pdf_scripts("f", scripts).find("OpenAction (object 65); and 6 more\n"),
              std::string::npos);
}

// A file whose reading stops early (the values' budget, the object limit, the clock) lists the
// scripts read before the stop and says why it stopped, so a partial list never passes for a
// whole one; a file read whole says nothing.
TEST(PdfScripts, AListCutShortSaysWhy) {
    std::string zeros;
    for (int k = 0; k < 50000; ++k) zeros += "0 ";
    PdfBuilder b;
    b.object(1, "<< /Type /Catalog /OpenAction 2 0 R >>");
    b.object(2, "<< /S /JavaScript /JS (first) >>");
    for (int n = 3; n < 40; ++n) b.object(n, "[1 2 3]");
    b.object(40, "[" + zeros + "]");
    b.object(41, "<< /S /JavaScript /JS (beyond) >>");
    const std::string file = b.with_xref();
    const auto* data = reinterpret_cast<const unsigned char*>(file.data());
    struct Case {
        const char* name;
        void (*limit)(PdfReadLimits&);
        PdfReadCut cut;
        std::size_t scripts;
        const char* key;
    };
    const std::vector<Case> cases = {
        {"read whole", [](PdfReadLimits&) {}, PdfReadCut::none, 2, nullptr},
        {"values' budget", [](PdfReadLimits& l) { l.max_value_bytes = 64u << 10; },
         PdfReadCut::values_budget, 1, "values_budget"},
        {"object limit", [](PdfReadLimits& l) { l.max_objects = 10; }, PdfReadCut::object_limit, 1,
         "object_limit"},
        {"clock", [](PdfReadLimits& l) { l.max_time = std::chrono::seconds(-1); },
         PdfReadCut::time_limit, 0, "time_limit"},
    };
    const auto as_is = [](const char* text) { return std::string(text); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfReadLimits limits;
        c.limit(limits);
        const PdfScriptsRead read = pdf_scripts_of(data, file.size(), limits);
        EXPECT_EQ(read.cut, c.cut);
        EXPECT_EQ(read.scripts.size(), c.scripts);
        const char* key = pdf_read_cut_key(read.cut);
        EXPECT_EQ(key ? std::string(key) : "", c.key ? std::string(c.key) : "");
        const std::string line = format_pdf_read_cut(read.cut, as_is);
        if (c.cut == PdfReadCut::none) {
            EXPECT_EQ(line, "");
        } else {
            EXPECT_EQ(line.rfind("=== 读取提前停止 (", 0), 0u) << line;
            EXPECT_EQ(line.back(), '\n');
        }
    }
    EXPECT_EQ(format_pdf_read_cut(PdfReadCut::values_budget, as_is),
              "=== 读取提前停止 (解析值的预算已用完): 此后的JavaScript没有列出\n");
}

}  // namespace
}  // namespace korvane
