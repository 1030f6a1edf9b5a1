// MD5, SHA-1, SHA-256 (libcrypto) and CRC-32 (zlib) of bytes given in pieces.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace korvane {

struct DigestTexts {
    std::string md5, sha1, sha256, crc32;  // lower-case hex; crc32 as 8 digits
};

class Digests {
public:
    Digests();
    ~Digests();
    Digests(const Digests&) = delete;
    Digests& operator=(const Digests&) = delete;

    void update(std::span<const std::uint8_t> bytes);
    // The digests of everything given so far; the object is spent afterwards.
    DigestTexts finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

DigestTexts digest_bytes(std::span<const std::uint8_t> bytes);

}  // namespace korvane
