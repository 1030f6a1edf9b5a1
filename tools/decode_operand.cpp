#include "tools/decode_operand.h"

#include "platform/hex_digits.h"
#include "tools/decode_texts.h"

namespace korvane {

std::size_t operand_length(DecodeMethod method, OperandWidth width) {
    if (method != DecodeMethod::plain_xor) return 2;
    return 2 * static_cast<std::size_t>(width);
}

OperandStatus parse_operand(std::string_view text, DecodeMethod method, OperandWidth width,
                            std::uint32_t& value) {
    if (text.empty()) return OperandStatus::empty;
    if (text.size() != operand_length(method, width)) return OperandStatus::wrong_length;
    std::uint32_t v = 0;
    for (char c : text) {
        const int digit = hex_digit_value(static_cast<unsigned char>(c));
        if (digit < 0) return OperandStatus::not_hex;
        v = (v << 4) | static_cast<std::uint32_t>(digit);  // at most 8 digits: never overflows
    }
    value = v;
    return OperandStatus::ok;
}

const char* operand_message(OperandStatus status) {
    switch (status) {
    case OperandStatus::ok: return nullptr;
    case OperandStatus::empty: return decode_texts::kOperandEmpty;
    case OperandStatus::wrong_length:
    case OperandStatus::not_hex: return decode_texts::kCheckOperand;
    }
    return decode_texts::kCheckOperand;
}

}  // namespace korvane
