/*
 * Announces that the app is quitting and updates shared counters and time stamps through atomics,
 * with flush_mutex guarding the flush acknowledgement.
 */
#include "webview_cache/lifecycle.h"

#include <limits>

namespace pawvella {

PetLifecycleFlags& pet_lifecycle_flags() {
  static PetLifecycleFlags flags;
  return flags;
}

void mark_app_quitting(PetLifecycleFlags& flags) {
  flags.quitting.store(true, std::memory_order_release);
  {
    // Changed under the mutex so that a waiter testing the value under the same lock cannot miss
    // the notify.
    std::lock_guard lock(flags.flush_mutex);
    flags.flush_acknowledged = std::numeric_limits<uint64_t>::max();
  }
  flags.flush_changed.notify_all();
}

namespace {
std::function<void()>& before_quitting_step() {
  static std::function<void()> step;
  return step;
}
}  // namespace

void set_before_quitting_step(std::function<void()> step) { before_quitting_step() = std::move(step); }

void mark_app_quitting() {
  PetLifecycleFlags& flags = pet_lifecycle_flags();
  // The step runs while quitting is still false, and is skipped once the flag is up.
  if (!flags.quitting.load(std::memory_order_acquire) && before_quitting_step()) before_quitting_step()();
  mark_app_quitting(flags);
}

void lower_pending_pet_destroys(PetLifecycleFlags& flags) {
  int seen = flags.pending_destroys.load();
  // A failed exchange reloads seen, so racing callers cannot take the count below zero.
  while (seen > 0 && !flags.pending_destroys.compare_exchange_weak(seen, seen - 1)) {
  }
}

bool debounce_accept(std::atomic<uint64_t>& stamp, uint64_t now, uint64_t window_ms) {
  uint64_t seen = stamp.load();
  for (;;) {
    // Zero means nothing was accepted yet. With a window of 500 and a stamp of 1000, 1400 is
    // refused and 1500 accepted; a time before the stamp is refused too.
    if (seen != 0 && (now < seen || now - seen < window_ms)) return false;
    if (stamp.compare_exchange_weak(seen, now)) return true;
  }
}

}  // namespace pawvella
