#include "app/display_loss.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "manifest/context.h"
#include "manifest/identity.h"
#include "shell/app_handle.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

// The steps as a record of what ran, with a clock the saves move on.
struct Recorded {
  std::vector<std::string> calls;
  std::optional<std::chrono::milliseconds> sync_limit;
  std::chrono::steady_clock::time_point now{};

  DisplayLossSteps steps(bool signed_in, bool quit_under_way, std::chrono::milliseconds saves_take) {
    DisplayLossSteps s;
    s.log = [this](const std::string& line) { calls.push_back("log: " + line); };
    s.quit_under_way = [quit_under_way] { return quit_under_way; };
    s.mark_quitting = [this] { calls.push_back("mark quitting"); };
    s.signed_in = [signed_in] { return signed_in; };
    s.wait_for_saves = [this, saves_take] {
      calls.push_back("wait for saves");
      now += saves_take;
    };
    s.final_sync = [this](std::chrono::milliseconds limit) {
      calls.push_back("final sync");
      sync_limit = limit;
    };
    s.save_native_state = [this] { calls.push_back("save native state"); };
    s.end = [this](int status) { calls.push_back("end " + std::to_string(status)); };
    s.now = [this] { return now; };
    return s;
  }
};

constexpr const char* kLostLine =
    "log: the display was lost (seen on the thread win-raw-input): the app quits without it; what the pages had not "
    "handed over is lost";
constexpr const char* kEndLine = "log: quits without a display (exit code 1)";

// The quit worker's order without the pages: saves, the final sync only when signed in and only within
// what is left of the quit's limit, the native state, the end with a status that is no signal's.
TEST(DisplayLoss, RunsTheQuitOrderWithoutThePages) {
  struct Row {
    const char* name;
    bool signed_in;
    std::chrono::milliseconds saves_take;
    std::optional<std::chrono::milliseconds> sync_limit;
  };
  const Row rows[] = {
      {"signed out", false, 0ms, std::nullopt},
      {"signed in", true, 0ms, 2260ms},
      {"signed in, long saves shorten the sync", true, 1000ms, 1260ms},
      {"signed in, saves used the whole limit", true, 2300ms, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Recorded record;
    run_display_loss(record.steps(row.signed_in, false, row.saves_take), "win-raw-input");
    std::vector<std::string> want{kLostLine, "mark quitting", "wait for saves"};
    if (row.sync_limit) want.push_back("final sync");
    want.insert(want.end(), {"save native state", kEndLine, "end 1"});
    EXPECT_EQ(record.calls, want);
    EXPECT_EQ(record.sync_limit, row.sync_limit);
  }
}

TEST(DisplayLoss, SaysWhenTheLossCameDuringAQuit) {
  Recorded record;
  run_display_loss(record.steps(false, true, 0ms), "pawvella");
  ASSERT_FALSE(record.calls.empty());
  EXPECT_EQ(record.calls.front(),
            "log: the display was lost (seen on the thread pawvella, during the quit): the app quits without it; what "
            "the pages had not handed over is lost");
  EXPECT_EQ(record.calls.back(), "end 1");
}

// The app's own steps, from the loss to the end: the process leaves with the status of a lost display and
// runs no exit handler on the way (those, and the static destructors, would tear down what the app's other
// threads still use).
TEST(DisplayLossDeathTest, TheAppsStepsEndWithoutExitHandlers) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto built = build_manifest_context(app_identity().version);
  const AppHandle app = AppHandle::create(std::get<ManifestContext>(built), Environment{});
  const auto lose = [&app] {
    std::atexit([] {
      std::fputs("an exit handler ran\n", stderr);
      ::_exit(kDisplayLostExitCode + 1);
    });
    run_display_loss(display_loss_steps(app), "test-main");
  };
  EXPECT_EXIT(lose(), ::testing::ExitedWithCode(kDisplayLostExitCode),
              "seen on the thread test-main(.|\n)*quits without a display \\(exit code 1\\)");
}

// The first thread to find the display gone runs the end; any other waits; the first finding it again
// inside its own end stops there instead of waiting for itself.
TEST(DisplayLoss, GateLetsTheFirstThreadRunAndTheOthersWait) {
  DisplayLossGate gate;
  EXPECT_EQ(gate.enter(), LossTurn::kRun);
  std::vector<LossTurn> others(3, LossTurn::kRun);
  std::vector<std::thread> threads;
  for (LossTurn& turn : others) threads.emplace_back([&gate, &turn] { turn = gate.enter(); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(others, std::vector<LossTurn>(3, LossTurn::kWait));
  EXPECT_EQ(gate.enter(), LossTurn::kAgain);
}

TEST(DisplayLoss, GateHasOneRunnerWhenThreadsArriveTogether) {
  DisplayLossGate gate;
  std::atomic<bool> go{false};
  std::atomic<int> runners{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      if (gate.enter() == LossTurn::kRun) runners.fetch_add(1);
    });
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(runners.load(), 1);
}

}  // namespace
}  // namespace pawvella
