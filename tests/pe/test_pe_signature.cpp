// Authenticode signatures made here with osslsigncode and a throw-away key (openssl): the signer,
// issuer, serial and digest we read, and our verdict on the file's digest, against what
// `osslsigncode verify` reports, for a signed file and for the same file changed after signing.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "pe/pe_certificates.h"
#include "pe/pe_image.h"
#include "tests/cli/run_command.h"
#include "tests/pe/pe_builder.h"
#include "tests/platform/temp_folder.h"

namespace korvane {
namespace {

using testing::run_command;

// The hex digits after "label :" in osslsigncode's report (up to the next space, before its
// "MISMATCH!!!" mark), lower case.
std::string Reported(const std::string& report, const std::string& label) {
    const std::size_t at = report.find(label);
    if (at == std::string::npos) return {};
    std::size_t i = report.find(':', at) + 1;
    while (i < report.size() && report[i] == ' ') ++i;
    std::string out;
    for (; i < report.size() && std::isxdigit(static_cast<unsigned char>(report[i])); ++i)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(report[i])));
    return out;
}

TEST(PeSignature, AgreesWithOsslsigncode) {
    TempFolder dir;
    const std::string key = dir.file("k.pem"), cert = dir.file("c.pem");
    ASSERT_EQ(run_command("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "
                          "'/CN=Korvane Test Signer/O=Korvane' -keyout " +
                          key + " -out " + cert + " 2>/dev/null")
                  .exit_code,
              0);
    const std::string serial =
        run_command("openssl x509 -noout -serial -in " + cert).out;  // "serial=7EB5...\n"

    for (const char* algorithm : {"sha256", "sha1"}) {
        SCOPED_TRACE(algorithm);
        const std::string in = dir.file("a.exe"), out = dir.file(std::string("s-") + algorithm);
        ASSERT_TRUE(test::write_file(in, test::typical_exe().Build()));
        ASSERT_EQ(run_command("osslsigncode sign -certs " + cert + " -key " + key + " -h " +
                              algorithm + " -in " + in + " -out " + out + " >/dev/null 2>&1")
                      .exit_code,
                  0);
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(changed ? "changed after signing" : "as signed");
            if (changed) {
                std::string edited = TempFolder::read(out);  // one byte of .text
                edited[0x201] = static_cast<char>(edited[0x201] ^ 0x40);
                TempFolder::write(out, edited);
            }
            const std::string report = run_command("osslsigncode verify -in " + out + " 2>&1").out;
            PeImage image;
            ASSERT_TRUE(image.Open(out));
            const auto certs = read_pe_certificates(image);
            ASSERT_TRUE(certs);
            ASSERT_EQ(certs->entries.size(), 1u);
            ASSERT_TRUE(certs->entries[0].authenticode) << certs->entries[0].problem;
            const PeAuthenticode& a = *certs->entries[0].authenticode;
            EXPECT_EQ(a.signer, "CN = Korvane Test Signer, O = Korvane");
            EXPECT_EQ(a.issuer, a.signer);  // self-signed
            EXPECT_EQ("serial=" + a.serial + "\n", serial);
            EXPECT_EQ(a.not_before.size(), 23u);
            EXPECT_EQ(a.signed_digest, Reported(report, "Current message digest"));
            EXPECT_EQ(a.file_digest, Reported(report, "Calculated message digest"));
            EXPECT_EQ(a.digest_matches(), !changed);
        }
    }
}

}  // namespace
}  // namespace korvane
