// korvane-cli pe on images the tests build: the default item listing, --view, --tree, --entry,
// --listing, JSON with the same content, escaping of texts from the file, and the messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "disasm/listing.h"
#include "pe/pe_image.h"
#include "pe/pe_load.h"
#include "tests/cli/run_command.h"
#include "tests/pe/pe_builder.h"
#include "tests/platform/temp_folder.h"

namespace korvane {
namespace {

// The triage root and its items, after the inspector's own, as the listing and the tree show them.
const std::string kTriageItemsListed =
    "[Triage] [Hashes] [Overlay] [Rich Header] [Resources] [Version Info] [Manifest] [TLS] "
    "[Debug] [Delay Imports] [Bound Imports] [Relocations] [Load Config] [CLR] [Certificates] "
    "[Checksum] "
    "[Anomalies] ";
const std::string kTriageTree =
    "Triage\n  Hashes\n  Overlay\n  Rich Header\n  Resources\n  Version Info\n  Manifest\n"
    "  TLS\n  Debug\n  Delay Imports\n  Bound Imports\n  Relocations\n  Load Config\n  CLR\n  "
    "Certificates\n"
    "  Checksum\n  Anomalies\n";

struct CliRun {
    int exit_code = -1;
    std::string out, err;
};

// args goes into the command line as it stands, so callers quote paths and may add redirections.
// Each run overwrites stderr.txt, and its text is read back before returning. The folder's own
// path isn't quoted, so it must hold no spaces or shell characters.
CliRun RunCli(const std::string& args, const TempFolder& dir) {
    const std::string err_file = dir.file("stderr.txt");
    const std::string cmd = std::string(KORVANE_CLI_PATH) + " " + args + " 2>" + err_file;
    const testing::CommandRun run = testing::run_command(cmd);
    return {run.exit_code, run.out, TempFolder::read(err_file)};
}

// Inside single quotes the shell takes everything literally except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'. An empty string gives '', still one
// argument.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class CliPe : public ::testing::Test {
protected:
    void SetUp() override {
        test::PeBuilder pe = test::typical_exe();
        // The name holds a real tab and a real backslash followed by x41. The backslash must be
        // escaped as well, or the output couldn't tell that text from an escaped "A".
        pe.imports.push_back({"tab\there\\x41.dll", {{true, 0x10}}});
        ASSERT_TRUE(test::write_file(exe, pe.Build()));
    }
    CliRun Pe(const std::string& args) { return RunCli("pe " + Quote(exe) + " " + args, dir); }

