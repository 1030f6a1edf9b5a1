/*
 * Reads the certificate table of a PE file and puts each signed digest beside one computed from
 * the file. read_pe_certificates walks the entries and passes those of the signed-data type to
 * ReadAuthenticode, which lets OpenSSL parse the PKCS#7 structure and looks up the first signer's
 * certificate. SignedDigest must run before authenticode_digest, because it supplies the algorithm
 * name. A signature that cannot be read leaves a text in its own entry, while faults of the table
 * go to the table's list.
 */
#include "pe/pe_certificates.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>

#include "pe/pe_digest.h"

namespace korvane {
namespace {

constexpr int kCertificateDirectory = 4;
constexpr std::uint16_t kPkcsSignedData = 2;

// Turns an OpenSSL free function into a deleter type, so the pointer is released on each return
// path and the unique_ptr has no function pointer to store.
template <class T, void (*F)(T*)>
struct Free {
    void operator()(T* p) const { F(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Free<PKCS7, PKCS7_free>>;

std::string NameText(const X509_NAME* name) {
    if (!name) return {};
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return {};
    // The one-line format would write bytes above 127 as escapes; without that flag UTF-8 names
    // stay readable.
    X509_NAME_print_ex(bio, name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    // The bytes still belong to the BIO and have no terminator, so they are copied by length
    // before BIO_free.
    const long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(n > 0 ? n : 0));
    BIO_free(bio);
    return out;
}

std::string TimeText(const ASN1_TIME* t) {
    std::tm tm{};
    // A missing or malformed time gives an empty text.
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
    char s[32];
    std::strftime(s, sizeof s, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return s;
}

std::string SerialText(const ASN1_INTEGER* serial) {
    // Goes through a BIGNUM because a serial can be longer than the built-in integer types.
    BIGNUM* bn = serial ? ASN1_INTEGER_to_BN(serial, nullptr) : nullptr;
    if (!bn) return {};
    char* hex = BN_bn2hex(bn);
    std::string out = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
    return out;
}

// One DER element at p (within end): its tag, and the span of its content.
struct Der {
    int tag;
    // Points into the parsed buffer, so it is valid only as long as that buffer.
    const std::uint8_t* content;
    std::size_t length;
    // The first byte after the element, where its next sibling starts.
    const std::uint8_t* next;
};
std::optional<Der> ReadDer(const std::uint8_t* p, const std::uint8_t* end) {
    if (end - p < 2) return std::nullopt;
    const int tag = *p++;
    std::size_t length = *p++;
    // Long form: the low 7 bits say how many length bytes follow. 82 01 0A means two of them and a
    // length of 0x010A, or 266. A count of 0 is the indefinite form, which DER does not allow.
    if (length & 0x80) {
        const std::size_t n = length & 0x7F;
        if (n == 0 || n > 4 || static_cast<std::size_t>(end - p) < n) return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < n; ++i) length = length << 8 | *p++;
    }
    // Compares with the bytes left, because forming p + length past the buffer first would be
    // undefined.
    if (static_cast<std::size_t>(end - p) < length) return std::nullopt;
    return Der{tag, p, length, p + length};
}

// SpcIndirectDataContent ::= SEQUENCE { data SpcAttributeTypeAndOptionalValue,
//   messageDigest DigestInfo ::= SEQUENCE { AlgorithmIdentifier, OCTET STRING } }
bool SignedDigest(const PKCS7* p7, std::string& algorithm, std::vector<std::uint8_t>& digest) {
    const PKCS7* content = p7->d.sign ? p7->d.sign->contents : nullptr;
    // OpenSSL keeps content it has no structure for in d.other. Its type must be checked before
    // value.sequence is read, as value is a union.
    if (!content || !content->d.other || content->d.other->type != V_ASN1_SEQUENCE) return false;
    const ASN1_STRING* seq = content->d.other->value.sequence;
    const std::uint8_t* p = ASN1_STRING_get0_data(seq);
    const std::uint8_t* end = p + ASN1_STRING_length(seq);
    // The stored string holds the whole sequence element with its tag and length, so this layer is
    // opened before the fields.
    const auto outer = ReadDer(p, end);
    if (!outer || outer->tag != 0x30) return false;
    const std::uint8_t* in_end = outer->content + outer->length;
    // Read only to be stepped over: its next is where the DigestInfo begins.
    const auto data = ReadDer(outer->content, in_end);
    if (!data) return false;
    const auto info = ReadDer(data->next, in_end);
    if (!info || info->tag != 0x30) return false;
    const std::uint8_t* info_end = info->content + info->length;
    const auto alg = ReadDer(info->content, info_end);
    if (!alg || alg->tag != 0x30) return false;
    const auto oid = ReadDer(alg->content, alg->content + alg->length);
    if (!oid || oid->tag != 0x06) return false;
    const std::uint8_t* oid_start = alg->content;  // d2i wants the whole element
    const std::uint8_t* q = oid_start;
    ASN1_OBJECT* obj = d2i_ASN1_OBJECT(nullptr, &q, static_cast<long>(oid->next - oid_start));
    if (!obj) return false;
    const int nid = OBJ_obj2nid(obj);
    ASN1_OBJECT_free(obj);
    const char* name = nid != NID_undef ? OBJ_nid2sn(nid) : nullptr;
    // An algorithm OpenSSL cannot name is no failure; the signed digest is still returned.
    algorithm = name ? name : "unknown";
    const auto octets = ReadDer(alg->next, info_end);
    if (!octets || octets->tag != 0x04) return false;
    digest.assign(octets->content, octets->content + octets->length);
    return true;
}

void ReadAuthenticode(const PeImage& image, PeCertificate& cert) {
    // The DER data follows the entry's 8-byte header. The caller must have checked that the length
    // is at least 8 and that the entry ends inside the file; otherwise the subtraction below wraps
    // or the parser reads past the image.
    const std::uint8_t* p = image.data() + cert.offset + 8;
    const long length = static_cast<long>(cert.length - 8);
    Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, length));
    if (!p7 || !PKCS7_type_is_signed(p7.get())) {
        cert.problem = "not a PKCS#7 signed-data structure";
        return;
    }
    PeAuthenticode a;
    std::vector<std::uint8_t> signed_digest;
    if (!SignedDigest(p7.get(), a.digest_algorithm, signed_digest)) {
        cert.problem = "no Authenticode digest in the signed content";
        return;
    }
    a.signed_digest = hex_lower(signed_digest);
    STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
    if (signers && sk_PKCS7_SIGNER_INFO_num(signers) > 0) {
        // Only the first signer is described. Without one the names stay empty and the digests are
        // still filled in.
        PKCS7_SIGNER_INFO* si = sk_PKCS7_SIGNER_INFO_value(signers, 0);
        const PKCS7_ISSUER_AND_SERIAL* ias = si->issuer_and_serial;
        if (ias) {
            a.issuer = NameText(ias->issuer);
            a.serial = SerialText(ias->serial);
            // The signer info identifies its certificate only by issuer and serial, so subject and
            // validity come from the matching certificate in the bundle. The result belongs to the
            // PKCS7 structure and must not be freed here.
            X509* signer_cert = p7->d.sign->cert ? X509_find_by_issuer_and_serial(
                                                       p7->d.sign->cert, ias->issuer, ias->serial)
                                                 : nullptr;
            if (signer_cert) {
                a.signer = NameText(X509_get_subject_name(signer_cert));
                a.not_before = TimeText(X509_get0_notBefore(signer_cert));
                a.not_after = TimeText(X509_get0_notAfter(signer_cert));
            }
        }
    }
    a.file_digest = hex_lower(authenticode_digest(image, a.digest_algorithm.c_str()));
    cert.authenticode = std::move(a);
}

}  // namespace

std::vector<std::uint8_t> authenticode_digest(const PeImage& image, const char* algorithm) {
    Digest d(algorithm);
    if (!d.valid() || image.DataDirectoryCount() <= kCertificateDirectory) return {};
    const std::uint64_t checksum = image.OptionalHeaderOffset() + 64;
    // The data directories start at 96 in PE32 and 112 in PE32+, which puts this 8-byte entry at
    // 128 or 144 in the optional header.
    const std::uint64_t entry =
        image.OptionalHeaderOffset() + (image.Is64() ? 112 : 96) + 8 * kCertificateDirectory;
    const PeDataDirectory dir = *image.DataDirectory(kCertificateDirectory);
    const std::uint64_t size = image.size();
    // Without a table both ends become the file size, so the third piece below runs to the end and
    // the fourth is empty.
    std::uint64_t table = dir.virtual_address ? dir.virtual_address : size;
    std::uint64_t table_end = std::min<std::uint64_t>(table + dir.size, size);
    table = std::min(table, size);
    const auto feed = [&](std::uint64_t from, std::uint64_t to) {
        to = std::min(to, size);
        if (from < to) d.Update({image.data() + from, static_cast<std::size_t>(to - from)});
    };
    if (entry + 8 > size || checksum + 4 > entry) return {};
    // The digest depends on the order, so the pieces go in as they lie in the file.
    feed(0, checksum);
    feed(checksum + 4, entry);
    feed(entry + 8, table);
    feed(table_end, size);
    return d.Finish();
}

std::optional<PeCertificates> read_pe_certificates(const PeImage& image) {
    if (image.DataDirectoryCount() <= kCertificateDirectory) return std::nullopt;
    const PeDataDirectory dir = *image.DataDirectory(kCertificateDirectory);
    if (!dir.virtual_address || !dir.size) return std::nullopt;
    PeCertificates out;
    const std::uint64_t start = dir.virtual_address, end = start + dir.size;
    if (end > image.size())
        out.problems.push_back("the certificate table (" + std::to_string(start) + " + " +
                               std::to_string(dir.size) + ") runs past the end of the file");
    const std::uint64_t limit = std::min<std::uint64_t>(end, image.size());
    // Needs 8 bytes left for a header; the reads below are dereferenced on the strength of that.
    for (std::uint64_t at = start; at + 8 <= limit;) {
        if (out.entries.size() >= kMaxCertificates) {
            out.problems.push_back("more than " + std::to_string(kMaxCertificates) +
                                   " certificates: the rest are not read");
            break;
        }
        PeCertificate c;
        c.offset = at;
        c.length = *image.U32(at);
        c.revision = *image.U16(at + 4);
        c.type = *image.U16(at + 6);
        // A length of 0 would keep the walk at the same place, and ReadAuthenticode's subtraction
        // needs at least 8.
        if (c.length < 8) {
            out.problems.push_back("a certificate entry's length (" + std::to_string(c.length) +
                                   ") is shorter than its 8-byte header");
            break;
        }
        if (at + c.length > limit) {
            out.problems.push_back("a certificate entry's length runs past the table");
            break;
        }
        if (c.type == kPkcsSignedData) ReadAuthenticode(image, c);
        // The padding is not part of the length: an entry of 1001 bytes moves the position on by
        // 1008.
        at += (std::uint64_t{c.length} + 7) & ~std::uint64_t{7};  // entries start 8-aligned
        out.entries.push_back(std::move(c));
    }
    return out;
}

}  // namespace korvane
