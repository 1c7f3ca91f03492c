/*
 * Answers web engine failures and recovery requests with either a reload of the pet page or a full
 * rebuild of its window. Reloads run as steps on the main thread, held back by debounce stamps in
 * the shared flags. A rebuild has its own thread, one at a time: it may first ask the page to
 * save, queues the destroy, waits for the window to unregister, then builds with retries. The
 * flush handshake matches an issued token with the page's answer. Once quitting is set, a running
 * rebuild stands down at its next check.
 */
#include "webview_cache/process_recovery.h"

#include <memory>

#include "webview_cache/recovery_text.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

constexpr uint64_t kBrowserExitDebounceMs = 15000;
constexpr uint64_t kRenderFailureDebounceMs = 5000;
constexpr uint64_t kRebuildRequestDebounceMs = 5000;
constexpr uint64_t kForcedReloadThrottleMs = 2500;
constexpr uint64_t kReloadThrottleMs = 30000;
constexpr size_t kReasonChars = 64;
constexpr milliseconds kDestroyWait{2500};
constexpr int kUnregisterRounds = 50;
constexpr milliseconds kUnregisterPoll{50};
constexpr milliseconds kSettleAfterUnregister{100};
constexpr int kBuildAttempts = 4;
// Each failed attempt but the last reads one entry, so there must be kBuildAttempts - 1 of them:
// attempt 1 takes index 0, attempt 3 index 2, and attempt 4 returns before reading.
constexpr milliseconds kRetryDelays[] = {milliseconds(500), milliseconds(1200), milliseconds(2500)};
constexpr int kHalfBuiltPolls = 20;
constexpr milliseconds kWaitSlice{5};

// The destroy step and the rebuild thread agree through this: exactly one of them acts.
struct DestroyHandoff {
  // Both sides leave kWaiting by compare-exchange: a late destroy step finds kCancelled and leaves
  // the window alone, a late cancel finds kClaimed.
  static constexpr int kWaiting = 0, kClaimed = 1, kCancelled = 2;
  std::atomic<int> state{kWaiting};
  std::atomic<bool> done{false};
};

std::string kind_text(int kind) { return std::to_string(kind); }

}  // namespace

PetRecovery::PetRecovery(PetRecoveryHost& host, PetLifecycleFlags& flags, Clock& clock)
    : host_(host), flags_(flags), clock_(clock), start_(clock.now()) {}

uint64_t PetRecovery::stamp_now() {
  const auto elapsed = std::chrono::duration_cast<milliseconds>(clock_.now() - start_).count();
  // The 1 keeps a stamp taken at the very start apart from 0, which debounce_accept reads as
  // never; a clock that went back counts as no time elapsed.
  return static_cast<uint64_t>(elapsed < 0 ? 0 : elapsed) + 1;
}

// Polls, testing `done` before the deadline, so a condition already met succeeds even with a zero
// timeout.
bool PetRecovery::wait_until(const std::function<bool()>& done, milliseconds timeout) {
  const Clock::time_point deadline = clock_.now() + timeout;
  for (;;) {
    if (done()) return true;
    if (clock_.now() >= deadline) return false;
    // The main thread keeps serving page calls (the pet's answer arrives as one) while it waits.
    if (host_.on_main_thread()) host_.pump_events(kWaitSlice);
    clock_.sleep_for(host_.on_main_thread() ? milliseconds(1) : kWaitSlice);
  }
}

