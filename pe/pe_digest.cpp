/*
 * Wraps libcrypto's EVP digests for data that arrives in pieces. A Digest holds a context only if
 * the algorithm was found and started; otherwise updates do nothing and the result is empty. Feed
 * it in file order, then finish it once.
 */
#include "pe/pe_digest.h"

#include <openssl/evp.h>

namespace korvane {
namespace {

const EVP_MD* Md(DigestKind kind) {
    switch (kind) {
    case DigestKind::md5: return EVP_md5();
    case DigestKind::sha1: return EVP_sha1();
    case DigestKind::sha256: return EVP_sha256();
    }
    return nullptr;
}

// Frees a context that failed to start, so a non-null result is ready for updates.
EVP_MD_CTX* Start(const EVP_MD* md) {
    if (!md) return nullptr;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx && EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

}  // namespace

Digest::Digest(DigestKind kind) : m_ctx(Start(Md(kind))) {}
Digest::Digest(const char* name) : m_ctx(Start(EVP_get_digestbyname(name))) {}
Digest::~Digest() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_ctx));
}

void Digest::Update(std::span<const std::uint8_t> bytes) {
    if (m_ctx && !bytes.empty())
        EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_ctx), bytes.data(), bytes.size());
}

// Makes room for the longest digest, then shrinks to the length libcrypto reports: 32 bytes for
// SHA-256, 0 on failure.
std::vector<std::uint8_t> Digest::Finish() {
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
    unsigned int n = 0;
    if (!m_ctx || EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_ctx), out.data(), &n) != 1) n = 0;
    out.resize(n);
    return out;
}

std::string hex_lower(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        // High half first: 0xA7 gives "a7".
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

std::string digest_hex(DigestKind kind, std::span<const std::uint8_t> bytes) {
    Digest d(kind);
    d.Update(bytes);
    return hex_lower(d.Finish());
}

}  // namespace korvane
