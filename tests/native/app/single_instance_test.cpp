#include "app/single_instance.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_single_instance.h"
#include "support/eventually.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;
using Outcome = InstanceHandlers::Outcome;

const InstanceMessage kShow{kShowInstanceMessage, 0, 0};
const InstanceMessage kQuit{kInstallerQuitMessage, kQuitTagFirst, kQuitTagSecond};

TEST(SingleInstance, RetriesAndSignalsAsTheLaunchKindSays) {
  struct Row {
    const char* name;
    bool relaunched;
    std::vector<LockOutcome> script;
    std::vector<bool> found;
    bool expect_guard;
    int expect_lock_tries;
    size_t expect_lock_pauses;
    size_t expect_signal_pauses;
  };
  const Row rows[] = {
      {"first launch", false, {LockOutcome::kAcquired}, {}, true, 1, 0, 0},
      {"second launch, instance found at once", false, {LockOutcome::kBusy}, {true}, false, 1, 0, 0},
      {"second launch, instance found on the 4th look", false, {LockOutcome::kBusy}, {false, false, false, true}, false, 1,
       0, 3},
      {"second launch, never found", false, {LockOutcome::kBusy}, {}, false, 1, 0, 10},
      {"lock cannot be tried: run unguarded", false, {LockOutcome::kFailed}, {}, true, 1, 0, 0},
      {"relaunch, old instance leaves after 3 tries", true,
       {LockOutcome::kBusy, LockOutcome::kBusy, LockOutcome::kAcquired}, {}, true, 3, 2, 0},
      {"relaunch, old instance never leaves", true, {LockOutcome::kBusy}, {true}, false, 100, 99, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeSingleInstance platform;
    platform.lock_script = row.script;
    platform.post_script = row.found;
    FakeClock clock;
    auto guard = acquire_single_instance(row.relaunched, platform, clock);
    EXPECT_EQ(guard != nullptr, row.expect_guard);
    EXPECT_EQ(platform.lock_tries(), row.expect_lock_tries);
    const auto sleeps = clock.sleeps();
    const size_t lock_pauses = static_cast<size_t>(std::count(sleeps.begin(), sleeps.end(), kLockRetryPause));
    const size_t signal_pauses = static_cast<size_t>(std::count(sleeps.begin(), sleeps.end(), kSignalRetryPause));
    EXPECT_EQ(lock_pauses, row.expect_lock_pauses);
    EXPECT_EQ(signal_pauses, row.expect_signal_pauses);
    EXPECT_EQ(sleeps.size(), lock_pauses + signal_pauses);
    if (!row.expect_guard && !row.found.empty() && row.found.back()) {
      ASSERT_EQ(platform.posts().size(), 1u);
      EXPECT_EQ(platform.posts()[0], kShow);
    }
    if (guard && row.script.back() == LockOutcome::kFailed) {
      EXPECT_FALSE(guard->holds_lock());
    }
  }
}

TEST(SingleInstance, ReleaseClosesChannelAndLockExactlyOnce) {
  FakeSingleInstance platform;
  FakeClock clock;
  auto guard = acquire_single_instance(false, platform, clock);
  ASSERT_TRUE(guard);
  InstanceHandlers handlers;
  start_single_instance_window(guard->window_slot(), platform, handlers, [] {});
  FakeInstanceListener* listener = platform.wait_for_listener();
  ASSERT_NE(listener, nullptr);
  ASSERT_TRUE(testing::eventually([&] {
    std::lock_guard lock(guard->window_slot()->mutex);
    return guard->window_slot()->listener != nullptr;
  })) << "the window thread hands over its listener";
  guard->release();
  guard->release();
  EXPECT_EQ(listener->close_calls(), 1);
  EXPECT_EQ(platform.locks_released(), 1);
  guard.reset();  // dropping a released guard does nothing more
  EXPECT_EQ(listener->close_calls(), 1);
  EXPECT_EQ(platform.locks_released(), 1);
}

TEST(SingleInstance, WindowThreadRunsShowHandlerForEachMessage) {
  FakeSingleInstance platform;
  InstanceHandlers handlers;
  auto slot = std::make_shared<InstanceWindowSlot>();
  std::atomic<int> shown{0};
  std::promise<void> second;
  start_single_instance_window(slot, platform, handlers, [&] {
    if (shown.fetch_add(1) == 1) second.set_value();
  });
  FakeInstanceListener* listener = platform.wait_for_listener();
  ASSERT_NE(listener, nullptr);
  listener->deliver(kShow);
  listener->deliver(InstanceMessage{0x1234, 0, 0});  // anything else gets the default treatment
  listener->deliver(kShow);
  ASSERT_EQ(second.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_EQ(shown.load(), 2);
  listener->close();
}

TEST(SingleInstance, MessageTable) {
  InstanceHandlers handlers;
  EXPECT_EQ(handlers.handle(kShow), Outcome::kShowIgnored);  // no handler yet
  EXPECT_EQ(handlers.handle(kQuit), Outcome::kQuitIgnored);
  std::promise<void> quit_ran;
  std::atomic<int> quits{0};
  handlers.set_installer_quit_handler([&] {
    if (quits.fetch_add(1) == 0) quit_ran.set_value();
  });
  EXPECT_FALSE(handlers.quit_requested()) << "storing the handler clears the latch";
  EXPECT_EQ(handlers.handle({kInstallerQuitMessage, kQuitTagFirst, 0}), Outcome::kDefault);
  EXPECT_EQ(handlers.handle({kInstallerQuitMessage, 0, kQuitTagSecond}), Outcome::kDefault);
  EXPECT_EQ(handlers.handle({kInstallerQuitMessage, kQuitTagSecond, kQuitTagFirst}), Outcome::kDefault);
  EXPECT_FALSE(handlers.quit_requested());
  EXPECT_EQ(handlers.handle(kQuit), Outcome::kQuitStarted);
  EXPECT_EQ(handlers.handle(kQuit), Outcome::kQuitRepeated) << "a second request starts no second thread";
  ASSERT_EQ(quit_ran.get_future().wait_for(5s), std::future_status::ready);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(quits.load(), 1);
  handlers.set_installer_quit_handler([] {});
  EXPECT_EQ(handlers.handle(kQuit), Outcome::kQuitStarted) << "a new handler opens the latch again";
  int shows = 0;
  handlers.set_show_handler([&] { ++shows; });
  EXPECT_EQ(handlers.handle(kShow), Outcome::kShowRan);
  EXPECT_EQ(shows, 1);
}

TEST(SingleInstance, ThrowingShowHandlerKeepsTheChannelServing) {
  InstanceHandlers handlers;
  handlers.set_show_handler([] { throw std::runtime_error("handler failure"); });
  EXPECT_EQ(handlers.handle(kShow), Outcome::kShowRan);
  EXPECT_EQ(handlers.handle(kShow), Outcome::kShowRan);
}

// What is written to stderr from `run` on, until `expected` is among it (at most 5 s).
std::string stderr_until(const std::string& expected, const std::function<void()>& run) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return "pipe failed";
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(pipe_fds[1], STDERR_FILENO);
  run();
  std::string seen;
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (seen.find(expected) == std::string::npos && std::chrono::steady_clock::now() < until) {
    char buffer[512];
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) seen.append(buffer, static_cast<size_t>(n));
    else std::this_thread::sleep_for(5ms);
  }
  ::dup2(saved, STDERR_FILENO);
  for (const int fd : {saved, pipe_fds[0], pipe_fds[1]}) ::close(fd);
  return seen;
}

TEST(SingleInstance, FailedChannelLeavesTheInstanceRunning) {
  FakeSingleInstance platform;
  platform.listen_error = "bind: address in use";
  InstanceHandlers handlers;
  auto slot = std::make_shared<InstanceWindowSlot>();
  const std::string said_line = "[Pawvella] single instance: later starts cannot reach this one (bind: address in use)\n";
  const std::string said = stderr_until(said_line, [&] { start_single_instance_window(slot, platform, handlers, [] {}); });
  EXPECT_NE(said.find(said_line), std::string::npos) << said;
  std::lock_guard lock(slot->mutex);
  EXPECT_EQ(slot->listener, nullptr);
}

}  // namespace
}  // namespace pawvella
