// The background loop's schedule on a fake clock, its stop at quit, and the final sync's time limit
// against a stalled server (real time).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "account/sync/sync_triggers.h"
#include "platform/fake/fake_clock.h"
#include "support/eventually.h"
#include "sync_fixture.h"
#include "tray/core/menu_actions.h"

namespace pawvella::testing {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

milliseconds since(const FakeClock& clock, Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(const_cast<FakeClock&>(clock).now() - start);
}

TEST(CloudSyncLoop, RoundsAtEightSecondsThenHalfHourlyAfterEachEnd) {
  struct Case {
    const char* name;
    std::vector<bool> signed_in;  // per test of the loop
    std::vector<milliseconds> want_rounds;
  };
  const Case cases[] = {
      {"a 20 s run from 8 s", {true, true, true}, {8000ms, 1828000ms, 3648000ms}},
      {"signed out at start", {false, true, true}, {1808000ms, 3628000ms}},
      {"signed out later", {true, false, true}, {8000ms, 3628000ms}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock clock;
    const auto start = clock.now();
    size_t tests = 0;
    std::vector<milliseconds> rounds;
    ClockSleeper sleeper(clock, [&] { return tests < c.signed_in.size(); });
    periodic_sync_loop(
        sleeper, [&] { return c.signed_in[tests++]; },
        [&] {
          rounds.push_back(since(clock, start));
          clock.advance(20s);
        });
    EXPECT_EQ(rounds, c.want_rounds);
  }
}

TEST(CloudSyncLoop, StopEndsTheWaitAtOnce) {
  StoppableSleeper sleeper;
  std::atomic<int> rounds{0};
  const auto start = std::chrono::steady_clock::now();
  std::thread loop([&] { periodic_sync_loop(sleeper, [] { return true; }, [&] { ++rounds; }); });
  std::this_thread::sleep_for(50ms);
  sleeper.stop();
  loop.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(rounds.load(), 0);
  EXPECT_FALSE(sleeper.sleep(1h)) << "stopped for good";
}

class FinalSync : public SyncTest {};

TEST_F(FinalSync, QuitWithAStalledServerEndsWithinTheLimit) {
  sign_in_as("u1");
  ScriptedReply stalled = reply(200, R"({"ok":true,"authenticated":true})");
  stalled.delay_before = 4s;
  route("GET /v1/auth/me", {stalled});
  // The quit's own time runs on a fake clock that its steps move; only the sync's wait is real.
  std::chrono::steady_clock::time_point clock{};
  std::atomic<int> exit_code{-1};
  std::vector<std::string> order;
  milliseconds given{}, waited{};
  QuitWorkerSteps steps;
  steps.now = [&] { return clock; };
  steps.sleep = [&](milliseconds pause) { clock += pause; };
  steps.wait_for_saves = [&] { clock += 300ms; };
  steps.final_sync = [&](milliseconds limit) {
    given = limit;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(run_with_limit([this] { (void)run_account_sync(sync_context()); }, limit)) << "cut off";
    waited = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    clock += waited;
    order.push_back("sync");
  };
  steps.exit = [&](int code) {
    exit_code = code;
    order.push_back("exit");
  };
  quit_worker(steps, true);
  EXPECT_EQ(exit_code.load(), 0);
  EXPECT_EQ(given, kQuitLimit - kExitAllowance - kQuitGrace - 300ms) << "what the grace and the saves left of the limit";
  EXPECT_GE(waited, given) << "the sync had all of its time";
  // Real time, with slack for a loaded machine: well before the stalled answer would come.
  EXPECT_LT(waited, given + 1500ms) << "the stalled server does not hold the quit";
  EXPECT_EQ(order, (std::vector<std::string>{"sync", "exit"}));
  // The cut-off run holds the lock from before its request until the stalled answer comes; it ends
  // before the fixture goes.
  ASSERT_TRUE(eventually([&] { return !requests_to("GET /v1/auth/me").empty(); }));
  std::lock_guard drained(manager_.sync_run_lock());
}

TEST_F(FinalSync, AQuickSyncEndsTheWaitEarly) {
  sign_in_as("u1");
  route("GET /v1/auth/me", 200, R"({"ok":true,"authenticated":true})");
  route("POST /v1/sync/push", 200, R"({"ok":true})");
  const auto start = std::chrono::steady_clock::now();
  // A limit far beyond what two loopback requests take, even on a loaded machine.
  EXPECT_TRUE(run_with_limit([this] { (void)run_account_sync(sync_context()); }, 30s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s) << "the wait ends when the sync does";
  EXPECT_EQ(requests_to("POST /v1/sync/push").size(), 1u);
}

}  // namespace
}  // namespace pawvella::testing
