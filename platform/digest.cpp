/*
 * Feeds each piece of input to three libcrypto contexts and a running zlib CRC, then renders all
 * four results as lower-case hex. The contexts live in one heap-allocated state from construction
 * to finish(), which finalises them, so no update may follow it.
 */
#include "platform/digest.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>

namespace korvane {
namespace {

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

Context make_context(const EVP_MD* md) {
    Context c(EVP_MD_CTX_new());
    // A context that fails to initialise becomes null; update() then skips it and its text stays
    // empty, while the other digests go on.
    if (c && EVP_DigestInit_ex(c.get(), md, nullptr) != 1) c.reset();
    return c;
}

std::string finish_hex(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (context == nullptr || EVP_DigestFinal_ex(context, digest, &size) != 1) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < size; ++i) {
        // High half first: byte 0xAF gives "af".
        out.push_back(kDigits[digest[i] >> 4]);
        out.push_back(kDigits[digest[i] & 15]);
    }
    return out;
}

}  // namespace

struct Digests::State {
    Context md5 = make_context(EVP_md5());
    Context sha1 = make_context(EVP_sha1());
    Context sha256 = make_context(EVP_sha256());
    uLong crc = crc32(0L, Z_NULL, 0);
};

Digests::Digests() : m_state(std::make_unique<State>()) {}
Digests::~Digests() = default;

void Digests::update(std::span<const std::uint8_t> bytes) {
    for (EVP_MD_CTX* c : {m_state->md5.get(), m_state->sha1.get(), m_state->sha256.get()})
        if (c != nullptr) EVP_DigestUpdate(c, bytes.data(), bytes.size());
    // zlib takes the length as uInt.
    while (!bytes.empty()) {
        // A span of UINT_MAX + 1 bytes goes as UINT_MAX, then 1. An empty span never gets here,
        // since crc32 given a null pointer would restart the running value.
        const std::size_t piece = std::min<std::size_t>(bytes.size(), UINT_MAX);
        m_state->crc = crc32(m_state->crc, bytes.data(), static_cast<uInt>(piece));
        bytes = bytes.subspan(piece);
    }
}

DigestTexts Digests::finish() {
    DigestTexts out;
    out.md5 = finish_hex(m_state->md5.get());
    out.sha1 = finish_hex(m_state->sha1.get());
    out.sha256 = finish_hex(m_state->sha256.get());
    char crc[16];
    // uLong may be 64 bits wide; zero padding turns 0x1a2b into "00001a2b".
    std::snprintf(crc, sizeof crc, "%08lx", static_cast<unsigned long>(m_state->crc & 0xFFFFFFFFu));
    out.crc32 = crc;
    return out;
}

DigestTexts digest_bytes(std::span<const std::uint8_t> bytes) {
    Digests d;
    d.update(bytes);
    return d.finish();
}

}  // namespace korvane