void PetRecovery::handle_process_failed(int kind) {
  const auto failure = static_cast<ProcessFailureKind>(kind);
  switch (failure) {
    case ProcessFailureKind::kBrowserExited:
      if (!debounce_accept(flags_.last_browser_exit, stamp_now(), kBrowserExitDebounceMs)) return;
      host_.log("WebView2 browser process exited (kind=" + kind_text(kind) + "); rebuilding pet window");
      // No flush, since the page that would save went down with the browser process. The direct
      // spawn also skips the debounce and the pending-destroy test of request_pet_rebuild.
      spawn_pet_rebuild("browser_process_exited", false);
      return;
    case ProcessFailureKind::kRenderExited:
    case ProcessFailureKind::kRenderUnresponsive:
    case ProcessFailureKind::kFrameRenderExited:
      if (!debounce_accept(flags_.last_render_failure, stamp_now(), kRenderFailureDebounceMs)) {
        defer_render_reload(kind);
        return;
      }
      reload_after_render_failure(kind);
      return;
    case ProcessFailureKind::kGpuExited:
    case ProcessFailureKind::kUnknownExited:
      host_.log("WebView2 GPU/compositor process exited (kind=" + kind_text(kind) +
                "); re-applying transparency & notifying pet");
      host_.schedule_surface_recovery("gpu_process_exited", true, true);
      return;
  }
}

void PetRecovery::reload_after_render_failure(int kind) {
  host_.log("WebView2 render process exited/unresponsive (kind=" + kind_text(kind) + "); scheduling async reload");
  // Queued because the deferred path gets here on the retry thread, while the reload belongs on
  // the main thread.
  host_.run_on_main([this] {
    reload_pet_webview();
    host_.schedule_surface_recovery("render_process_reload", false, false);
  });
}

// A renderer that dies again inside the debounce would leave the pet blank: reload once the window ends.
void PetRecovery::defer_render_reload(int kind) {
  if (render_reload_deferred_.exchange(true)) return;
  const uint64_t since = flags_.last_render_failure.load();
  const uint64_t now = stamp_now();
  // The rest of the window: last accepted failure at 1000, now 3000, gives 1000 + 5000 - 3000 =
  // 3000 ms. The comparison keeps the unsigned subtraction from wrapping.
  const uint64_t wait = since + kRenderFailureDebounceMs > now ? since + kRenderFailureDebounceMs - now : 0;
  const bool started = host_.start_thread(kRenderRetryThread, [this, kind, wait] {
    clock_.sleep_for(milliseconds(wait));
    // Cleared before the debounce so that a later failure can be deferred again. If a newer
    // failure was accepted meanwhile, the debounce refuses this retry.
    render_reload_deferred_.store(false);
    if (quitting() || !debounce_accept(flags_.last_render_failure, stamp_now(), kRenderFailureDebounceMs)) return;
    reload_after_render_failure(kind);
  });
  if (!started) render_reload_deferred_.store(false);
}

void PetRecovery::reload_pet_webview() {
  if (quitting()) return;
  host_.reset_pet_drag_sessions();
  if (!host_.has_pet()) return;
  host_.reapply_pet_transparency();
  host_.reload_pet_page();
}

bool PetRecovery::recover_pet_webview(std::optional<std::string> reason, bool force, bool rebuild) {
  const std::string text = clean_reason(reason ? *reason : std::string(kDefaultRecoveryReason), kReasonChars);
  if (rebuild) return request_pet_rebuild(text, true);
  if (quitting()) return false;
  // Both throttles test one stamp: 10 s after the last accepted reload a forced call passes (2500
  // ms) and a plain one is refused (30000 ms).
  if (!debounce_accept(flags_.last_pet_reload, stamp_now(), force ? kForcedReloadThrottleMs : kReloadThrottleMs))
    return false;
  host_.log("Pet WebGL recovery (" + text + ", force=" + (force ? "true" : "false") + "); reloading pet webview");
  return host_.run_on_main([this] { reload_pet_webview(); });
}

bool PetRecovery::request_pet_rebuild(std::string_view reason, bool flush) {
  // Tested before the debounce so that a request refused here leaves the stamp untouched and does
  // not hold back the next one.
  if (quitting() || flags_.rebuild_running.load() || flags_.pending_destroys.load() != 0) return false;
  if (!debounce_accept(flags_.last_rebuild_request, stamp_now(), kRebuildRequestDebounceMs)) return false;
  return spawn_pet_rebuild(reason, flush);
}

