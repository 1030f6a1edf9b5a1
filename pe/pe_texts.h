// Every text the PE inspector shows: view labels and value tables, tree items, the dialogs'
// captions, fields and messages. The views, the dialogs and `korvane-cli pe` all take them from
// here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::pe_texts {

// Shown in place of a value whose bytes lie (partly) outside the file: it is never read.
inline constexpr char kOutsideFile[] = "(超出文件)";

// The last item of a list cut short: a crafted file can claim far more items than any real
// image holds (see pe_tree.h and korvane-cli pe).
inline constexpr char kRestLeftOut[] = "(其余从略)";

// The list's two columns.
inline constexpr char kColumnLabel[] = "参数";
inline constexpr char kColumnValue[] = "信息";

// Tree items.
inline constexpr char kRootHeaders[] = "PE Header";
inline constexpr char kItemDosHeader[] = "DosHeader";
inline constexpr char kItemFileHeader[] = "FileHeader";
inline constexpr char kItemOptionalHeader[] = "OptionalHeader";
inline constexpr char kRootSections[] = "节查看器";
inline constexpr char kSectionItemPrefix[] = "第";  // "第%d节": the prefix, the number, the suffix
inline constexpr char kSectionItemSuffix[] = "节";
inline constexpr char kRootImports[] = "导入表";
inline constexpr char kRootExports[] = "导出表";
inline constexpr char kItemNameExports[] = "名字导出";

inline std::string section_item(int n) {
    return std::string(kSectionItemPrefix) + std::to_string(n) + kSectionItemSuffix;
}

// DOS header view.
inline constexpr char kNtHeaderOffset[] = "NTHeader偏移地址:";

// File header view.
inline constexpr char kCpu[] = "CPU";
inline constexpr char kSectionCount[] = "文件节数:";
inline constexpr char kOptionalSize[] = "Optional大小:";
inline constexpr char kFileType[] = "文件类型:";
inline constexpr char kTimeStamp[] = "时间戳:";  // "YYYY-MM-DD hh:mm:ss UTC (0x%x)"
inline constexpr char kUnknown[] = "未知";

struct CodeText {
    std::uint32_t code;
    const char* text;
};

// Machine, compared for equality (0x0183 is the Alpha; "Inter" as the tool spells it).
inline constexpr CodeText kMachines[] = {
    {0x014C, "Inter ix86"},
    {0x014D, "Inter i860"},
    {0x0162, "MIPS R3000"},
    {0x0166, "MIPS R4000"},
    {0x0183, "DEC Alpha AXP"},
    // After the tool's own five: the machines of today's images.
    {0x8664, "AMD64"},
    {0xAA64, "ARM64"},
    {0x01C4, "ARMNT"},
    {0x0200, "IA64"},
};
// Characteristics, decoded flag by flag: the tool's three texts for its three flags, the
// format's names for the others, joined by kFlagJoin; no flag at all is "未知".
inline constexpr CodeText kFileTypes[] = {
    {0x0001, "不包含重定位信息"},
    {0x0002, "可执行文件(EXE)"},
    {0x2000, "动态链接库(DLL)"},
    {0x0004, "LINE_NUMS_STRIPPED"},
    {0x0008, "LOCAL_SYMS_STRIPPED"},
    {0x0010, "AGGRESSIVE_WS_TRIM"},
    {0x0020, "LARGE_ADDRESS_AWARE"},
    {0x0080, "BYTES_REVERSED_LO"},
    {0x0100, "32BIT_MACHINE"},
    {0x0200, "DEBUG_STRIPPED"},
    {0x0400, "REMOVABLE_RUN_FROM_SWAP"},
    {0x0800, "NET_RUN_FROM_SWAP"},
    {0x1000, "SYSTEM"},
    {0x4000, "UP_SYSTEM_ONLY"},
    {0x8000, "BYTES_REVERSED_HI"},
};
// DllCharacteristics flags (NX_COMPAT is DEP, DYNAMIC_BASE is ASLR).
inline constexpr CodeText kDllFlags[] = {
    {0x0020, "HIGH_ENTROPY_VA"}, {0x0040, "DYNAMIC_BASE(ASLR)"},    {0x0080, "FORCE_INTEGRITY"},
    {0x0100, "NX_COMPAT(DEP)"},  {0x0200, "NO_ISOLATION"},          {0x0400, "NO_SEH"},
    {0x0800, "NO_BIND"},         {0x1000, "APPCONTAINER"},          {0x2000, "WDM_DRIVER"},
    {0x4000, "GUARD_CF"},        {0x8000, "TERMINAL_SERVER_AWARE"},
};
inline constexpr char kFlagJoin[] = " | ";
// Subsystem, compared for equality.
inline constexpr CodeText kSubsystems[] = {
    {1, "不需要子系统(驱动)"}, {2, "Windows GUI(图形界面)"}, {3, "Windows CUI(控制台)"},
    {5, "OS/2字符模式"},       {7, "Posix字符模式"},
};

