// The shellcode tool's two outputs of a raw code file: the listing (the shellcode lines of the
// disassembly listing, from 00401000) and the byte-array declaration.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "disasm/x86_record.h"
#include "platform/file_io.h"

namespace korvane {

// A listing addresses at most 4 GiB: larger files are refused as too large.
inline constexpr std::uint64_t kShellcodeMaxSize = 0xFFFFFFFFu;

ReadResult read_shellcode_file(const std::string& path);

// The listing of the whole buffer, every line ended by "\r\n"; at most kShellcodeMaxSize bytes.
// Throws std::bad_alloc when the text does not fit.
std::string list_shellcode(std::span<const std::uint8_t> code, CpuMode mode = CpuMode::Bits32);

// "打开文件出错!" or "文件太大!" for a failed read; nullptr for success.
const char* shellcode_read_message(ReadStatus status);

}  // namespace korvane
