#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "../platform/file_size_limit.h"
#include "../platform/temp_folder.h"
#include "tools/decode_file.h"
#include "tools/xor_decode.h"

using namespace korvane;

namespace {

// Reads, decodes in place and writes as the dialog and the command line do.
WriteStatus decode(const std::string& path, const DecodeSchedule& s) {
    ReadResult in = read_decode_input(path);
    if (in.status != ReadStatus::ok) return WriteStatus::open_failed;
    apply_schedule(s, in.bytes.get(), in.bytes.get(), in.bytes.size());
    return write_decoded_file(path, in.bytes.get(), in.bytes.size()).status;
}

const DecodeSchedule kByteC3{DecodeMethod::plain_xor, OperandWidth::byte, 0xC3};

}  // namespace

TEST(DecodeFile, WritesBesideTheInputAndLeavesTheInputAlone) {
    TempFolder dir;
    const std::string input = dir.file("sample.bin");
    EXPECT_EQ(decoded_file_path(input), input + "_decode");
    TempFolder::write(input, std::string("\x00\xC3\xFF", 3));

    ASSERT_EQ(decode(input, kByteC3), WriteStatus::ok);
    EXPECT_EQ(TempFolder::read(input + "_decode"), std::string("\xC3\x00\x3C", 3));
    EXPECT_EQ(TempFolder::read(input), std::string("\x00\xC3\xFF", 3));

    // A second run replaces the output; an empty input gives an empty output.
    TempFolder::write(input, "");
    ASSERT_EQ(decode(input, kByteC3), WriteStatus::ok);
    EXPECT_EQ(TempFolder::read(input + "_decode"), "");
    EXPECT_EQ(dir.entry_count(), 2u);
}

TEST(DecodeFile, MissingInputIsRefusedAndNotCreated) {
    TempFolder dir;
    const std::string input = dir.file("new.bin");
    const ReadResult r = read_decode_input(input);
    EXPECT_EQ(r.status, ReadStatus::open_failed);
    EXPECT_STREQ(decode_read_message(r.status), "打开文件出错!");
    EXPECT_FALSE(std::filesystem::exists(input));
    EXPECT_EQ(dir.entry_count(), 0u);
}

// The disk fills up halfway through the new output: the earlier output stays as it was, no
// truncated or temporary file is left, and the failure is the write error, not success.
TEST(DecodeFile, FailedWriteKeepsTheEarlierOutput) {
    TempFolder dir;
    const std::string input = dir.file("big.bin");
    TempFolder::write(input, std::string(100000, 'A'));
    TempFolder::write(input + "_decode", "earlier result");
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(decode(input, kByteC3), WriteStatus::write_failed);
    }
    EXPECT_EQ(TempFolder::read(input + "_decode"), "earlier result");
    EXPECT_EQ(TempFolder::read(input), std::string(100000, 'A'));
    EXPECT_EQ(dir.entry_count(), 2u);
    EXPECT_EQ(decode_write_message({WriteStatus::write_failed, SaveMethod::none, ""}),
              "写入文件出错!");
    EXPECT_EQ(decode_write_message({WriteStatus::write_failed, SaveMethod::in_place, "/tmp/x"}),
              "写入文件出错!\n原文件内容的副本保存在: /tmp/x");

    // Without an earlier output, nothing at all is left.
    std::filesystem::remove(input + "_decode");
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(decode(input, kByteC3), WriteStatus::write_failed);
    }
    EXPECT_EQ(dir.entry_count(), 1u);
}

// A folder nothing can be created in, even by root: the output cannot be opened.
TEST(DecodeFile, ReadOnlyFolderIsAnOpenError) {
    const std::string input = "/proc/self/comm";
    if (read_decode_input(input).status != ReadStatus::ok) GTEST_SKIP() << "no /proc here";
    EXPECT_EQ(decode(input, kByteC3), WriteStatus::open_failed);
    EXPECT_FALSE(std::filesystem::exists(input + "_decode"));
    EXPECT_EQ(decode_write_message({WriteStatus::open_failed, SaveMethod::none, ""}),
              "打开文件出错!");
}

