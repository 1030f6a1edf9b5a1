// The decode tool's operand text on arbitrary bytes, under every method and width: no crash,
// an accepted operand is exactly the right number of hex digits and reads back as itself, and
// the decode it selects undoes itself on the rest of the input and keeps the preview's length.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/decode_operand.h"
#include "tools/decode_preview.h"
#include "tools/xor_decode.h"

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first line is the operand, the rest the bytes to decode.
    std::size_t split = 0;
    while (split < size && data[split] != '\n') ++split;
    const std::string_view text(reinterpret_cast<const char*>(data), split);
    const std::size_t rest = split < size ? split + 1 : size;
    const std::vector<std::uint8_t> bytes(data + rest, data + size);

    const DecodeMethod methods[] = {DecodeMethod::plain_xor, DecodeMethod::incrementing,
                                    DecodeMethod::decrementing};
    const OperandWidth widths[] = {OperandWidth::byte, OperandWidth::word,
                                   OperandWidth::double_word};
    for (DecodeMethod m : methods)
        for (OperandWidth w : widths) {
            std::uint32_t value = 0;
            const OperandStatus status = parse_operand(text, m, w, value);
            if (status != OperandStatus::ok) {
                if (!operand_message(status)) std::abort();
                continue;
            }
            if (text.size() != operand_length(m, w)) std::abort();
            char again[16];
            std::snprintf(again, sizeof again, "%0*X", static_cast<int>(text.size()), value);
            for (std::size_t i = 0; i < text.size(); ++i)
                if (again[i] != std::toupper(static_cast<unsigned char>(text[i]))) std::abort();

            const DecodeSchedule s{m, w, value};
            std::vector<std::uint8_t> out(bytes.size());
            apply_schedule(s, bytes.data(), out.data(), bytes.size());
            apply_schedule(s, out.data(), out.data(), out.size());
            if (out != bytes) std::abort();
            if (format_preview(bytes).size() != preview_size(bytes.size(), 2)) std::abort();
        }
    return 0;
}
