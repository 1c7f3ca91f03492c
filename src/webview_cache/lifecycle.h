// Process-wide lifecycle state of the pet window that the exit rule and the recovery code share.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace pawvella {

struct PetLifecycleFlags {
  std::atomic<bool> quitting{false};
  std::atomic<bool> rebuild_running{false};
  std::atomic<int> pending_destroys{0};

  // The flush handshake: the last token handed out and the highest one the pet page acknowledged.
  std::atomic<uint64_t> flush_issued{0};
  std::mutex flush_mutex;
  std::condition_variable flush_changed;
  uint64_t flush_acknowledged = 0;  // under flush_mutex
  // The highest token answered, by the page or for want of one (quitting raises only the field above).
  uint64_t flush_answered = 0;  // under flush_mutex

  // Debounce stamps: milliseconds since the recovery clock's start plus 1; 0 means never.
  std::atomic<uint64_t> last_browser_exit{0};
  std::atomic<uint64_t> last_render_failure{0};
  std::atomic<uint64_t> last_rebuild_request{0};
  std::atomic<uint64_t> last_pet_reload{0};
};

PetLifecycleFlags& pet_lifecycle_flags();

// From now on recovery steps and pet rebuilds stand down, exit requests always pass and every flush
// waiter is released.
void mark_app_quitting(PetLifecycleFlags& flags);
// The process-wide form every quit path calls: first, once, the step set below (the pet page's save).
void mark_app_quitting();
void set_before_quitting_step(std::function<void()> step);

// Lowers the pending pet-destroy count by one, never below 0.
void lower_pending_pet_destroys(PetLifecycleFlags& flags);

// A debounce of `window_ms`: accepts when the stamp is 0 or at least the window lies between it and
// `now`, storing `now`; of two racing callers exactly one is accepted.
bool debounce_accept(std::atomic<uint64_t>& stamp, uint64_t now, uint64_t window_ms);

}  // namespace pawvella