// An output name left as a link to the input must not turn the decode into an overwrite of the
// input.
TEST(DecodeFile, OutputLinkedToTheInputIsRefused) {
    TempFolder dir;
    const std::string input = dir.file("sample.bin");
    TempFolder::write(input, "plain");
    std::filesystem::create_symlink(input, input + "_decode");
    EXPECT_EQ(decode(input, kByteC3), WriteStatus::open_failed);
    EXPECT_EQ(TempFolder::read(input), "plain");
    EXPECT_TRUE(std::filesystem::is_symlink(input + "_decode"));
}

// A sample folder may carry a link named like the output (an unpacked archive can hold one to
// anywhere): the decode never writes through it, whatever it leads to, and the target stays.
TEST(DecodeFile, OutputNameThatIsALinkIsNotWrittenThrough) {
    enum class Link { symbolic_to_elsewhere, symbolic_to_input, hard_to_input };
    for (const Link link :
         {Link::symbolic_to_elsewhere, Link::symbolic_to_input, Link::hard_to_input}) {
        SCOPED_TRACE(static_cast<int>(link));
        TempFolder samples, home;
        const std::string input = samples.file("sample.bin");
        const std::string elsewhere = home.file("profile");
        TempFolder::write(input, "plain");
        TempFolder::write(elsewhere, "precious");
        const std::string output = decoded_file_path(input);
        if (link == Link::symbolic_to_elsewhere) std::filesystem::create_symlink(elsewhere, output);
        if (link == Link::symbolic_to_input) std::filesystem::create_symlink("sample.bin", output);
        if (link == Link::hard_to_input) std::filesystem::create_hard_link(input, output);

        EXPECT_EQ(decode(input, kByteC3), WriteStatus::open_failed);
        EXPECT_EQ(TempFolder::read(input), "plain");
        EXPECT_EQ(TempFolder::read(elsewhere), "precious");
        EXPECT_EQ(std::filesystem::is_symlink(output), link != Link::hard_to_input);
        EXPECT_EQ(samples.entry_count(), 2u);
    }
}

// The link may be planted at any moment, between any look at the name and the write: a thread
// keeps swapping the output's name between a file and a link to a file outside while the decode
// runs again and again. The file outside is never written.
TEST(DecodeFile, ALinkPlantedDuringTheDecodeIsNotWrittenThrough) {
    TempFolder samples, home;
    const std::string input = samples.file("sample.bin");
    const std::string victim = home.file("victim");
    TempFolder::write(input, std::string(4096, 'p'));
    TempFolder::write(victim, "precious");
    const std::string output = decoded_file_path(input);
    std::atomic<bool> stop{false};
    std::thread planter([&] {
        while (!stop) {
            ::unlink(output.c_str());
            if (::symlink(victim.c_str(), output.c_str()) != 0) continue;
            ::unlink(output.c_str());
            TempFolder::write(output, "earlier");
        }
    });
    for (int i = 0; i < 300; ++i) decode(input, kByteC3);
    stop = true;
    planter.join();
    EXPECT_EQ(TempFolder::read(victim), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(victim));
}

// An output whose write bits are all cleared is left alone unless the caller was told to
// overwrite it (--force); root, who may write it, included.
TEST(DecodeFile, ReadOnlyOutputIsLeftAloneUnlessForced) {
    TempFolder dir;
    const std::string input = dir.file("sample.bin");
    TempFolder::write(input, "plain");
    const std::string output = decoded_file_path(input);
    TempFolder::write(output, "earlier");
    ::chmod(output.c_str(), 0444);
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    const SaveResult refused = write_decoded_file(input, bytes, sizeof bytes);
    EXPECT_NE(refused.status, WriteStatus::ok);
    EXPECT_EQ(TempFolder::read(output), "earlier");
    if (::geteuid() == 0) {
        EXPECT_EQ(refused.status, WriteStatus::read_only);
        EXPECT_EQ(decode_write_message(refused), "文件只读,未覆盖!");
        EXPECT_EQ(write_decoded_file_to(output, input, bytes, sizeof bytes, true).status,
                  WriteStatus::ok);
        EXPECT_EQ(TempFolder::read(output), "new");
    }
}

TEST(DecodeFile, ReadMessages) {
    EXPECT_EQ(decode_read_message(ReadStatus::ok), nullptr);
    EXPECT_STREQ(decode_read_message(ReadStatus::open_failed), "打开文件出错!");
    EXPECT_STREQ(decode_read_message(ReadStatus::read_failed), "打开文件出错!");
    EXPECT_STREQ(decode_read_message(ReadStatus::too_large), "文件太大!");
}