// The names of the flags set in `value`, table order, then any bit the table lacks as 0x%x;
// `none` when no bit is set.
template <std::size_t N>
std::string flags_text(const CodeText (&table)[N], std::uint32_t value, const char* none) {
    std::string out;
    std::uint32_t left = value;
    for (const CodeText& entry : table)
        if (value & entry.code) {
            if (!out.empty()) out += kFlagJoin;
            out += entry.text;
            left &= ~entry.code;
        }
    for (std::uint32_t bit = 1; bit; bit <<= 1)
        if (left & bit) {
            static const char digits[] = "0123456789abcdef";
            std::string hex;
            for (std::uint32_t v = bit; v; v >>= 4) hex.insert(hex.begin(), digits[v & 0xF]);
            if (!out.empty()) out += kFlagJoin;
            out += "0x" + hex;
        }
    return out.empty() ? std::string(none) : out;
}

template <std::size_t N>
const char* text_for(const CodeText (&table)[N], std::uint32_t code) {
    for (const CodeText& entry : table)
        if (entry.code == code) return entry.text;
    return kUnknown;
}

// Optional header view, in row order.
inline constexpr char kLinkerVersion[] = "连接器版本号:";
inline constexpr char kCodeSize[] = "代码长度:";
inline constexpr char kInitializedDataSize[] = "初始化数据长度:";
inline constexpr char kUninitializedDataSize[] = "未初始化数据长度:";
inline constexpr char kEntryPoint[] = "第一条指令地址:";
inline constexpr char kBaseOfCode[] = "代码段基址:";
inline constexpr char kBaseOfData[] = "数据段基址:";
inline constexpr char kImageBase[] = "优先加载位置:";
inline constexpr char kSectionAlignment[] = "内存对齐粒度:";
inline constexpr char kFileAlignment[] = "文件对齐粒度:";
inline constexpr char kOsVersion[] = "OS最低版本:";
inline constexpr char kImageVersion[] = "自定位版本:";
inline constexpr char kSubsystemVersion[] = "最低子系统版本:";
inline constexpr char kImageSize[] = "内存映像大小:";
inline constexpr char kHeadersSize[] = "头和节表大小:";
inline constexpr char kCheckSum[] = "校验和:";
inline constexpr char kSubsystem[] = "用户界面子系统:";
inline constexpr char kDllMainWhen[] = "何时调用DllMain:";
inline constexpr char kDllMainFirstLoad[] = "第一次加载";
// Rows after the tool's own.
inline constexpr char kOptionalFormat[] = "可选头格式:";  // "PE32" / "PE32+" and the magic
inline constexpr char kWin32Version[] = "Win32VersionValue:";
inline constexpr char kStackReserve[] = "栈保留大小:";
inline constexpr char kStackCommit[] = "栈提交大小:";
inline constexpr char kHeapReserve[] = "堆保留大小:";
inline constexpr char kHeapCommit[] = "堆提交大小:";
inline constexpr char kLoaderFlags[] = "LoaderFlags:";
inline constexpr char kDllCharacteristics[] = "DllCharacteristics:";
inline constexpr char kNoFlags[] = "无";
inline constexpr char kDirectoryCount[] = "数据目录数:";
inline constexpr char kDirectoryPrefix[] = "数据目录";  // "数据目录%d " and the directory's name
inline constexpr char kDirectorySize[] = " 大小 ";      // "0x%x 大小 0x%x"
inline constexpr const char* kDirectoryNames[16] = {
    "导出表",   "导入表", "资源",     "异常",     "证书",       "重定位",   "调试",      "架构",
    "全局指针", "TLS",    "加载配置", "绑定导入", "导入地址表", "延迟导入", "CLR运行时", "保留"};
