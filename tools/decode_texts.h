// Every text the XOR decode tool shows: its dialog (138) and `korvane-cli xor` both take them
// from here.
#pragma once

namespace korvane::decode_texts {

inline constexpr char kCaption[] = "加密解密工具";
inline constexpr char kFileGroup[] = "文件操作";
inline constexpr char kChooseFile[] = "选择文件:";
inline constexpr char kBrowse[] = "浏览...";
inline constexpr char kDecodeGroup[] = "Decode";
// The preview's column heading: each digit followed by two blanks, the last by one.
inline constexpr char kPreviewHeading[] = "0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F ";
inline constexpr char kMethodGroup[] = "选择方式";
inline constexpr char kMethodXor[] = "异或";
inline constexpr char kMethodIncrementing[] = "递加异或";
inline constexpr char kMethodDecrementing[] = "递减异或";
inline constexpr char kWidthByte[] = "字节";
inline constexpr char kWidthWord[] = "字";
inline constexpr char kWidthDoubleWord[] = "双字";
inline constexpr char kOperandLabel[] = "操作数:";
inline constexpr char kExecute[] = "执行";
inline constexpr char kCancel[] = "取消";
inline constexpr char kOperandHint[] = "例：0xC3 填入C3";

// The browse dialog: *.bin files only.
inline constexpr char kBrowseExtension[] = ".bin";
inline constexpr char kBrowseFilter[] = "(*.bin)|*.bin||";

// The output file is the input's whole name followed by this.
inline constexpr char kOutputSuffix[] = "_decode";

// Messages, all under the caption kNotice.
inline constexpr char kNotice[] = "提示";
inline constexpr char kChooseFileFirst[] = "请选择文件!";
inline constexpr char kOperandEmpty[] = "操作数不能为空!";
inline constexpr char kCheckOperand[] = "请核对操作数!";
inline constexpr char kOpenFileError[] = "打开文件出错!";
// The output was created but not completely written (a full disk): the earlier output, if
// any, is kept and nothing half-written is left.
inline constexpr char kWriteFileError[] = "写入文件出错!";
// Follows the write error when an earlier output could be kept only as a copy elsewhere.
inline constexpr char kEarlierOutputKeptAt[] = "原文件内容的副本保存在: ";
// The output exists without any write permission bit: it is left as its owner made it.
inline constexpr char kOutputReadOnly[] = "文件只读,未覆盖!";
// The file or its preview does not fit in memory.
inline constexpr char kFileTooLarge[] = "文件太大!";

}  // namespace korvane::decode_texts
