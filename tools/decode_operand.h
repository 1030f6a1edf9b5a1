// The decode tool's operand: hexadecimal digits, exactly as many as the method and width need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/xor_decode.h"

namespace korvane {

enum class OperandStatus {
    ok,
    empty,         // "操作数不能为空!"
    wrong_length,  // "请核对操作数!"
    not_hex,  // the right length with something other than 0-9, A-F, a-f: "请核对操作数!"
};

// Characters the operand must have: 2 for the stepping methods, else 2, 4 or 8 for the width.
std::size_t operand_length(DecodeMethod method, OperandWidth width);

// Checks `text` for the method and width and, when it is ok, reads it as a hexadecimal number
// into `value` (upper or lower case). No sign, blank or "0x" is taken: "0xC3" is refused for
// a byte (too long) and for a word (not hexadecimal).
OperandStatus parse_operand(std::string_view text, DecodeMethod method, OperandWidth width,
                            std::uint32_t& value);

// The message the dialog and the command line show for a refused operand; nullptr for ok.
const char* operand_message(OperandStatus status);

}  // namespace korvane