bool PetRecovery::spawn_pet_rebuild(std::string_view reason, bool flush) {
  if (quitting()) return false;
  // The exchange admits one caller. From here the flag must be cleared on every way out: below if
  // the thread fails to start, otherwise by Finish in rebuild_pet_window.
  if (flags_.rebuild_running.exchange(true)) return false;
  std::string text = clean_reason(reason, kReasonChars);
  if (!host_.start_thread(kPetRebuildThread, [this, text, flush] { rebuild_pet_window(text, flush); })) {
    flags_.rebuild_running.store(false);
    return false;
  }
  return true;
}

void PetRecovery::rebuild_pet_window(const std::string& reason, bool flush) {
  struct Finish {
    PetLifecycleFlags& flags;
    ~Finish() { flags.rebuild_running.store(false); }
  } finish{flags_};
  // Takes back the destroy count on an early exit; it returns true so that it can be chained into
  // the conditions below.
  const auto stand_down = [this] {
    lower_pending_pet_destroys(flags_);
    return true;
  };

  if (quitting()) return;
  if (flush) request_pet_flush_state(kPetFlushTimeout);
  if (quitting()) return;

  auto handoff = std::make_shared<DestroyHandoff>();
  // The step shares ownership of the handoff because it can still run after the rebuild thread has
  // given up and returned.
  const bool queued = host_.run_on_main([this, handoff] {
    int expected = DestroyHandoff::kWaiting;
    if (!quitting() && handoff->state.compare_exchange_strong(expected, DestroyHandoff::kClaimed) && host_.has_pet()) {
      flags_.pending_destroys.fetch_add(1);
      if (host_.destroy_pet()) {
        lower_pending_pet_destroys(flags_);
        host_.pet_memory_low().store(false);
      }
    }
    handoff->done.store(true);
  });
  if (!queued) return;
  wait_until([&] { return handoff->done.load() || quitting(); }, kDestroyWait);
  if (!handoff->done.load()) {
    int expected = DestroyHandoff::kWaiting;
    // The wait ended by timeout or by quitting. Winning this exchange means the destroy has not
    // begun and can no longer begin. Losing it leaves kClaimed in `expected`: the main thread is
    // already at work on the window, so the rebuild carries on.
    if (handoff->state.compare_exchange_strong(expected, DestroyHandoff::kCancelled)) {
      if (!quitting())
        host_.log("UI thread stalled before pet destroy executed (reason=" + reason +
                  "); atomically cancelled destroy and aborted rebuild");
      return;
    }
    if (expected != DestroyHandoff::kClaimed) return;
  }
  if (quitting() && stand_down()) return;

  bool unregistered = false;
  // Up to 50 polls of 50 ms, about 2.5 s, for the old window to give up its label before a new one
  // is built.
  for (int round = 0; round < kUnregisterRounds; ++round) {
    if (quitting() && stand_down()) return;
    if (!host_.has_pet()) {
      unregistered = true;
      break;
    }
    clock_.sleep_for(kUnregisterPoll);
  }
  if (!unregistered) {
    stand_down();
    host_.log("Timed out waiting for destroyed pet window to unregister; aborting rebuild");
    return;
  }
  clock_.sleep_for(kSettleAfterUnregister);
  if (quitting() && stand_down()) return;
  if (!host_.has_pet_definition() && stand_down()) return;

  for (int attempt = 1; attempt <= kBuildAttempts; ++attempt) {
    if (quitting() && stand_down()) return;
    const std::optional<std::string> error = host_.build_pet();
    if (!error) {
      host_.run_on_main([this] {
        // Quitting may have been marked while the build ran; the new window is then destroyed
        // instead of finished.
        if (quitting()) {
          (void)host_.destroy_pet();
          return;
        }
        host_.finish_rebuilt_pet();
      });
      host_.log("Rebuilt pet window cleanly (reason=" + reason + ", attempt=" + std::to_string(attempt) + ")");
      return;
    }
    if (attempt == kBuildAttempts) {
      host_.log("Failed to rebuild pet window (reason=" + reason + ", all " + std::to_string(kBuildAttempts) +
                " attempts exhausted): " + *error);
      return;
    }
    const milliseconds delay = kRetryDelays[attempt - 1];
    host_.log("Failed to rebuild pet window (reason=" + reason + ", attempt=" + std::to_string(attempt) +
              "): " + *error + "; retrying in " + std::to_string(delay.count()) + "ms");
    clock_.sleep_for(delay);
    if (quitting() && stand_down()) return;
    // A failed attempt can still leave a window registered, for instance one completed after
    // build_pet stopped waiting. It is removed, with up to about 1 s of polling, before the next
    // attempt.
    if (host_.has_pet()) {
      host_.run_on_main([this] {
        if (!quitting()) (void)host_.destroy_pet();
      });
      for (int poll = 0; poll < kHalfBuiltPolls && host_.has_pet() && !quitting(); ++poll) clock_.sleep_for(kUnregisterPoll);
    }
  }
}

