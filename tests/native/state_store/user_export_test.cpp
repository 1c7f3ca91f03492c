// The user backup (folder order, name, format, limits) and export files that never overwrite.
#include "state_store/user_export.h"

#include "store_fixture.h"

namespace pawvella::testing {
namespace {

class UserBackup : public StoreTest {
 protected:
  std::string answer_text(const std::variant<std::filesystem::path, std::string>& answer) {
    return std::holds_alternative<std::string>(answer) ? std::get<std::string>(answer) : std::string("<path>");
  }
};

TEST(UserBackupName, PadsTheUtcTime) {
  EXPECT_EQ(user_backup_file_name(1'740'812'709), "Pawvella-Backup-20250301-070509.json");
  EXPECT_EQ(user_backup_file_name(-5), "Pawvella-Backup-19700101-000000.json");
}

TEST_F(UserBackup, WritesSortedTwoSpaceTextIntoDownloads) {
  const auto answer = write_user_backup_export(store(), R"({"b":1,"a":{"d":true,"c":[1]}})");
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(answer)) << answer_text(answer);
  const auto path = std::get<std::filesystem::path>(answer);
  EXPECT_EQ(path, home_.path() / "Downloads" / "Pawvella-Backup-20250301-070509.json");
  EXPECT_EQ(read_text(path), "{\n  \"a\": {\n    \"c\": [\n      1\n    ],\n    \"d\": true\n  },\n  \"b\": 1\n}");
  // A second backup in the same second replaces the first.
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(write_user_backup_export(store(), R"({"z":0})")));
  EXPECT_EQ(read_text(path), "{\n  \"z\": 0\n}");
}

TEST_F(UserBackup, FallsBackToDesktopThenTheLegacyBackups) {
  StoreFolders folders = store().folders();
  folders.downloads.reset();
  StateStore desktop(folders, files_, clock_, [] { return std::optional<std::chrono::nanoseconds>(0); });
  auto answer = write_user_backup_export(desktop, "{}");
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(answer));
  EXPECT_EQ(std::get<std::filesystem::path>(answer).parent_path(), home_.path() / "Desktop");
  folders.desktop.reset();
  StateStore legacy_only(folders, files_, clock_);
  answer = write_user_backup_export(legacy_only, "{}");
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(answer));
  EXPECT_EQ(std::get<std::filesystem::path>(answer).parent_path(), legacy_dir_ / "backups");
  StateStore nowhere(StoreFolders{}, files_, clock_);
  EXPECT_EQ(answer_text(write_user_backup_export(nowhere, "{}")), "无法定位导出目录");
}

TEST_F(UserBackup, RefusalsWriteNothing) {
  const std::string at_limit = "{\"a\":\"" + std::string(kUserBackupLimit - 8, 'x') + "\"}";
  ASSERT_EQ(at_limit.size(), kUserBackupLimit);
  struct Row {
    const char* name;
    std::string text;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"one byte over", at_limit + " ", "备份数据体积超出限制"},
      {"array", "[1]", "备份数据必须为 JSON 对象"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(answer_text(write_user_backup_export(store(), row.text)), row.expected);
  }
  EXPECT_EQ(answer_text(write_user_backup_export(store(), "{")).rfind("备份 JSON 格式异常：", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "Downloads"));
  files_.fail_create_dirs(under(home_.path() / "Downloads"), EACCES);
  EXPECT_EQ(answer_text(write_user_backup_export(store(), "{}")), "创建备份目录失败：Permission denied (os error 13)");
  FaultyFileOps working;
  StateStore healthy(store().folders(), working, clock_);
  EXPECT_TRUE(std::holds_alternative<std::filesystem::path>(write_user_backup_export(healthy, at_limit)));
}

class ExportFile : public StoreTest {
 protected:
  std::filesystem::path folder() const { return home_.path() / "exports"; }
  bool has_temp() const {
    for (const auto& entry : std::filesystem::directory_iterator(folder())) {
      if (entry.path().filename().string().rfind(".Pawvella-export-", 0) == 0) return true;
    }
    return false;
  }
};

TEST_F(ExportFile, NumbersTheNameInsteadOfOverwriting) {
  write_text(folder() / "recap.png", "first");
  write_text(folder() / "recap-2.png", "second");
  const auto answer = create_export_file(files_, folder(), "recap", "png", "third", 1000);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(answer));
  EXPECT_EQ(std::get<std::filesystem::path>(answer), folder() / "recap-3.png");
  EXPECT_EQ(read_text(folder() / "recap.png"), "first");
  EXPECT_EQ(read_text(folder() / "recap-3.png"), "third");
  EXPECT_FALSE(has_temp());
}

TEST_F(ExportFile, AllNamesTakenAnswersTheLimit) {
  write_text(folder() / "notes.md", "1");
  write_text(folder() / "notes-2.md", "2");
  const auto answer = create_export_file(files_, folder(), "notes", "md", "x", 2);
  ASSERT_TRUE(std::holds_alternative<std::string>(answer));
  EXPECT_EQ(std::get<std::string>(answer), "导出文件数量已达上限（2），请清理导出目录后重试");
  EXPECT_FALSE(has_temp());
  // A limit of 0 counts as 1.
  EXPECT_EQ(std::get<std::string>(create_export_file(files_, folder(), "notes", "md", "x", 0)),
            "导出文件数量已达上限（1），请清理导出目录后重试");
}

TEST_F(ExportFile, WithoutHardLinksTheNamedFileIsWrittenDirectly) {
  files_.fail_link(EPERM);
  write_text(folder() / "notes.md", "old");
  const auto answer = create_export_file(files_, folder(), "notes", "md", "new", 1000);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(answer));
  EXPECT_EQ(read_text(folder() / "notes-2.md"), "new");
  EXPECT_EQ(read_text(folder() / "notes.md"), "old");
  EXPECT_FALSE(has_temp());
}

TEST_F(ExportFile, FailuresHaveTheirTexts) {
  struct Row {
    const char* name;
    std::function<void(FaultyFileOps&)> arrange;
    std::string expected;
  };
  const std::vector<Row> rows = {
      {"folder", [&](FaultyFileOps& f) { f.fail_create_dirs(under(folder()), EACCES); },
       "创建导出目录失败: Permission denied (os error 13)"},
      {"temporary create", [](FaultyFileOps& f) { f.fail_write(named_tmp(), FsStep::kOpen, EACCES); },
       "创建临时导出文件失败: Permission denied (os error 13)"},
      {"temporary taken 32 times", [](FaultyFileOps& f) { f.fail_write(named_tmp(), FsStep::kOpen, EEXIST); },
       "创建临时导出文件失败: 无法分配唯一临时文件名"},
      {"temporary write", [](FaultyFileOps& f) { f.fail_write(named_tmp(), FsStep::kWrite, ENOSPC); },
       "写入导出文件失败: No space left on device (os error 28)"},
      {"direct create",
       [](FaultyFileOps& f) {
         f.fail_link(EPERM);
         f.fail_write(named("a.txt"), FsStep::kOpen, EACCES);
       },
       "提交导出文件失败: Permission denied (os error 13)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FaultyFileOps files;
    row.arrange(files);
    const auto answer = create_export_file(files, folder(), "a", "txt", "bytes", 10);
    ASSERT_TRUE(std::holds_alternative<std::string>(answer));
    EXPECT_EQ(std::get<std::string>(answer), row.expected);
    if (std::filesystem::exists(folder())) {
      EXPECT_FALSE(has_temp());
    }
  }
}

}  // namespace
}  // namespace pawvella::testing
