/*
 * Runs sync rounds at intervals until a sleeper reports a stop, and runs one last task under a
 * time limit. The loop knows nothing of how waiting works: a false from SyncSleeper::sleep is its
 * only way out.
 */
#include "account/sync/sync_triggers.h"

#include <memory>
#include <system_error>

#include "util/thread.h"

namespace pawvella {

bool StoppableSleeper::sleep(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // The predicate is tested before waiting, so a sleep begun after stop() returns false at once,
  // and a spurious wake-up does not end the wait early.
  return !wake_.wait_for(lock, duration, [this] { return stopped_; });
}

void StoppableSleeper::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

bool ClockSleeper::sleep(std::chrono::milliseconds duration) {
  // An empty keep_going_ means the sleeper never stops. Otherwise it is asked before and after the
  // sleep, so a stop in between shows only once the full duration is over.
  if (keep_going_ && !keep_going_()) return false;
  clock_.sleep_for(duration);
  return !keep_going_ || keep_going_();
}

void periodic_sync_loop(SyncSleeper& sleeper, const std::function<bool()>& signed_in,
                        const std::function<void()>& round) {
  if (!sleeper.sleep(kFirstSyncWait)) return;
  for (;;) {
    if (signed_in()) round();
    if (!sleeper.sleep(kSyncRoundWait)) return;
  }
}

bool run_with_limit(std::function<void()> run, std::chrono::milliseconds limit) {
  struct Done {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
  };
  // Shared with the thread, because after a timeout this function returns while the thread still
  // needs the mutex and the flag.
  auto done = std::make_shared<Done>();
  try {
    spawn_named("final-sync", [run = std::move(run), done] {
      try {
        run();
      } catch (...) {
      }
      {
        std::lock_guard lock(done->mutex);
        done->done = true;
      }
      done->cv.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    // The thread could not start, so `run` was never called. A run that throws, by contrast,
    // counts as ended.
    return false;
  }
  std::unique_lock lock(done->mutex);
  return done->cv.wait_for(lock, limit, [&] { return done->done; });
}

}  // namespace pawvella
