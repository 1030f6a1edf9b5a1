// Message digests of byte ranges (libcrypto's EVP), as lower-case hexadecimal text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane {

enum class DigestKind { md5, sha1, sha256 };

// One digest fed in pieces: the Authenticode hash leaves gaps in the file.
class Digest {
public:
    explicit Digest(DigestKind kind);
    // By libcrypto's name of the algorithm ("sha256"); valid() is false for an unknown one.
    explicit Digest(const char* name);
    ~Digest();
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    bool valid() const { return m_ctx != nullptr; }
    void Update(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> Finish();

private:
    void* m_ctx = nullptr;  // EVP_MD_CTX
};

std::string hex_lower(std::span<const std::uint8_t> bytes);
std::string digest_hex(DigestKind kind, std::span<const std::uint8_t> bytes);

}  // namespace korvane
