/*
 * Checks a pool of worker threads that grows and shrinks between two bounds. The settings are a
 * name, the fewest and the most workers, and how long an idle one stays. Tests hold tasks on a
 * shared future and so decide themselves when these end, without relying on sleeps. submit tells
 * whether the task was taken, and shutdown whether the running tasks ended within its limit; it
 * can be called again after a failure.
 */
#include "util/task_pool.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>

#include "support/eventually.h"

namespace pawvella {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, BlockedTasksDoNotStarveOthersBelowTheCap) {
  // Idle workers stay far longer than the test runs, so the count below is not cut by a slow machine.
  TaskPool pool({"test-blocking", 0, 8, 30s});
  // Declared after the pool and so destroyed before it: if a check returns early, the abandoned
  // promise makes the gate ready and the blocked tasks can end.
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(pool.submit([gate] { gate.wait(); }));
  std::promise<int> quick;
  ASSERT_TRUE(pool.submit([&] { quick.set_value(7); }));
  auto result = quick.get_future();
  ASSERT_EQ(result.wait_for(5s), std::future_status::ready) << "a fifth task waited behind four blocked ones";
  EXPECT_EQ(result.get(), 7);
  // Four blocked workers and the one that ran the quick task, now idle: the pool adds workers as
  // needed and does not go straight to its cap of 8.
  EXPECT_EQ(pool.worker_count(), 5u);
  release.set_value();
  EXPECT_TRUE(pool.shutdown(5s));
}

TEST(TaskPool, ThrowingTaskFailsAloneAndPoolGoesOn) {
  TaskPool pool({"test-async", 2, 2, 1s});
  ASSERT_TRUE(pool.submit([] { throw std::runtime_error("task failure"); }));
  std::promise<void> after;
  ASSERT_TRUE(pool.submit([&] { after.set_value(); }));
  EXPECT_EQ(after.get_future().wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(pool.shutdown(5s));
}

TEST(TaskPool, FixedPoolQueuesBeyondItsSizeAndRunsEverything) {
  TaskPool pool({"test-fixed", 2, 2, 1s});
  std::atomic<int> done{0};
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(pool.submit([&] { done.fetch_add(1); }));
  EXPECT_LE(pool.worker_count(), 2u);
  // Shutdown lets the queued tasks run first; the count of 50 below depends on it.
  EXPECT_TRUE(pool.shutdown(5s));
  EXPECT_EQ(done.load(), 50);
}

TEST(TaskPool, ShutdownRefusesNewTasksAndIsBoundedByItsLimit) {
  TaskPool pool({"test-stuck", 0, 1, 1s});
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  ASSERT_TRUE(pool.submit([gate] { gate.wait(); }));
  EXPECT_FALSE(pool.shutdown(50ms)) << "a stuck task must not hold shutdown past its limit";
  // A shutdown that ran out of time still closes the pool for good.
  EXPECT_FALSE(pool.submit([] {}));
  release.set_value();
  // The second call waits for the same task, which can end now that the gate is open.
  EXPECT_TRUE(pool.shutdown(5s));
}

// A task that ends the app shuts its own pool down: the running others end first, and the wait does not
// run to its limit for the task itself.
TEST(TaskPool, ShutdownFromItsOwnTaskWaitsForTheOthersOnly) {
  // Both workers are needed: one holds the gate while the other runs the shutdown.
  TaskPool pool({"test-own", 2, 2, 1s});
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> others{0};
  ASSERT_TRUE(pool.submit([gate, &others] { gate.wait(); others.fetch_add(1); }));
  std::promise<std::pair<bool, std::chrono::milliseconds>> answer;
  ASSERT_TRUE(pool.submit([&] {
    const auto started = std::chrono::steady_clock::now();
    const bool ended = pool.shutdown(5s);
    answer.set_value({ended, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)});
  }));
  // The shutdown has begun once the pool takes no more tasks.
  EXPECT_TRUE(testing::eventually([&] { return !pool.submit([] {}); })) << "the shutdown began";
  release.set_value();
  auto result = answer.get_future();
  // Longer than the shutdown's own 5 s, so a pool that waits to its limit still answers and fails
  // at the clearer checks below.
  ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
  const auto [ended, waited] = result.get();
  EXPECT_TRUE(ended);
  // A task waiting for itself would use up the full 5 s, and 4 s leaves room for a slow machine.
  EXPECT_LT(waited, 4s) << "the shutting task waited for itself";
  EXPECT_EQ(others.load(), 1) << "the other task ended before the shutdown answered";
}

TEST(TaskPool, IdleWorkersAboveTheMinimumExit) {
  // The minimum is 0, so the count can fall to nothing; with a higher one it would stop there.
  TaskPool pool({"test-idle", 0, 4, 50ms});
  std::promise<void> ran;
  ASSERT_TRUE(pool.submit([&] { ran.set_value(); }));
  ran.get_future().wait();
  EXPECT_TRUE(testing::eventually([&] { return pool.worker_count() == 0; })) << pool.worker_count() << " workers left";
}

}  // namespace
}  // namespace pawvella
