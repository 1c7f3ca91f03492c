/*
 * Works out the cutoff times for aged rows and has the store remove them on a background thread.
 * The loop computes fresh cutoffs from the clock before each pass, then sleeps on a condition
 * variable. The destructor sets the stop flag under the mutex, wakes the thread and joins it.
 */
#include "store/pruner.h"

#include <chrono>
#include <string>

#include "routes/leaderboard_rules.h"
#include "util/log.h"
#include "util/thread.h"

namespace pawvella::server {

PruneRules prune_rules(uint64_t now, uint64_t tombstone_days, uint64_t session_idle_days) {
  // Stops at 0 where the unsigned subtraction would wrap: at now = 100, a span of 86,400 gives 0.
  const auto before = [now](uint64_t seconds) { return now > seconds ? now - seconds : 0; };
  PruneRules rules;
  rules.now = now;
  rules.replies_before = before(kPushReplySeconds);
  rules.tombstones_before = before(tombstone_days * 86'400);
  rules.sessions_before = session_idle_days == 0 ? 0 : before(session_idle_days * 86'400);
  rules.requests_before = before(kResentSeconds * 6);
  rules.weeks_before = week_key(before(kKeptBoardWeeks * 7 * 86'400));
  rules.boards = known_board_keys();
  return rules;
}

Pruner::Pruner(Store& store, std::function<uint64_t()> now_s, uint64_t interval_s, uint64_t tombstone_days,
               uint64_t session_idle_days)
    : store_(store),
      now_s_(std::move(now_s)),
      interval_s_(interval_s),
      tombstone_days_(tombstone_days),
      session_idle_days_(session_idle_days) {
  thread_ = spawn_named("store-pruner", [this] { loop(); });
}

Pruner::~Pruner() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void Pruner::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    if (!store_.prune(prune_rules(now_s_(), tombstone_days_, session_idle_days_))) log_line("pruning old rows failed");
    lock.lock();
    // The predicate is checked before sleeping, so a stop set during the prune, while the lock was
    // free, is not missed.
    wake_.wait_for(lock, std::chrono::seconds(interval_s_), [this] { return stopping_; });
  }
}

}  // namespace pawvella::server