    TempFolder dir;
    // Must stay below dir: members are initialized in order of declaration, and this one calls
    // dir.file.
    std::string exe = dir.file("sample.exe");
};

TEST_F(CliPe, EveryItemInTreeOrderWithItsRows) {
    const CliRun r = Pe("");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string items;
    for (std::size_t at = 0; (at = r.out.find('[', at)) != std::string::npos;
         at = r.out.find('\n', at)) {
        if (at > 0 && r.out[at - 1] != '\n') continue;  // only "[" at the start of a line
        items += r.out.substr(at, r.out.find('\n', at) - at) + " ";
    }
    EXPECT_EQ(items,
              "[PE Header] [DosHeader] [FileHeader] [OptionalHeader] [节查看器] [第0节] [第1节] "
              "[第2节] [导入表] "
              "[KERNEL32.dll] [tab\\x09here\\x5Cx41.dll] [USER32.dll] [导出表] " +
                  kTriageItemsListed);
    EXPECT_EQ(r.out.substr(0, r.out.find("[OptionalHeader]")),
              "[PE Header]\n"
              "[DosHeader]\n"
              "NTHeader偏移地址:\t0x80\n"
              "[FileHeader]\n"
              "CPU\tInter ix86\n"
              "文件节数:\t3\n"
              "Optional大小:\t224\n"
              "文件类型:\t不包含重定位信息 | 可执行文件(EXE) | LINE_NUMS_STRIPPED | "
              "LOCAL_SYMS_STRIPPED | 32BIT_MACHINE\n"
              "时间戳:\t2010-09-13 11:59:48 UTC (0x4c8e1234)\n");
    EXPECT_NE(r.out.find("[导入表]\n导入模块总数:3\t\nKERNEL32.dll\t\nUSER32."
                         "dll\t\ntab\\x09here\\x5Cx41.dll\t\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("[KERNEL32.dll]\n函数索引:291\tExitProcess\tIAT 0x305c\n"
                         "函数索引:512\tGetModuleHandleA\tIAT 0x3060\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("[导出表]\n没有导出表\t\n[Triage]\n[Hashes]\n"), std::string::npos);
    EXPECT_EQ(r.err, "");
}

TEST_F(CliPe, ViewOfOneItem) {
    struct Case {
        const char* item;
        const char* out;
    };
    const Case cases[] = {
        {"'PE Header'", "[PE Header]\n"},  // selects no view
        {"节查看器", "[节查看器]\n"},
        {"USER32.dll", "[USER32.dll]\n函数索引:445\tMessageBoxA\tIAT 0x3070\n"},
        {"名字导出", "[名字导出]\n没有导出表\t\n"},
        {"第1节",
         "[第1节]\n节名\t.data\n节属性:\t0xc0000040\n虚拟偏移地址:\t0x2000\n节的文件偏移:\t0x400\n"
         "重定位信息数量:\t0\n节中实际数据大小:\t0x30\n文件中节对齐后的大小:\t0x200\n"
         "重定位表文件偏移:\t0x0\n行号表文件偏移:\t0x0\n行号数量:\t0\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = Pe(std::string("--view ") + c.item);
        EXPECT_EQ(r.exit_code, 0) << c.item;
        EXPECT_EQ(r.out, c.out) << c.item;
    }
    // A name with escaped bytes: given as it stands or as --tree prints it, the same item.
    const CliRun raw = Pe("--view " + Quote("tab\there\\x41.dll"));
    ASSERT_EQ(raw.exit_code, 0) << raw.err;
    EXPECT_TRUE(raw.out.starts_with("[tab\\x09here\\x5Cx41.dll]\n序号导出函数:\t16\t")) << raw.out;
    const CliRun printed = Pe("--view " + Quote("tab\\x09here\\x5Cx41.dll"));
    EXPECT_EQ(printed.exit_code, 0) << printed.err;
    EXPECT_EQ(printed.out, raw.out);
}

TEST_F(CliPe, TreeEntryAndListing) {
    EXPECT_EQ(Pe("--tree").out,
              "PE Header\n  DosHeader\n  FileHeader\n  OptionalHeader\n节查看器\n  第0节\n  "
              "第1节\n  第2节\n导入表\n"
              "  KERNEL32.dll\n  tab\\x09here\\x5Cx41.dll\n  USER32.dll\n导出表\n" +
                  kTriageTree);
    // The entry point 0x1000 goes through the section table: .text at file position 0x200.
    EXPECT_EQ(Pe("--entry").out, "入口点\t0x1000\n代码段长度\t0x200\n首字节\t55 8B EC 6A \n");
    EXPECT_TRUE(Pe("--listing").out.starts_with("00401000:                55   \tPUSH EBP\n"));

    test::PeBuilder pe;
    pe.sections.push_back({".text", test::Bytes{0x55, 0x8B, 0xEC, 0xC3}});
    pe.image_base = 0x10000000;
    pe.size_of_code = 4;
    ASSERT_TRUE(test::write_file(exe, pe.Build()));
    EXPECT_EQ(Pe("--entry").out, "入口点\t0x1000\n代码段长度\t0x4\n首字节\t55 8B EC C3 \n");
    // Numbered from ImageBase + the entry's RVA; LF like every other listing command, the
    // window's CR LF on request.
    EXPECT_EQ(Pe("--listing").out,
              "10001000:                55   \tPUSH EBP\n"
              "10001001:              8BEC   \tMOV EBP, ESP\n"
              "10001003:                C3   \tRETPop IP\n");
    EXPECT_EQ(Pe("--listing --crlf").out,
              "10001000:                55   \tPUSH EBP\r\n"
              "10001001:              8BEC   \tMOV EBP, ESP\r\n"
              "10001003:                C3   \tRETPop IP\r\n");
    // Standard input gives what the file gives.
    EXPECT_EQ(RunCli("pe - --listing < " + Quote(exe), dir).out, Pe("--listing").out);
    EXPECT_EQ(RunCli("pe - --tree < " + Quote(exe), dir).out, Pe("--tree").out);
}

// A listing larger than the pieces it is written in: the lines are those of the window's text,
// and the JSON string holds them all.
TEST_F(CliPe, LongListingIsTheWindowsText) {
    test::PeBuilder pe;
    test::Bytes code(60000);
    std::uint32_t x = 7;
    for (auto& b : code) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    pe.sections.push_back({".text", code});
    pe.image_base = 0xFFFFF000;  // addresses past 4 GiB from the second page on
    pe.size_of_code = static_cast<std::uint32_t>(code.size());
    ASSERT_TRUE(test::write_file(exe, pe.Build()));
    PeImage image;
    ASSERT_TRUE(image.Open(exe));
    list_pe_code(image);
    const std::string window = get_listing_text();
    std::string lf = window;
    std::erase(lf, '\r');
    ASSERT_GT(lf.size(), std::size_t{1} << 17);
    EXPECT_EQ(Pe("--listing --crlf").out, window);
    EXPECT_EQ(Pe("--listing").out, lf);
    EXPECT_EQ(nlohmann::json::parse(Pe("--listing --format json").out)["listing"], lf);
    EXPECT_EQ(RunCli("pe - --listing < " + Quote(exe), dir).out, lf);
}

TEST_F(CliPe, JsonHoldsTheSameContent) {
    const nlohmann::json all = nlohmann::json::parse(Pe("--format json").out);
    ASSERT_TRUE(all["items"].is_array());
    ASSERT_EQ(all["items"].size(), 13u + 17u);  // and the triage root with its 16 items
    EXPECT_EQ(all["items"][0],
              (nlohmann::json{{"item", "PE Header"}, {"rows", nlohmann::json::array()}}));
    EXPECT_EQ(all["items"][1]["item"], "DosHeader");
    EXPECT_EQ(all["items"][1]["rows"], (nlohmann::json::array({{"NTHeader偏移地址:", "0x80"}})));
    EXPECT_EQ(all["items"][10]["item"], "tab\\x09here\\x5Cx41.dll");
    EXPECT_EQ(all["items"][10]["rows"],
              (nlohmann::json::array({{"序号导出函数:", "16", "IAT 0x3080"}})));

    const nlohmann::json view = nlohmann::json::parse(Pe("--view FileHeader --format json").out);
    EXPECT_EQ(view["items"].size(), 1u);
    EXPECT_EQ(view["items"][0]["rows"][0], (nlohmann::json::array({"CPU", "Inter ix86"})));

    const nlohmann::json tree = nlohmann::json::parse(Pe("--tree --format json").out);
    EXPECT_EQ(tree["tree"][1],
              (nlohmann::json{{"item", "节查看器"}, {"children", {"第0节", "第1节", "第2节"}}}));
    const nlohmann::json entry = nlohmann::json::parse(Pe("--entry --format json").out);
    EXPECT_EQ(entry["rows"][1], (nlohmann::json::array({"代码段长度", "0x200"})));
    EXPECT_TRUE(nlohmann::json::parse(Pe("--listing --format json").out)["listing"].is_string());
}

// Descriptors whose entry tables all start at the descriptor table itself: each of the 3,000
// modules would list the ~15,000 words from there to the end of the 64 KiB file.
TEST_F(CliPe, ManyModulesSharingOneLongTableAreListedUpToABound) {
    test::Bytes b(0x10000);
    test::put_text(b, 0, "MZ", false);
    test::put32(b, 0x3C, 0x80);
    test::put_text(b, 0x80, "PE", false);
    test::put16(b, 0x80 + 0x18, 0x10B);         // PE32
    test::put32(b, 0x80 + 0x18 + 56, 0x10000);  // SizeOfImage: the file, mapped flat
    test::put32(b, 0x80 + 0x18 + 92, 16);       // NumberOfRvaAndSizes
    test::put32(b, 0x80 + 0x80, 0x200);
    for (std::size_t at = 0x200; at < b.size(); at += 4) test::put32(b, at, 0x80000001);
    // OriginalFirstThunk and FirstThunk at the descriptor table, Name nowhere in the image.
    for (std::size_t d = 0x200; d + 20 <= b.size(); d += 20) {
        test::put32(b, d, 0x200);
        test::put32(b, d + 16, 0x200);
    }
    const std::string path = dir.file("shared.exe");
    ASSERT_TRUE(test::write_file(path, b));

    const CliRun text = RunCli("pe " + Quote(path), dir);
    ASSERT_EQ(text.exit_code, 0) << text.err;
    const auto lines = std::count(text.out.begin(), text.out.end(), '\n');
    EXPECT_GT(lines, 1 << 18);
    EXPECT_LT(lines, (1 << 18) + 20000);  // the bound, and the one view that crosses it
    EXPECT_TRUE(text.out.ends_with("\n[(其余从略)]\n")) << text.out.substr(text.out.size() - 200);

    const CliRun json = RunCli("pe " + Quote(path) + " --format json", dir);
    ASSERT_EQ(json.exit_code, 0) << json.err;
    const nlohmann::json items = nlohmann::json::parse(json.out)["items"];
    EXPECT_EQ(items.back(),
              (nlohmann::json{{"item", "(其余从略)"}, {"rows", nlohmann::json::array()}}));

    // One module's view is not cut.
    const CliRun view = RunCli("pe " + Quote(path) + " --view '(超出文件)'", dir);
    EXPECT_EQ(std::count(view.out.begin(), view.out.end(), '\n'), 1 + (0x10000 - 0x200) / 4);
}

// --dump: one JSON document with every key, the PE/COFF names, integers, escaped text.
TEST_F(CliPe, DumpHoldsEveryKey) {
    const CliRun r = Pe("--dump");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const nlohmann::json d = nlohmann::json::parse(r.out);
    EXPECT_EQ(d["format"], "PE32");
    EXPECT_EQ(d["dos_header"], (nlohmann::json{{"e_magic", 0x5A4D}, {"e_lfanew", 0x80}}));
    EXPECT_EQ(d["file_header"]["Machine"], 0x14C);
    EXPECT_EQ(d["file_header"]["TimeDateStamp"], 0x4C8E1234);
    EXPECT_EQ(d["file_header"].size(), 7u);
    const nlohmann::json& opt = d["optional_header"];
    EXPECT_EQ(opt.size(), 30u);  // Magic ... NumberOfRvaAndSizes, BaseOfData included
    // In the format's order.
    const auto ordered = nlohmann::ordered_json::parse(r.out)["optional_header"];
    EXPECT_EQ(ordered.begin().key(), "Magic");
    EXPECT_EQ((--ordered.end()).key(), "NumberOfRvaAndSizes");
    EXPECT_EQ(opt["BaseOfData"], 0x2000);
    EXPECT_EQ(opt["ImageBase"], 0x400000);
    EXPECT_EQ(opt["NumberOfRvaAndSizes"], 16);
    ASSERT_EQ(d["data_directories"].size(), 16u);
    EXPECT_EQ(d["data_directories"][1]["VirtualAddress"], 0x3000);
    ASSERT_EQ(d["sections"].size(), 3u);
    EXPECT_EQ(d["sections"][0]["Name"], ".text");
    EXPECT_EQ(d["sections"][0]["PointerToRawData"], 0x200);
    EXPECT_EQ(d["sections"][0].size(), 12u);  // and the triage's entropy and md5
    ASSERT_EQ(d["imports"].size(), 3u);
    EXPECT_EQ(d["imports"][0]["dll"], "KERNEL32.dll");
    EXPECT_EQ(d["imports"][0]["functions"][0],
              (nlohmann::json{{"name", "ExitProcess"}, {"ordinal", nullptr}, {"hint", 0x123}}));
    EXPECT_EQ(d["imports"][2]["dll"], "tab\\x09here\\x5Cx41.dll");
    EXPECT_EQ(d["imports"][2]["functions"][0],
              (nlohmann::json{{"name", nullptr}, {"ordinal", 0x10}, {"hint", nullptr}}));
    EXPECT_TRUE(d["exports"].is_null());
    EXPECT_EQ(d["entry"], (nlohmann::json{{"rva", 0x1000},
                                          {"file_offset", 0x200},
                                          {"bytes", "558bec6a00e800000000c30000000000"}}));

    // PE32+: no BaseOfData, a 64-bit ImageBase; exports with a forwarder and an unnamed one.
    test::PeBuilder pe;
    pe.pe32_plus = true;
    pe.machine = 0x8664;
    pe.image_base = 0x180000000ull;
    pe.sections.push_back({".text", test::Bytes{0xC3}});
    pe.imports.push_back({"KERNEL32.dll", {{true, 5}, {false, 2, "HeapFree"}}});
    pe.exports = test::TestExports{"x64.dll", 7, 2, {{"Named", 1}}};
    ASSERT_TRUE(test::write_file(exe, pe.Build()));
    const nlohmann::json p = nlohmann::json::parse(Pe("--dump").out);
    EXPECT_EQ(p["format"], "PE32+");
    EXPECT_FALSE(p["optional_header"].contains("BaseOfData"));
    EXPECT_EQ(p["optional_header"].size(), 29u);
    EXPECT_EQ(p["optional_header"]["ImageBase"], 0x180000000ull);
    EXPECT_EQ(p["imports"][0]["functions"][0]["ordinal"], 5);
    EXPECT_EQ(p["imports"][0]["functions"][1]["name"], "HeapFree");
    EXPECT_EQ(p["exports"]["name"], "x64.dll");
    EXPECT_EQ(p["exports"]["Base"], 7);
    EXPECT_EQ(p["exports"]["functions"],
              (nlohmann::json::array(
                  {{{"ordinal", 7}, {"rva", 0x1000}, {"name", nullptr}, {"forwarder", nullptr}},
                   {{"ordinal", 8}, {"rva", 0x1010}, {"name", "Named"}, {"forwarder", nullptr}}})));
    EXPECT_EQ(p["entry"]["file_offset"], 0x200);
    EXPECT_EQ(Pe("--dump --tree").exit_code, 2);
}

TEST_F(CliPe, MessagesAndUsage) {
    TempFolder::write(dir.file("text.txt"), "MZ but not a PE file");
    TempFolder::write(dir.file("empty.exe"), "");
    test::Bytes rom = test::typical_exe().Build();
    test::put16(rom, test::get32(rom, 0x3C) + 0x18, 0x107);  // a ROM image's magic
    ASSERT_TRUE(test::write_file(dir.file("rom.exe"), rom));
    struct Case {
        std::string args;
        int exit_code;
        std::string err;  // a part of stderr
    };
    // A failed open says why (the system's text, in the user's language), an empty or non-PE
    // file which of the two it is; an item the file has not is an error, not an empty view.
    const Case cases[] = {
        {"pe " + Quote(dir.file("missing.exe")), 1, "missing.exe: 打开文件出错!: "},
        {"pe " + Quote(dir.file("empty.exe")), 1, "empty.exe: 请选择PE文件!: the file is empty\n"},
        {"pe - < " + Quote(dir.file("empty.exe")), 1,
         "standard input: 请选择PE文件!: the input is empty\n"},
        {"pe " + Quote(dir.file("text.txt")), 1, "text.txt: 请选择PE文件!: no \"MZ\" header"},
        {"pe " + Quote(dir.path().string()), 1, ": 打开文件出错!: "},
        {"pe " + Quote(exe) + " --view NOSUCH", 1, "no tree item \"NOSUCH\""},
        {"pe " + Quote(exe) + " --crlf", 2, ""},
        {"pe " + Quote(dir.file("rom.exe")), 1,
         "rom.exe: 不支持的可选头格式 (Magic 0x0107): 只能读 PE32 (0x010b) 和 PE32+ (0x020b)\n"},
        {"pe ''", 1, "请选择文件!\n"},
        {"pe " + Quote(exe) + " --tree --entry", 2, ""},
        {"pe " + Quote(exe) + " --view DosHeader --listing", 2, ""},
        {"pe " + Quote(exe) + " --format xml", 2, ""},
        {"pe", 2, ""},
        {"pe " + Quote(exe) + " >/dev/full", 1,
         "writing the output failed: No space left on device\n"},
    };
    for (const Case& c : cases) {
        const CliRun r = RunCli(c.args, dir);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    }
}

}  // namespace
}  // namespace korvane
