#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "../platform/temp_folder.h"
#include "app/file_commands.h"

using namespace korvane;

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

    EXPECT_EQ(check_save_target("", false), FileMessage::open_error);
    EXPECT_EQ(check_save_target("", true), FileMessage::open_error);
    EXPECT_EQ(check_save_target(target, false), FileMessage::save_after_failed_load);
    EXPECT_EQ(check_save_target(target, true), FileMessage::none);
}
