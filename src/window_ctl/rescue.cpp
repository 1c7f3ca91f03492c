/*
 * Brings a lost pet window back and swaps the pet with minigame windows. rescue_pet_window is the
 * main path: an open minigame is brought forward in the pet's place, a missing pet is requested
 * again, and an existing one is shown, moved if it is off screen, layered and recorded.
 * hide_pet_for_minigame and restore_after_minigame form a pair joined by the hidden flag. The
 * schedule functions and reset_pet_position only queue their step on the main thread.
 */
#include "window_ctl/rescue.h"

#include "tray/minigame_flags.h"
#include "window_ctl/drag_dock/dock.h"
#include "window_ctl/layering/layering.h"
#include "window_ctl/pet_geometry.h"
#include "window_ctl/pet_presence.h"
#include "window_ctl/viewport_insets.h"
#include "window_ctl/webview_suspend.h"

namespace pawvella {
namespace {

const char* reason_text(RescueMode mode) {
  switch (mode) {
    case RescueMode::kReset: return "reset_pet_position";
    case RescueMode::kRescue: return "rescue_pet_window";
    case RescueMode::kActivate: return "activate_pet_window";
  }
  return "rescue_pet_window";
}

bool any_minigame_open() {
  const MinigameOpenFlags& open = minigame_open_flags();
  return open.fishing.load() || open.restaurant.load() || open.rhythm.load();
}

void bring_forward(const WindowCtl& ctl, const std::string& label) {
  WindowCtlHost& host = *ctl.host;
  set_webview_memory_target(host, label, false);
  host.unminimize(label);
  host.show(label);
  resume_window_webview(host, label);
  const bool on_top = ctl.state->always_on_top.load();
  if (on_top) host.set_always_on_top(label, true);
  // The handle is looked up after the window has been shown, and the stacking is skipped when
  // there is none.
  const NativeWindow window = host.native_window(label);
  if (window != kNoWindow) {
    WindowSystem& windows = host.main_windows();
    if (on_top) windows.set_state(window, WindowStateFlag::kAbove, true);
    windows.restack(window, kNoWindow, true);
  }
}

}  // namespace

// The first call fixes the start instant, so stamps begin at about 1; the + 1 keeps 0 free to mean
// that no rescue is recorded.
uint64_t rescue_stamp_now(Clock& clock) {
  static const Clock::time_point start = clock.now();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - start).count();
  return static_cast<uint64_t>(std::max<int64_t>(elapsed, 0)) + 1;
}

std::atomic<uint64_t>& rescue_time() {
  static std::atomic<uint64_t> time{0};
  return time;
}

std::atomic<uint64_t>& rescue_counter() {
  static std::atomic<uint64_t> counter{0};
  return counter;
}

void rescue_pet_window(const WindowCtl& ctl, RescueMode mode) {
  WindowCtlHost& host = *ctl.host;
  MinigameOpenFlags& open = minigame_open_flags();
  const bool reset = mode == RescueMode::kReset;
  const std::pair<std::atomic<bool>*, const char*> minigames[] = {
      {&open.fishing, "fishing"}, {&open.restaurant, "restaurant"}, {&open.rhythm, "rhythm"}};
  for (const auto& [flag, label] : minigames) {
    // A raised flag without a window is stale and is passed over here, then cleared below.
    if (!flag->load() || !host.has_window(label)) continue;
    bring_forward(ctl, label);
    host.focus(label);
    // The flag was up a moment ago, so a reset goes on to the pet only if every open flag has
    // dropped meanwhile and the pet is not marked hidden; other modes stop here.
    if (!(reset && !pet_hidden_flag().load() && !any_minigame_open())) return;
    break;
  }
  // From here the pet is the one to show, so the flags that would keep it away go down before any
  // window work.
  pet_hidden_flag().store(false);
  open.fishing.store(false);
  open.restaurant.store(false);
  open.rhythm.store(false);
  pet_away_flag().store(false);
  clear_pet_dock_state(ctl);

  if (!host.has_window(kPetLabel)) {
    if (host.app_quitting() || !host.pet_rebuild_pending()) {
      rescue_time().store(0);
      host.request_pet_rebuild("rescue_missing_pet", false);
    }
    return;
  }
  WindowSystem& windows = host.main_windows();
  set_webview_memory_target(host, kPetLabel, false);
  host.unminimize(kPetLabel);
  host.show(kPetLabel);
  resume_window_webview(host, kPetLabel);
  const NativeWindow pet = host.native_window(kPetLabel);
  std::optional<IntPoint> placed;
  // A reset moves the pet even when it is visible; the other modes leave a pet that still overlaps
  // a monitor where it is.
  if (reset || !pet_window_overlaps_monitor(windows, pet)) placed = place_pet_at_default_corner(ctl, windows);
  if (ctl.state->always_on_top.load()) {
    schedule_pet_layering(ctl, true, true);
  } else {
    schedule_pet_layering(ctl, false, false);
    WindowCtl copy = ctl;
    host.run_on_main([copy] {
      // This runs later, so the setting and the window handle are read again: either may have
      // changed since the step was queued.
      if (copy.state->always_on_top.load()) return;
      const NativeWindow window = copy.host->native_window(kPetLabel);
      if (window != kNoWindow) copy.host->main_windows().restack(window, kNoWindow, true);
    });
  }
  // After a move the new position is handed on explicitly; otherwise the window's own rectangle is
  // read and saved.
  if (placed) {
    settle_pet_move(ctl, windows, placed);
  } else {
    capture_pet_window_rect(*ctl.state, windows, pet);
    emit_pet_viewport_insets(host, windows);
    save_pet_window_pos(ctl, windows);
  }

  if (mode == RescueMode::kRescue) {
    const uint64_t now = rescue_stamp_now(host.clock());
    const uint64_t recorded = rescue_time().load();
    // A second rescue 1200 to 15000 ms after the recorded one asks for a rebuild: stamps 1000 and
    // 3000 are 2000 ms apart, so they escalate. If the request is refused, the stamp stays and the
    // ordinary rescue goes on.
    if (recorded != 0 && now > recorded && now - recorded >= kEscalateFromMs && now - recorded <= kEscalateUntilMs) {
      if (host.request_pet_rebuild("rescue_pet_window_escalated", true)) {
        rescue_time().store(0);
        return;
      }
    } else if (recorded == 0 || recorded > now || now - recorded > kEscalateUntilMs) {
      // Starts a new window after none, an expired one or a stamp from the future. A repeat within
      // 1200 ms lands in neither branch and keeps the first stamp, so rapid repeats do not push
      // the escalation back.
      rescue_time().store(now);
    }
  }
  const uint64_t seq = ++rescue_counter();
  host.emit("pet-rescue", nlohmann::ordered_json{{"forceReset", reset}, {"reason", reason_text(mode)}, {"seq", seq}});
  host.schedule_surface_recovery(reason_text(mode), false, false);
}

