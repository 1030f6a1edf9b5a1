// Every text the shellcode tool shows: its dialog (135) and `korvane-cli carray` both take them
// from here.
#pragma once

namespace korvane::shellcode_texts {

inline constexpr char kCaption[] = "ShellCode辅助工具";
inline constexpr char kGroup[] = "反汇编及Shellcode机器码提取";
inline constexpr char kChooseFile[] = "选择文件:";
inline constexpr char kBrowse[] = "浏览...";
inline constexpr char kDisassemble[] = "反汇编";
inline constexpr char kMachineCode[] = "机器码";
inline constexpr char kTest[] = "测试";
// The decoding mode of the listing: 32-bit code (the default) or x64 code.
inline constexpr char kMode32[] = "32位";
inline constexpr char kMode64[] = "64位";
// The column heading above the output, with its exact runs of blanks.
inline constexpr char kHeading[] = "Address         Opcodes         Disassembly            ";

// The browse dialog: *.bin files, or all files.
inline constexpr char kBrowseExtension[] = ".bin";
inline constexpr char kBrowseFilter[] = "(*.bin)|*.bin|(*.*)|*.*||";

// Messages, all under the caption kNotice.
inline constexpr char kNotice[] = "提示";
inline constexpr char kChooseFileFirst[] = "请选择文件!";
inline constexpr char kOpenFileError[] = "打开文件出错!";
// The file or its output text does not fit in memory (or a listing's 4 GiB of addresses).
inline constexpr char kFileTooLarge[] = "文件太大!";

}  // namespace korvane::shellcode_texts
