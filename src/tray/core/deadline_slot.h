// One pending deadline with the generation it was armed with, for a single long-lived worker: the
// idle reclaims and the shop's blur grace. Tests drive it with take_due; the app's thread waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "util/clock.h"

namespace pawvella {

class DeadlineSlot {
 public:
  using time_point = Clock::time_point;

  void arm(time_point deadline, uint64_t generation) {
    {
      std::lock_guard lock(mutex_);
      deadline_ = deadline;
      generation_ = generation;
    }
    wake_.notify_one();
  }
  void cancel() {
    {
      std::lock_guard lock(mutex_);
      deadline_.reset();
    }
    wake_.notify_one();
  }
  bool pending() const {
    std::lock_guard lock(mutex_);
    return deadline_.has_value();
  }
  // The armed generation when the deadline has passed at `now` (the slot is then empty).
  std::optional<uint64_t> take_due(time_point now) {
    std::lock_guard lock(mutex_);
    if (!deadline_ || now < *deadline_) return std::nullopt;
    deadline_.reset();
    return generation_;
  }
  // Blocks on the steady clock until a deadline passes; answers its generation.
  uint64_t wait_due() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return deadline_.has_value(); });
      while (deadline_ && std::chrono::steady_clock::now() < *deadline_) wake_.wait_until(lock, *deadline_);
      if (!deadline_) continue;
      deadline_.reset();
      return generation_;
    }
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<time_point> deadline_;
  uint64_t generation_ = 0;
};

}  // namespace pawvella
