// A saving process killed at random points never leaves a best copy that fails to load or that is older
// than the last save it acknowledged.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <thread>

#include "state_store/best_copy.h"
#include "state_store/guarded_save.h"
#include "state_store/progress.h"
#include "store_fixture.h"

namespace pawvella::testing {
namespace {

constexpr int kRounds = 40;
constexpr size_t kPadBytes = 48 * 1024;

StoreFolders folders_in(const std::filesystem::path& home) {
  StoreFolders folders;
  folders.app_data = home / "data";
  folders.legacy = home / ".pawvella";
  return folders;
}

std::string notes_state(uint64_t revision) {
  return "{\"revision\":" + std::to_string(revision) + ",\"updatedAt\":" + std::to_string(revision) +
         ",\"notes\":[{\"id\":\"n\",\"text\":\"" + std::string(kPadBytes, 'a' + static_cast<char>(revision % 26)) +
         "\"}]}";
}

// The child: saves ever newer revisions and reports each acknowledged one on the pipe.
[[noreturn]] void save_forever(const std::filesystem::path& home, uint64_t first, int ack_fd) {
  StateStore store(folders_in(home));
  for (uint64_t revision = first;; ++revision) {
    if (write_notes_state(store, notes_state(revision))) ::_exit(3);
    if (::write(ack_fd, &revision, sizeof(revision)) != sizeof(revision)) ::_exit(4);
  }
}

// The last revision the child acknowledged before it died (0 when none).
uint64_t drain_acks(int fd, uint64_t last) {
  uint64_t revision = 0;
  while (::read(fd, &revision, sizeof(revision)) == sizeof(revision)) last = revision;
  return last;
}

TEST(CrashSafety, KilledSaverNeverLosesAnAcknowledgedSave) {
  TempDir home;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_us(0, 40'000);
  uint64_t acknowledged = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      save_forever(home.path(), acknowledged + 1, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);
    // Every fourth round kills only after a save was acknowledged: on a machine slow to write, the other
    // rounds may all end before the first one does.
    if (round % 4 == 0) {
      pollfd first_ack{pipe_fds[0], POLLIN, 0};
      const int ready = ::poll(&first_ack, 1, 30'000);
      if (ready != 1) ::kill(child, SIGKILL), ::waitpid(child, nullptr, 0);
      ASSERT_EQ(ready, 1) << "no save acknowledged within 30 s";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself with " << WEXITSTATUS(status);
    acknowledged = drain_acks(pipe_fds[0], acknowledged);
    ::close(pipe_fds[0]);

    StateStore store(folders_in(home.path()));
    const std::optional<std::string> best = read_notes_state(store);
    if (acknowledged == 0) continue;
    ASSERT_TRUE(best.has_value());
    auto parsed = parse_state_json(*best);
    ASSERT_TRUE(std::holds_alternative<nlohmann::json>(parsed)) << "the best copy does not parse";
    const uint64_t revision = json_count_or_zero(std::get<nlohmann::json>(parsed), "revision");
    ASSERT_GE(revision, acknowledged);
    EXPECT_EQ(*best, notes_state(revision));
    acknowledged = revision;
  }
  EXPECT_GT(acknowledged, 0u);
  std::cout << "acknowledged saves: " << acknowledged << "\n";
}

}  // namespace
}  // namespace pawvella::testing
