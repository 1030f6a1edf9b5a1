// Digests of known inputs, whole and in pieces.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/digest.h"

namespace korvane {
namespace {

// Copies nothing, so the text must outlive the span; the literals used here do.
std::span<const std::uint8_t> span_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Digest, KnownVectorsWholeAndInPieces) {
    // With no input the checksum is zero, yet it is still printed as eight digits.
    const DigestTexts empty = digest_bytes({});
    EXPECT_EQ(empty.md5, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(empty.crc32, "00000000");

    // Cutting "abc" after "a" must not change the result: state carries over between updates until
    // finish.
    Digests d;
    d.update(span_of("a"));
    d.update(span_of("bc"));
    const DigestTexts abc = d.finish();
    EXPECT_EQ(abc.md5, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(abc.sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(abc.sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(abc.crc32, "352441c2");
}

}  // namespace
}  // namespace korvane
