#include "tools/shellcode_file.h"

#include "disasm/listing.h"
#include "tools/shellcode_texts.h"

namespace korvane {

ReadResult read_shellcode_file(const std::string& path) {
    return read_whole_file(path, kShellcodeMaxSize, OpenMode::existing);
}

std::string list_shellcode(std::span<const std::uint8_t> code, CpuMode mode) {
    std::string out;
    const auto length = static_cast<std::uint32_t>(code.size());
    list_to_text(out, code.data(), length, 0, length, ListingStyle::Shellcode, LineEnding::CrLf,
                 mode);
    return out;
}

const char* shellcode_read_message(ReadStatus status) {
    switch (status) {
    case ReadStatus::ok: return nullptr;
    case ReadStatus::too_large: return shellcode_texts::kFileTooLarge;
    case ReadStatus::open_failed:
    case ReadStatus::read_failed:
    case ReadStatus::abandoned:
        return shellcode_texts::kOpenFileError;  // no observer is given here
    }
    return shellcode_texts::kOpenFileError;
}

}  // namespace korvane
