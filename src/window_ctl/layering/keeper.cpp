// The two layering watchers of the window-control loop.
#include <algorithm>

#include "tray/minigame_flags.h"
#include "window_ctl/layering/layering.h"
#include "window_ctl/pet_presence.h"
#include "window_ctl/pet_window.h"

namespace pawvella {
namespace {

constexpr int64_t kLongAgoMs = 5000;

bool overlaps(const ScreenRect& a, const ScreenRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

TopmostKeeper::TopmostKeeper(WindowCtl ctl, WindowSystem& windows, uint64_t now, Options options)
    : ctl_(std::move(ctl)), windows_(windows), options_(std::move(options)),
      last_reassert_(static_cast<int64_t>(now) - kLongAgoMs), last_check_(static_cast<int64_t>(now) - kLongAgoMs),
      last_fix_(static_cast<int64_t>(now) - kLongAgoMs) {}

bool TopmostKeeper::reassert_topmost(NativeWindow pet) {
  const NativeWindow overlay = topmost_overlay_window(*ctl_.host, windows_);
  if (overlay != kNoWindow && ensure_window_topmost(windows_, overlay, true)) {
    const auto f = windows_.facts(pet);
    if (!(f && f->above)) windows_.set_state(pet, WindowStateFlag::kAbove, true);
    return windows_.restack(pet, overlay, false);
  }
  windows_.set_state(pet, WindowStateFlag::kAbove, true);
  return windows_.restack(pet, kNoWindow, true);
}

void TopmostKeeper::step(uint64_t now_ms, bool fullscreen_changed) {
  WindowCtlState& state = *ctl_.state;
  WindowCtlHost& host = *ctl_.host;
  if (!state.always_on_top.load()) return;
  const int64_t now = static_cast<int64_t>(now_ms);

  bool generation_changed = false;
  if (const uint64_t generation = state.always_on_top_generation.load(); generation != seen_generation_) {
    seen_generation_ = generation;
    tracked_ = kNoWindow;
    useless_ = 0;
    reasserted_ = false;
    quiet_ = false;
    last_reassert_ = now - kLongAgoMs;
    generation_changed = true;
  }

  const MinigameOpenFlags& open = minigame_open_flags();
  const char* minigame = open.fishing.load() ? "fishing" : open.restaurant.load() ? "restaurant" : open.rhythm.load() ? "rhythm" : nullptr;
  if (minigame) {
    const NativeWindow window = host.native_window(minigame);
    const auto f = windows_.facts(window);
    if (f && (f->minimised || (f->viewable && !f->above)) && now - last_fix_ >= static_cast<int64_t>(kMinigameFixMs)) {
      last_fix_ = now;
      if (f->minimised) {
        windows_.restore_without_focus(window);
        windows_.set_state(window, WindowStateFlag::kAbove, true);
        windows_.restack(window, kNoWindow, true);
        host.schedule_surface_recovery("win_d_restore", false, false);
      } else {
        windows_.set_state(window, WindowStateFlag::kAbove, true);
        windows_.restack(window, kNoWindow, true);
      }
    }
  }

  const NativeWindow pet = host.native_window(kPetLabel);
  if (pet == kNoWindow) return;
  const auto pet_facts = windows_.facts(pet);
  if (!pet_facts) return;
  const bool any_minigame = open.fishing.load() || open.restaurant.load() || open.rhythm.load();
  if (pet_facts->minimised && !pet_hidden_flag().load() && !any_minigame) {
    if (now - last_fix_ >= static_cast<int64_t>(kMinigameFixMs)) {
      last_fix_ = now;
      windows_.restore_without_focus(pet);
      WindowCtl ctl = ctl_;
      host.run_on_main([ctl] {
        const MinigameOpenFlags& flags = minigame_open_flags();
        if (!ctl.state->always_on_top.load() || flags.fishing.load() || flags.restaurant.load() || flags.rhythm.load()) return;
        schedule_pet_layering(ctl, true, true);
        capture_pet_window_rect(*ctl.state, ctl.host->main_windows(), ctl.host->native_window(kPetLabel));
        ctl.host->schedule_surface_recovery("win_d_restore", false, false);
      });
    }
    return;
  }
  if (pet_facts->minimised || !pet_facts->viewable) return;

  const NativeWindow fg = windows_.foreground();
  const bool fg_changed = fg != kNoWindow && fg != last_foreground_;
  if (fg_changed) last_foreground_ = fg;

  const int64_t interval = state.game_passthrough.load() ? 250 : fg_changed ? 500 : quiet_ ? 2000 : clear_on_top_ ? 1500 : 500;
  if (now - last_check_ >= interval) {
    last_check_ = now;
  } else if (!fg_changed && !fullscreen_changed && !generation_changed) {
    return;
  }

  const bool ignorable = fg == kNoWindow || is_own_or_shell(windows_, fg);
  bool fg_above = false, overlap = false;
  if (!ignorable) {
    const std::optional<ScreenRect> pet_rect = pet_facts->rect;
    const uint32_t own = windows_.own_pid();
    windows_.walk_above(pet, kLayeringWalkLimit, [&](NativeWindow id, const WindowFacts& f) {
      if (id == fg) {
        fg_above = overlap = true;
        return false;
      }
      if (pet_rect && pet_rect->width() > 0 && f.viewable && !f.minimised && !f.other_desktop &&
          !f.input_transparent && f.pid != 0 && f.pid != own && f.rect && !f.rect->empty() &&
          overlaps(*f.rect, *pet_rect) && !f.shell)
        overlap = true;
      return true;
    });
  }

  if (options_.report_elevated && !elevated_reported_) {
    if (!fg_above || ignorable) {
      elevated_window_ = fg;
      elevated_count_ = 0;
      elevated_since_.reset();
    } else if (fg == elevated_window_) {
      elevated_count_ = elevated_count_ == UINT32_MAX ? elevated_count_ : elevated_count_ + 1;
      if (!elevated_since_) elevated_since_ = now;
      if (elevated_count_ >= 3 && now - *elevated_since_ >= 1200) {
        elevated_reported_ = true;
        options_.report_elevated();
      }
    } else {
      elevated_window_ = fg;
      elevated_count_ = 1;
      elevated_since_ = now;
    }
  }

  clear_on_top_ = !fg_above && pet_facts->above && !overlap;

  if (fg == kNoWindow) {
    tracked_ = kNoWindow;
    useless_ = 0;
    reasserted_ = quiet_ = false;
  } else if (tracked_ != fg) {
    tracked_ = fg;
    useless_ = 0;
    reasserted_ = quiet_ = false;
  } else if (clear_on_top_) {
    useless_ = 0;
    reasserted_ = quiet_ = false;
  } else if (reasserted_) {
    reasserted_ = false;
    useless_ = useless_ == UINT32_MAX ? useless_ : useless_ + 1;
    if (useless_ >= 3) quiet_ = true;
    if (pet_facts->above && !generation_changed && !fg_changed && quiet_) return;
  }

  const bool need = (!pet_facts->above ||
                     (!ignorable && (fullscreen_changed || fg_above || overlap || generation_changed))) &&
                    now - last_reassert_ > 119;
  if (!need || !state.always_on_top.load()) return;
  reassert_topmost(pet);
  last_reassert_ = now;
  if (tracked_ != fg) {
    tracked_ = fg;
    useless_ = 0;
    quiet_ = false;
  }
  reasserted_ = true;
}

LayeringSync::LayeringSync(WindowCtl ctl, WindowSystem& windows, uint64_t now)
    : ctl_(std::move(ctl)), windows_(windows), last_run_(static_cast<int64_t>(now) - 1000) {}

void LayeringSync::keep_on_top(NativeWindow window) {
  const auto f = windows_.facts(window);
  if (!f) return;
  if (f->minimised) {
    windows_.restore_without_focus(window);
    windows_.set_state(window, WindowStateFlag::kAbove, true);
    windows_.restack(window, kNoWindow, true);
  } else if (f->viewable && !f->above) {
    windows_.set_state(window, WindowStateFlag::kAbove, true);
    windows_.restack(window, kNoWindow, true);
  }
}

void LayeringSync::step(uint64_t now_ms) {
  const int64_t now = static_cast<int64_t>(now_ms);
  if (now - last_run_ < static_cast<int64_t>(kLayeringSyncMs)) return;
  last_run_ = now;
  WindowCtlHost& host = *ctl_.host;
  LayeringFlags& flags = layering_flags();
  std::optional<NativeWindow> desktop;
  for (size_t slot = 0; slot < flags.sticky.size(); ++slot) {
    const auto& sticky = flags.sticky[slot];
    if (!sticky.has_note.load() || sticky.tearing_off.load()) continue;
    const NativeWindow window = host.native_window("sticky-" + std::to_string(slot + 1));
    const auto f = windows_.facts(window);
    if (!f) continue;
    const bool was_minimised = f->minimised;
    if (was_minimised) windows_.restore_without_focus(window);
    else if (!f->viewable) continue;
    if (sticky.keep_on_top.load()) {
      if (was_minimised || !f->above) {
        windows_.set_state(window, WindowStateFlag::kAbove, true);
        windows_.restack(window, kNoWindow, true);
      }
      continue;
    }
    if (!desktop) desktop = windows_.desktop_window();
    if (*desktop != kNoWindow ? (was_minimised || desktop_above_window(windows_, *desktop, window)) : was_minimised)
      layer_above_desktop(windows_, window);
  }
  if (flags.notes_open.load() && flags.notes_keep_on_top.load()) keep_on_top(host.native_window("notes"));
  if (flags.file_shelf_shown.load()) keep_on_top(host.native_window("file-shelf"));
}

}  // namespace pawvella
