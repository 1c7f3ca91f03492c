// The background sync loop and the final sync at quit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "util/clock.h"

namespace pawvella {

inline constexpr const char* kCloudSyncThreadName = "pavo-cloud-sync";
inline constexpr std::chrono::milliseconds kFirstSyncWait{8000};
inline constexpr std::chrono::milliseconds kSyncRoundWait{1800000};

// The loop's waits: true after the whole time, false once stopped.
class SyncSleeper {
 public:
  virtual ~SyncSleeper() = default;
  virtual bool sleep(std::chrono::milliseconds duration) = 0;
};

// Waits on a condition variable; `stop` (at quit) ends every wait at once, for good.
class StoppableSleeper final : public SyncSleeper {
 public:
  bool sleep(std::chrono::milliseconds duration) override;
  void stop();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopped_ = false;
};

// Reads the time from a clock and sleeps on it (a fake clock in tests).
class ClockSleeper final : public SyncSleeper {
 public:
  explicit ClockSleeper(Clock& clock, std::function<bool()> keep_going = {})
      : clock_(clock), keep_going_(std::move(keep_going)) {}
  bool sleep(std::chrono::milliseconds duration) override;

 private:
  Clock& clock_;
  std::function<bool()> keep_going_;
};

// First wait 8 s; then, until stopped: when signed in, one round; then 1800 s after its end.
void periodic_sync_loop(SyncSleeper& sleeper, const std::function<bool()>& signed_in,
                        const std::function<void()>& round);

// Starts `run` on a thread of its own and waits at most `limit` for it to end; true when it ended.
// A run still going afterwards is left to the process exit.
bool run_with_limit(std::function<void()> run, std::chrono::milliseconds limit);

}  // namespace pawvella
