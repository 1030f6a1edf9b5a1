// korvane-cli pe --dump's triage keys and --view of a triage item, on an image built here with
// an overlay and a file name escaped in the output.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "pe/pe_checksum.h"
#include "pe/pe_hashes.h"
#include "pe/pe_image.h"
#include "tests/cli/run_command.h"
#include "tests/pe/pe_builder.h"
#include "tests/platform/temp_folder.h"

namespace korvane {
namespace {

// Dumps an image with 64 extra bytes appended as JSON, then prints its Overlay item as text.
// Hashes and the checksum are compared with the library's own results on the same bytes, while the
// overlay's position and size follow from how the image was built.
TEST(CliPeTriage, DumpAndViews) {
    TempFolder dir;
    const std::string exe = dir.file("triage.exe");
    test::Bytes b = test::typical_exe().Build();
    // The length before growing is the overlay's offset, so it has to be taken before the resize.
    const std::size_t end = b.size();
    b.resize(end + 64, 0x5A);  // an overlay
    ASSERT_TRUE(test::write_file(exe, b));
    PeImage image;
    image.Attach(b);

    const testing::CommandRun dump =
        testing::run_command(std::string(KORVANE_CLI_PATH) + " pe '" + exe + "' --dump");
    ASSERT_EQ(dump.exit_code, 0);
    const nlohmann::json d = nlohmann::json::parse(dump.out);
    // Presence is tested apart from content, since a key such as rich_header must exist even when
    // its value is null.
    for (const char* key :
         {"hashes", "imphash", "overlay", "rich_header", "tls", "debug", "delay_imports",
          "bound_imports", "resources", "version_info", "certificates", "relocations",
          "load_config", "clr", "checksum", "anomalies"})
        EXPECT_TRUE(d.contains(key)) << key;
    EXPECT_EQ(d["hashes"]["sha256"], pe_file_hashes(b).sha256);
    EXPECT_EQ(d["imphash"], pe_imphash(image));
    EXPECT_EQ(d["overlay"]["offset"], end);
    EXPECT_EQ(d["overlay"]["size"], 64);
    // Missing single structures appear as null, missing lists as empty arrays.
    EXPECT_EQ(d["rich_header"], nullptr);
    EXPECT_EQ(d["tls"], nullptr);
    EXPECT_EQ(d["debug"], nlohmann::json::array());
    EXPECT_EQ(d["resources"], nlohmann::json::array());
    EXPECT_EQ(d["checksum"]["computed"], pe_checksum(image).computed);
    EXPECT_EQ(d["anomalies"], nlohmann::json::array());
    EXPECT_TRUE(d["sections"][0]["entropy"].is_number_float());
    EXPECT_EQ(d["sections"][0]["md5"].get<std::string>().size(), 32u);

    const testing::CommandRun view =
        testing::run_command(std::string(KORVANE_CLI_PATH) + " pe '" + exe + "' --view Overlay");
    EXPECT_EQ(view.exit_code, 0);
    char expected[96];
    // All 64 overlay bytes are equal, so one value has probability 1 and the entropy is exactly
    // zero.
    std::snprintf(expected, sizeof expected,
                  "[Overlay]\noffset\t0x%zx\nsize\t0x40\nentropy\t0.000000\n", end);
    EXPECT_EQ(view.out, expected);
}

}  // namespace
}  // namespace korvane
