#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "../platform/temp_folder.h"
#include "app/file_commands.h"

using namespace korvane;

// Opening a file for the hex view is the byte source's (tests/hexview/test_file_source.cpp).
TEST(FileMessages, Texts) {
    EXPECT_STREQ(file_message_text(FileMessage::open_error), "打开文件出错!");
    EXPECT_STREQ(file_message_text(FileMessage::read_error), "读取文件出错!");
}

TEST(SaveFile, OutcomesAndSaveRule) {
    TempFolder dir;
    const std::string target = dir.file("out.bin");
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(save_file(target, bytes, 3).message, FileMessage::none);
    EXPECT_EQ(TempFolder::read(target), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(save_file("", bytes, 3).message, FileMessage::open_error);
    EXPECT_EQ(save_file(target + "/under-a-file", bytes, 3).message, FileMessage::open_error);
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(save_file("/dev/full", bytes, 3).message, FileMessage::write_error);
    }
    EXPECT_EQ(saved_file_text({FileMessage::write_error, "/tmp/.korvane-backup-x"}),
              "写入文件出错!\n原文件内容的副本保存在: /tmp/.korvane-backup-x");
    EXPECT_EQ(saved_file_text({FileMessage::open_error, ""}), "打开文件出错!");
    // The copy's name carries the sample's: its marks and breaks are escaped.
    EXPECT_EQ(saved_file_text({FileMessage::write_error, "/s/.korvane-backup-a\u202Eb\n"}),
              "写入文件出错!\n原文件内容的副本保存在: /s/.korvane-backup-a\\xE2\\x80\\xAEb\\x0A");

    EXPECT_EQ(check_save_target("", false), FileMessage::open_error);
    EXPECT_EQ(check_save_target("", true), FileMessage::open_error);
    EXPECT_EQ(check_save_target(target, false), FileMessage::save_after_failed_load);
    EXPECT_EQ(check_save_target(target, true), FileMessage::none);
}

// The command line's file keeps its bytes: a name that is not UTF-8 (Latin-1 "é", a lone
// continuation byte) names the same file, never a converted one.
TEST(StartFile, KeepsTheArgumentsBytes) {
    const struct {
        const char* argument;
        const char* folder;
        const char* path;
    } cases[] = {
        {"caf\xE9.bin", "/samples", "/samples/caf\xE9.bin"},
        {"./x\x80y", "/s\xFF", "/s\xFF/x\x80y"},
        {"/abs/\xC3\x28.exe", "/elsewhere", "/abs/\xC3\x28.exe"},
        {"../up.bin", "/a/b", "/a/up.bin"},
    };
    for (const auto& c : cases) EXPECT_EQ(start_file_path(c.argument, c.folder), c.path);

    // And it names that file.
    TempFolder dir;
    const std::string name = "caf\xE9.bin";
    TempFolder::write(dir.file(name), "MZ");
    EXPECT_EQ(TempFolder::read(start_file_path(name, dir.path().string())), "MZ");
}

// Each way another program can change a loaded file is noticed: new bytes of another length,
// the same length with a new time, a new file renamed over the name, the file removed. Reading
// it, or nothing at all, is no change.
TEST(ChangedSinceLoad, SizeTimeAndInode) {
    TempFolder dir;
    const std::string path = dir.file("s.bin");
    const auto loaded_state = [&] {
        TempFolder::write(path, "abcd");
        const FileIdentity loaded = file_identity(path);  // what the main window keeps at a load
        EXPECT_TRUE(loaded.exists);
        return loaded;
    };
    const auto set_time = [&](long seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };

    FileIdentity id = loaded_state();
    EXPECT_FALSE(changed_since_load(path, id));
    (void)TempFolder::read(path);  // reading it is no change
    EXPECT_FALSE(changed_since_load(path, id));

    TempFolder::write(path, "abcdef");  // longer
    EXPECT_TRUE(changed_since_load(path, id));

    set_time(1000000000);
    id = file_identity(path);
    TempFolder::write(path, "ABCDEF");  // same length, new time
    set_time(1000000001);
    EXPECT_TRUE(changed_since_load(path, id));

    // Same length and time, another file: only the inode tells.
    id = file_identity(path);
    TempFolder::write(dir.file("new"), "ABCDEF");
    const timespec times[2] = {{1000000001, 0}, {1000000001, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("new").c_str(), times, 0), 0);
    std::filesystem::rename(dir.file("new"), path);
    EXPECT_EQ(file_identity(path).size, id.size);
    EXPECT_EQ(file_identity(path).modified_ns, id.modified_ns);
    EXPECT_TRUE(changed_since_load(path, id));

    id = file_identity(path);
    std::filesystem::remove(path);
    EXPECT_TRUE(changed_since_load(path, id));
}