void PetRecovery::request_pet_flush_state(milliseconds timeout) {
  if (quitting() || !host_.has_pet()) return;
  // A quit that comes while the main thread already waits for the pet does not wait a second time.
  const bool on_main = host_.on_main_thread();
  if (on_main && main_flush_running_.exchange(true)) return;
  const uint64_t token = flags_.flush_issued.fetch_add(1) + 1;
  if (host_.run_on_main([this, token] { emit_pet_flush_state(token); })) {
    wait_until(
        [&] {
          std::lock_guard lock(flags_.flush_mutex);
          return flags_.flush_acknowledged >= token || quitting();
        },
        timeout);
  }
  if (on_main) main_flush_running_.store(false);
}

void PetRecovery::flush_before_exit(milliseconds timeout) {
  if (!host_.has_pet()) return;
  const uint64_t token = flags_.flush_issued.fetch_add(1) + 1;
  const bool asked = host_.run_on_main([this, token] {
    // Uses the host's emit directly, because the private emit_pet_flush_state does nothing once
    // quitting is set.
    if (!host_.has_pet() || !host_.emit_pet_flush_state(token)) acknowledge(token);
  });
  if (!asked || host_.on_main_thread()) return;
  std::unique_lock lock(flags_.flush_mutex);
  // Waits on flush_answered: marking the quit raises flush_acknowledged, which would end this wait
  // without an answer.
  flags_.flush_changed.wait_for(lock, timeout, [&] { return flags_.flush_answered >= token; });
}

void PetRecovery::emit_pet_flush_state(uint64_t token) {
  if (quitting()) return;
  if (host_.has_pet() && host_.emit_pet_flush_state(token)) return;
  acknowledge(token);  // nobody can answer: release the waiter now
}

void PetRecovery::acknowledge(uint64_t token) {
  {
    std::lock_guard lock(flags_.flush_mutex);
    // Both fields only rise, so answers may come out of order: after 5, a late 4 leaves them at 5.
    if (token > flags_.flush_acknowledged) flags_.flush_acknowledged = token;
    if (token > flags_.flush_answered) flags_.flush_answered = token;
  }
  flags_.flush_changed.notify_all();
}

void PetRecovery::ack_pet_flush_state(uint64_t token) {
  // A token ahead of those issued would release waiters in advance: with 3 issued, storing 9 would
  // make 4 to 9 look answered.
  if (token == 0 || token > flags_.flush_issued.load()) return;
  acknowledge(token);
}

void PetRecovery::set_pet_memory_target(bool low) {
  if (!host_.has_pet()) return;
  // Qt has no memory target for a page; the byte keeps the bookkeeping and the page is never frozen.
  host_.pet_memory_low().exchange(low);
}

}  // namespace pawvella
