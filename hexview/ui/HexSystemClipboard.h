#pragma once
// The hex view's clipboard through QClipboard: the exact bytes under the
// MIME type that Qt maps to the registered Windows format "BinaryData" (so
// hex editors on Windows interoperate), and the text form as text/plain. A
// paste prefers the exact bytes.

#include "hexview/hex_model.h"

namespace korvane {

class HexSystemClipboard : public HexClipboard {
public:
    bool Put(const uint8_t* bytes, size_t n, int caret_mode) override;
    HexClipboardOffer Offers() override;
    bool Take(const std::function<void(const HexPaste&)>& insert) override;
};

}  // namespace korvane
