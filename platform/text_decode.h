// Names from files written in the code page of the system that made them: Chinese Windows
// writes GBK (code page 936), which is not UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The text as UTF-8: valid UTF-8 stays as it is; other bytes are decoded as GBK when all of
// them form GBK characters; otherwise the bytes come back unchanged (for escape_text to show
// as \xHH).
std::string decode_name(std::string_view bytes);

// GBK to UTF-8, std::nullopt when the bytes are not GBK throughout (or the system has no GBK
// converter).
std::optional<std::string> gbk_to_utf8(std::string_view bytes);

}  // namespace korvane
