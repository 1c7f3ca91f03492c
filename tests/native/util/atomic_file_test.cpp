/*
 * Checks that a file is replaced whole or not at all, and that reading it back respects a size
 * limit. A write answers with no value on success and with an error text otherwise, while a read
 * answers with the content or nothing. The tests look at the real folder afterwards, because a
 * temporary file left behind shows only there.
 */
#include "util/atomic_file.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/umask_calls.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, named by process and test, so that parallel runs do not
// meet. SetUp removes leftovers but does not create the folder: the first write has to do that, or
// the test itself.
class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pawvella-atomic-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Counts direct children only, a subfolder as one. It throws if the folder does not exist.
  size_t entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
  fs::path dir_;
  struct stat info0_ {};
};

TEST_F(AtomicFile, ReplacesWholeFilePrivatelyAndLeavesNoTemporaryFile) {
  const fs::path file = dir_ / "sub" / "state.json";
  const int masks = testing::umask_calls().load();
  ASSERT_EQ(write_file_atomically(file, "{\"a\":1}"), std::nullopt);
  // The missing folders are made private without the file mode mask, which every thread shares.
  EXPECT_EQ(testing::umask_calls().load(), masks);
  // The write had to make both `dir_` and `sub`, and each of them must be private, not just the
  // innermost.
  ASSERT_EQ(stat(dir_.c_str(), &info0_), 0);
  EXPECT_EQ(info0_.st_mode & 0777, 0700u);
  ASSERT_EQ(write_file_atomically(file, "{}"), std::nullopt);
  EXPECT_EQ(read_file(file, 1024), "{}");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(AtomicFile, FailedRenameKeepsTheOldContentAndCleansUp) {
  fs::create_directories(dir_ / "target" / "child");  // a non-empty folder cannot be renamed over
  // The error must name the rename, which shows that the write got as far as its last step before
  // it failed.
  const auto error = write_file_atomically(dir_ / "target", "new");
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("rename"), std::string::npos) << *error;
  EXPECT_TRUE(fs::is_directory(dir_ / "target" / "child"));
  EXPECT_EQ(entries(), 1u) << "the temporary file was removed";
}

TEST_F(AtomicFile, UnusableFolderIsAnError) {
  fs::create_directories(dir_);
  { std::FILE* f = std::fopen((dir_ / "plain").c_str(), "w"); std::fclose(f); }
  const auto error = write_file_atomically(dir_ / "plain" / "state.json", "x");
  ASSERT_TRUE(error.has_value());
}

TEST_F(AtomicFile, ConcurrentWritersNeverMixTheirBytes) {
  const fs::path file = dir_ / "shared.json";
  std::vector<std::thread> writers;
  for (int w = 0; w < 8; ++w)
    writers.emplace_back([&, w] {
      // Each writer fills the file with its own letter, so a mixture of two writes would show as a
      // second letter.
      const std::string body(4096, static_cast<char>('a' + w));
      for (int i = 0; i < 20; ++i) ASSERT_EQ(write_file_atomically(file, body), std::nullopt);
    });
  for (auto& t : writers) t.join();
  const auto content = read_file(file, 1 << 20);
  ASSERT_TRUE(content);
  ASSERT_EQ(content->size(), 4096u);
  // Which writer comes last is open; the content just has to be one letter throughout.
  EXPECT_EQ(content->find_first_not_of(content->front()), std::string::npos);
  EXPECT_EQ(entries(), 1u);
}

// The limit is inclusive, and a file above it is refused, not cut: 11 bytes fail at 10 and pass at
// 11.
TEST_F(AtomicFile, ReadRefusesMissingAndOversizedFiles) {
  EXPECT_EQ(read_file(dir_ / "missing", 10), std::nullopt);
  ASSERT_EQ(write_file_atomically(dir_ / "big", std::string(11, 'x')), std::nullopt);
  EXPECT_EQ(read_file(dir_ / "big", 10), std::nullopt);
  EXPECT_EQ(read_file(dir_ / "big", 11), std::string(11, 'x'));
}

}  // namespace
}  // namespace pawvella