inline constexpr char kNotInLayout[] = "(PE32+无此字段)";
inline constexpr char kFormatPe32[] = "PE32";
inline constexpr char kFormatPe32Plus[] = "PE32+";

// Section view.
inline constexpr char kSectionName[] = "节名";
inline constexpr char kSectionCharacteristics[] = "节属性:";
inline constexpr char kSectionVirtualAddress[] = "虚拟偏移地址:";
inline constexpr char kSectionRawPointer[] = "节的文件偏移:";
inline constexpr char kSectionRelocations[] = "重定位信息数量:";
inline constexpr char kSectionVirtualSize[] = "节中实际数据大小:";
inline constexpr char kSectionRawSize[] = "文件中节对齐后的大小:";
inline constexpr char kSectionRelocationPointer[] = "重定位表文件偏移:";
inline constexpr char kSectionLinePointer[] = "行号表文件偏移:";
inline constexpr char kSectionLines[] = "行号数量:";

// Import views.
inline constexpr char kNoImports[] = "模块没有导入表";
inline constexpr char kImportModuleTotal[] = "导入模块总数:";  // followed by "%d"
inline constexpr char kByOrdinal[] = "序号导出函数:";
inline constexpr char kFunctionHint[] = "函数索引:";  // followed by "%d"
inline constexpr char kThunkRvaPrefix[] = "IAT ";     // a row's detail: "IAT 0x%x"
inline constexpr char kColumnDetail[] = "地址";

// Export views.
inline constexpr char kNoExports[] = "没有导出表";
inline constexpr char kExportName[] = "模块内部名称:";
inline constexpr char kExportBase[] = "基数:";
inline constexpr char kExportFunctionCount[] = "引出函数总数:";
inline constexpr char kExportNameCount[] = "名字引出:";
inline constexpr char kExportFunctionTable[] = "函数RVA首地址:";
inline constexpr char kExportNameTable[] = "函数名称RVA首地址:";
inline constexpr char kExportOrdinalTable[] = "函数索引RVA首地址:";
// "序号导出": every exported ordinal from Base on, named or not.
inline constexpr char kItemOrdinalExports[] = "序号导出";
inline constexpr char kForwarderArrow[] = "→ ";  // a forwarder: "→ KERNEL32.HeapAlloc"
// A name cut at PeImage::kMaxNameLength bytes ends with this.
inline constexpr char kNameCut[] = "…(截断)";

// Inspector dialog (134).
inline constexpr char kToolCaption[] = "PE分析工具";
inline constexpr char kGroupChooseFile[] = "选择文件";
inline constexpr char kFilePathLabel[] = "FilePath:";
inline constexpr char kBrowse[] = "浏览...";
inline constexpr char kLoad[] = "Load";
inline constexpr char kExit[] = "Exit";
inline constexpr char kGroupFileInfo[] = "文件信息";
inline constexpr char kEntryPointField[] = "入口点:";
inline constexpr char kCodeLengthField[] = "代码段长度 :";
inline constexpr char kFirstBytesField[] = "首字节:";
inline constexpr char kDisassemble[] = "反汇编";
inline constexpr char kExeFilter[] = "(*.exe)|*.exe||";
inline constexpr char kExeExtension[] = ".exe";

// Listing window (151).
inline constexpr char kListingCaption[] = "PE 反汇编工具";
inline constexpr char kListingHeading[] = "Address             Opcodes     Disassembly            ";

// Messages (caption kNotice).
inline constexpr char kNotice[] = "提示";
inline constexpr char kChooseFile[] = "请选择文件!";
inline constexpr char kOpenFailed[] = "打开文件出错!";
inline constexpr char kNotPe[] = "请选择PE文件!";
// A PE file whose optional header is neither PE32 nor PE32+.
inline std::string unsupported_magic(std::uint32_t magic, bool present) {
    static const char digits[] = "0123456789abcdef";
    std::string hex = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) hex += digits[(magic >> shift) & 0xF];
    return std::string("不支持的可选头格式 (Magic ") + (present ? hex : "超出文件") +
           "): 只能读 PE32 (0x010b) 和 PE32+ (0x020b)";
}

// A field's static text as a plain name: without its colon and the blank before it
// ("代码段长度 :" -> "代码段长度").
inline std::string field_name(std::string_view field) {
    while (!field.empty() && (field.back() == ':' || field.back() == ' ')) field.remove_suffix(1);
    return std::string(field);
}

}  // namespace korvane::pe_texts
