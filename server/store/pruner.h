// Removes rows that have aged out (codes, rate-limit windows, kept push replies, skin deletions, past
// weeks' board rows) and rows of boards that do not exist on a
// schedule, on its own thread, so no request pays for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "store/store.h"

namespace pawvella::server {

// How long kept push replies answer a retried push.
inline constexpr uint64_t kPushReplySeconds = 24 * 3600;
// Weekly boards kept before the current week's (only the current one is shown).
inline constexpr uint64_t kKeptBoardWeeks = 4;

// The rows that are due for removal at `now` (seconds); a session idle limit of 0 keeps every session.
[[nodiscard]] PruneRules prune_rules(uint64_t now, uint64_t tombstone_days, uint64_t session_idle_days);

class Pruner {
 public:
  // Prunes once at start and then every `interval_s` seconds until destroyed.
  Pruner(Store& store, std::function<uint64_t()> now_s, uint64_t interval_s, uint64_t tombstone_days,
         uint64_t session_idle_days);
  ~Pruner();
  Pruner(const Pruner&) = delete;
  Pruner& operator=(const Pruner&) = delete;

 private:
  void loop();

  Store& store_;
  const std::function<uint64_t()> now_s_;
  const uint64_t interval_s_;
  const uint64_t tombstone_days_;
  const uint64_t session_idle_days_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace pawvella::server
