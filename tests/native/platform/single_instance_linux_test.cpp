#include "platform/linux/single_instance_linux.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/eventually.h"
#include "support/umask_calls.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

class LinuxSingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pawvella-si-" + std::to_string(getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(LinuxSingleInstance, SecondLockIsBusyUntilTheFirstIsDropped) {
  auto first = make_linux_single_instance(dir_);
  auto second = make_linux_single_instance(dir_);
  LockAttempt held = first->try_lock();
  ASSERT_EQ(held.outcome, LockOutcome::kAcquired);
  struct stat info {};
  ASSERT_EQ(stat(dir_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(second->try_lock().outcome, LockOutcome::kBusy);
  held.lock.reset();
  EXPECT_EQ(second->try_lock().outcome, LockOutcome::kAcquired);
}

TEST_F(LinuxSingleInstance, MessagesTravelFromAPostToTheListener) {
  auto platform = make_linux_single_instance(dir_);
  EXPECT_FALSE(platform->post_to_running({kShowInstanceMessage, 0, 0})) << "nothing listens yet";
  std::string error;
  const int masks = testing::umask_calls().load();
  auto listener = platform->listen(error);
  ASSERT_TRUE(listener) << error;
  struct stat info {};
  ASSERT_EQ(stat((dir_ / kInstanceSocketName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the socket is private to its user";
  // The file mode mask is the whole process's: what other threads create meanwhile keeps its mode.
  EXPECT_EQ(testing::umask_calls().load(), masks);

  std::atomic<size_t> count{0};
  auto received = std::async(std::launch::async, [&] {
    std::vector<InstanceMessage> got;
    while (auto message = listener->wait()) {
      got.push_back(*message);
      count.store(got.size());
    }
    return got;
  });
  EXPECT_TRUE(platform->post_to_running({kShowInstanceMessage, 0, 0}));
  EXPECT_TRUE(platform->post_to_running({kInstallerQuitMessage, kQuitTagFirst, kQuitTagSecond}));

  // A client that connects and says nothing cannot hold the channel.
  int silent = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", (dir_ / kInstanceSocketName).c_str());
  ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  EXPECT_TRUE(platform->post_to_running({kShowInstanceMessage, 1, 2}));
  close(silent);

  // The third waits until the listener has given up on the silent client.
  EXPECT_TRUE(testing::eventually([&] { return count.load() >= 3; })) << count.load() << " messages arrived";
  listener->close();
  ASSERT_EQ(received.wait_for(5s), std::future_status::ready);
  const auto got = received.get();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], (InstanceMessage{kShowInstanceMessage, 0, 0}));
  EXPECT_EQ(got[1], (InstanceMessage{kInstallerQuitMessage, kQuitTagFirst, kQuitTagSecond}));
  EXPECT_EQ(got[2], (InstanceMessage{kShowInstanceMessage, 1, 2}));
  listener.reset();
  EXPECT_FALSE(std::filesystem::exists(dir_ / kInstanceSocketName)) << "the socket goes with its listener";
  EXPECT_FALSE(platform->post_to_running({kShowInstanceMessage, 0, 0}));
}

TEST_F(LinuxSingleInstance, FolderOfAnotherKindIsRefused) {
  std::filesystem::create_directories(dir_.parent_path());
  { std::FILE* f = std::fopen(dir_.c_str(), "w"); std::fclose(f); }
  auto platform = make_linux_single_instance(dir_);
  EXPECT_EQ(platform->try_lock().outcome, LockOutcome::kFailed);
  std::string error;
  EXPECT_EQ(platform->listen(error), nullptr);
  EXPECT_FALSE(error.empty());
  std::filesystem::remove(dir_);
}

TEST(InstanceFrame, LittleEndianTwelveBytes) {
  unsigned char frame[kInstanceFrameBytes];
  encode_instance_frame({0x8038, 0x5041564F, 0x51554954}, frame);
  const unsigned char expected[] = {0x38, 0x80, 0, 0, 0x4F, 0x56, 0x41, 0x50, 0x54, 0x49, 0x55, 0x51};
  EXPECT_EQ(std::memcmp(frame, expected, sizeof(expected)), 0);
  EXPECT_EQ(decode_instance_frame(frame), (InstanceMessage{0x8038, 0x5041564F, 0x51554954}));
}

}  // namespace
}  // namespace pawvella
