// The certificate table (its directory entry holds a file position, not an RVA): each
// WIN_CERTIFICATE, and for an Authenticode signature its signer, issuer, serial, validity and
// digest, and whether the file's own Authenticode digest equals the signed one. No trust store
// is consulted: a self-made certificate verifies as well as a bought one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pe/pe_image.h"

namespace korvane {

struct PeAuthenticode {
    std::string signer, issuer, serial;      // names as one line ("CN=..., O=..."), serial in hex
    std::string not_before, not_after;       // "YYYY-MM-DD hh:mm:ss UTC"
    std::string digest_algorithm;            // "sha256"
    std::string signed_digest, file_digest;  // hex; file_digest empty for an unknown algorithm
    bool digest_matches() const { return !file_digest.empty() && signed_digest == file_digest; }
};

struct PeCertificate {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::uint16_t revision = 0, type = 0;
    std::optional<PeAuthenticode> authenticode;
    std::string problem;  // why an Authenticode entry could not be read
};

struct PeCertificates {
    std::vector<PeCertificate> entries;
    std::vector<std::string> problems;  // the table past the file, an entry past the table
};

inline constexpr std::size_t kMaxCertificates = 64;

// Absent without a certificate table.
std::optional<PeCertificates> read_pe_certificates(const PeImage& image);

// The Authenticode digest of the image: every byte but the CheckSum field, the certificate
// table's directory entry and the certificate table itself.
std::vector<std::uint8_t> authenticode_digest(const PeImage& image, const char* algorithm);

}  // namespace korvane
