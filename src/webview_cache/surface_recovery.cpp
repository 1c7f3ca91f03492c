/*
 * Restores the transparent windows after display, power, session or GPU events. Each request can
 * lead to an immediate step and to a thread that repeats the work after 400 and 1500 ms. Separate
 * debounce stamps decide which of these run, so a burst of signals does not pile up threads. The
 * steps touch the windows on the main thread and tell the pet page through events.
 */
#include "webview_cache/surface_recovery.h"

#include "util/log.h"
#include "webview_cache/lifecycle.h"
#include "webview_cache/recovery_text.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

constexpr uint64_t kImmediateDebounceMs = 250;
constexpr uint64_t kDelayedDebounceMs = 1200;
constexpr size_t kReasonChars = 48;
constexpr milliseconds kFirstStage{400};
constexpr milliseconds kSecondStage{1100};
constexpr std::string_view kDisplayChange = "display_change";

// Raises the stamp without ever lowering it: a failed exchange reloads `seen`, and the loop ends
// once another thread has stored a value at least as new.
void raise_to(std::atomic<uint64_t>& stamp, uint64_t now) {
  uint64_t seen = stamp.load();
  while (seen < now && !stamp.compare_exchange_weak(seen, now)) {
  }
}

}  // namespace

SurfaceRecovery::SurfaceRecovery(SurfaceRecoveryHost& host, Clock& clock)
    : host_(host), clock_(clock), start_(clock.now()) {}

uint64_t SurfaceRecovery::stamp_now() {
  const auto elapsed = std::chrono::duration_cast<milliseconds>(clock_.now() - start_).count();
  return static_cast<uint64_t>(elapsed < 0 ? 0 : elapsed) + 1;
}

void SurfaceRecovery::schedule(std::string_view reason_text, bool deep, bool gpu) {
  const std::string reason = clean_reason(reason_text, kReasonChars);
  // Queued before the debounces, so each display change gets its check even when the rest is
  // dropped.
  if (reason == kDisplayChange) host_.run_on_main([this] { host_.schedule_pet_window_check(); });
  const uint64_t now = stamp_now();
  bool immediate = false;
  if (deep) {
    immediate = debounce_accept(last_deep_immediate_, now, kImmediateDebounceMs);
    // An accepted deep pass also covers light ones, but not the reverse: after deep at 1000, light
    // at 1100 is refused; after light at 1000, deep at 1100 can still pass.
    if (immediate) raise_to(last_immediate_, now);
  } else {
    immediate = debounce_accept(last_immediate_, now, kImmediateDebounceMs);
  }
  const bool delayed = debounce_accept(last_delayed_, now, kDelayedDebounceMs);
  bool gpu_delayed = false;
  // The full delayed thread already sends the GPU notices, so it claims their stamp: after a GPU
  // request at 1000, another at 1500 starts no thread. Had the one at 1000 not been a GPU request,
  // the second could start the shorter GPU thread.
  if (delayed && gpu) raise_to(last_gpu_delayed_, now);
  if (!delayed && gpu) gpu_delayed = debounce_accept(last_gpu_delayed_, now, kDelayedDebounceMs);

  if (immediate)
    host_.run_on_main([this, reason, deep, gpu] { immediate_step(reason, deep, gpu); });
  else if (gpu)
    host_.run_on_main([this] {
      // Reached when the immediate pass was debounced; the page still has to hear of the GPU exit.
      if (host_.window_exists("pet")) host_.emit_gpu_process_exited();
    });

  if (delayed) {
    host_.start_thread(kSurfaceRecoverThread, [this, reason, gpu] {
      clock_.sleep_for(kFirstStage);
      host_.run_on_main([this, reason, gpu] { delayed_step(reason, "delayed_400", gpu); });
      // Counted on from the first stage: 400 + 1100 gives the 1500 ms in the stage name.
      clock_.sleep_for(kSecondStage);
      host_.run_on_main([this, reason, gpu] { delayed_step(reason, "delayed_1500", gpu); });
    });
  } else if (gpu_delayed) {
    host_.start_thread(kGpuExitRecoverThread, [this] {
      clock_.sleep_for(kFirstStage);
      host_.run_on_main([this] { gpu_exit_step(); });
      clock_.sleep_for(kSecondStage);
      host_.run_on_main([this] { gpu_exit_step(); });
    });
  }
}

bool SurfaceRecovery::shown(std::string_view label) {
  const std::optional<bool> visible = host_.is_visible(label);
  if (!visible || !*visible) return false;
  // An unknown minimised state counts as not minimised, while an unknown visibility above counts
  // as hidden.
  return !host_.is_minimized(label).value_or(false);
}

void SurfaceRecovery::reapply_one_light(std::string_view label) {
  if (host_.window_exists(label) && shown(label)) host_.reapply_light(label);
}

void SurfaceRecovery::reapply_all(bool deep) {
  for (const char* label : kSurfaceLabels) {
    if (!host_.window_exists(label) || !shown(label)) continue;
    if (deep)
      host_.reapply_deep(label, shown(label));
    else
      host_.reapply_light(label);
  }
}

void SurfaceRecovery::immediate_step(const std::string& reason, bool deep, bool gpu) {
  reapply_all(deep);
  if (!host_.window_exists("pet")) return;
  host_.emit_surface_recover(reason, "immediate");
  if (gpu) host_.emit_gpu_process_exited();
}

void SurfaceRecovery::delayed_step(const std::string& reason, std::string_view stage, bool gpu) {
  reapply_all(false);
  // Repeated at the first stage only, so one display change asks for at most two checks, counting
  // the one queued by schedule.
  if (reason == kDisplayChange && stage == "delayed_400") host_.schedule_pet_window_check();
  if (!host_.window_exists("pet")) return;
  host_.emit_surface_recover(reason, stage);
  if (gpu) host_.emit_gpu_process_exited();
}

void SurfaceRecovery::gpu_exit_step() {
  if (!host_.window_exists("pet")) return;
  reapply_one_light("pet");
  host_.emit_gpu_process_exited();
}

std::string_view surface_reason(SurfaceSignal signal) {
  switch (signal) {
    case SurfaceSignal::kDisplayOn: return "display_on";
    case SurfaceSignal::kPowerResume: return "power_resume";
    case SurfaceSignal::kDisplayChange: return "display_change";
    case SurfaceSignal::kSessionConnect: return "session_connect";
    case SurfaceSignal::kSessionUnlock: return "session_unlock";
    case SurfaceSignal::kCompositionChanged: return "dwm_composition_changed";
  }
  // Reached only by a value outside the enum, which is treated as a display change.
  return "display_change";
}

void on_surface_signal(SurfaceRecovery& recovery, SurfaceSignal signal) {
  const std::string_view reason = surface_reason(signal);
  log_line("Windows surface broadcast detected (" + std::string(reason) +
           "); scheduling transparent surface recovery");
  recovery.schedule(reason, true, false);
}

}  // namespace pawvella