void check_pet_on_screen_step(const WindowCtl& ctl) {
  WindowCtlHost& host = *ctl.host;
  const NativeWindow pet = host.native_window(kPetLabel);
  if (pet == kNoWindow) return;
  WindowSystem& windows = host.main_windows();
  const auto f = windows.facts(pet);
  // A hidden or minimised pet is left alone; only one that is showing yet off every monitor is
  // moved.
  if (!f || !f->viewable || f->minimised || pet_window_overlaps_monitor(windows, pet)) return;
  clear_pet_dock_state(ctl);
  const auto placed = place_pet_at_default_corner(ctl, windows);
  settle_pet_move(ctl, windows, placed);
}

void hide_pet_for_minigame(const WindowCtl& ctl) {
  if (!any_minigame_open()) return;
  // Raised even when there is no pet window, so that the restore later still sends its state
  // request.
  pet_hidden_flag().store(true);
  pet_away_flag().store(true);
  if (!ctl.host->has_window(kPetLabel)) return;
  ctl.host->hide(kPetLabel);
  schedule_webview_suspend(*ctl.host, kPetLabel);
  set_webview_memory_target(*ctl.host, kPetLabel, true);
}

void restore_after_minigame(const WindowCtl& ctl) {
  if (any_minigame_open()) return;
  pet_away_flag().store(false);
  // The exchange lets one restore through for each hide; further calls find the flag down and do
  // nothing.
  if (!pet_hidden_flag().exchange(false)) return;
  WindowCtlHost& host = *ctl.host;
  if (host.has_window(kPetLabel)) {
    set_webview_memory_target(host, kPetLabel, false);
    host.unminimize(kPetLabel);
    host.show(kPetLabel);
    resume_window_webview(host, kPetLabel);
    schedule_pet_layering(ctl, ctl.state->always_on_top.load(), true);
    host.schedule_surface_recovery("minigame_restore", false, false);
  }
  host.emit("pet-action", nlohmann::ordered_json{{"action", "request_state"}});
}

void focus_window_step(WindowCtlHost& host, const std::string& label) { host.focus(label); }

void reset_pet_position(const WindowCtl& ctl) {
  // The queued step owns its copy, since the caller's reference may be gone by the time it runs.
  WindowCtl copy = ctl;
  ctl.host->run_on_main([copy] { rescue_pet_window(copy, RescueMode::kReset); });
}

void schedule_find_pet(const WindowCtl& ctl) {
  WindowCtl copy = ctl;
  ctl.host->run_on_main([copy] { rescue_pet_window(copy, RescueMode::kRescue); });
}

void schedule_pet_window_check(const WindowCtl& ctl) {
  WindowCtl copy = ctl;
  ctl.host->run_on_main([copy] { check_pet_on_screen_step(copy); });
}

}  // namespace pawvella
