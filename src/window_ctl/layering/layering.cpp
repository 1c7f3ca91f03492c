#include "window_ctl/layering/layering.h"

#include <cmath>

#include "system/window_walk.h"
#include "tray/minigame_flags.h"
#include "window_ctl/pet_presence.h"
#include "window_ctl/pet_window.h"

namespace pawvella {
namespace {

bool any_minigame_open() {
  const MinigameOpenFlags& open = minigame_open_flags();
  return open.fishing.load() || open.restaurant.load() || open.rhythm.load();
}

bool visible(WindowSystem& windows, NativeWindow window) {
  const auto f = windows.facts(window);
  return f && f->viewable && !f->minimised;
}

void raise_topmost(WindowSystem& windows, NativeWindow window) {
  windows.set_state(window, WindowStateFlag::kAbove, true);
  windows.restack(window, kNoWindow, true);
}

}  // namespace

LayeringFlags& layering_flags() {
  static LayeringFlags flags;
  return flags;
}

void schedule_pet_layering(const WindowCtl& ctl, bool on_top, bool reassert) {
  ctl.state->always_on_top.store(on_top);
  if (on_top) ++ctl.state->always_on_top_generation;
  WindowCtl copy = ctl;
  ctl.host->run_on_main([copy, on_top, reassert] {
    apply_desktop_layering(copy, copy.host->main_windows(), on_top, reassert);
  });
}

void apply_desktop_layering(const WindowCtl& ctl, WindowSystem& windows, bool /*queued_on_top*/, bool reassert) {
  const bool on_top = ctl.state->always_on_top.load();
  const NativeWindow pet = ctl.host->native_window(kPetLabel);
  if (pet == kNoWindow) return;
  const auto facts = windows.facts(pet);
  if (on_top) {
    if (facts && facts->minimised && !pet_hidden_flag().load() && !any_minigame_open()) windows.restore_without_focus(pet);
    windows.set_state(pet, WindowStateFlag::kAbove, true);
    apply_pet_layering(ctl, windows, false);
    return;
  }
  const bool was_topmost = facts && facts->above;
  windows.set_state(pet, WindowStateFlag::kAbove, false);
  if (!was_topmost || !reassert || !facts || !facts->viewable || facts->minimised) return;
  const NativeWindow fg = windows.foreground();
  if (fg == kNoWindow || fg == pet) return;
  const auto f = windows.facts(fg);
  // The window the user works in; shell windows (panels, the desktop) are no anchor.
  if (f && f->viewable && !f->minimised && !f->above && !f->shell) windows.restack(pet, fg, false);
}

NativeWindow apply_pet_layering(const WindowCtl& ctl, WindowSystem& windows, bool assert_topmost) {
  const NativeWindow pet = ctl.host->native_window(kPetLabel);
  if (pet == kNoWindow) return kNoWindow;
  const NativeWindow overlay = topmost_overlay_window(*ctl.host, windows);
  const auto facts = windows.facts(pet);
  const bool pet_topmost = facts && facts->above;
  if (assert_topmost && pet_topmost) return overlay;
  if (overlay != kNoWindow && ensure_window_topmost(windows, overlay, false)) {
    if (!pet_topmost) windows.set_state(pet, WindowStateFlag::kAbove, true);
    windows.restack(pet, overlay, false);
    return overlay;
  }
  raise_topmost(windows, pet);
  return overlay;
}

NativeWindow topmost_overlay_window(WindowCtlHost& host, WindowSystem& windows) {
  for (const char* label : {"snow-overlay", "quick-menu"}) {
    const NativeWindow w = host.native_window(label);
    if (w != kNoWindow && visible(windows, w)) return w;
  }
  const NativeWindow notes = host.native_window("notes");
  if (notes != kNoWindow) {
    const auto f = windows.facts(notes);
    if (f && f->viewable && !f->minimised && f->above) return notes;
  }
  return kNoWindow;
}

bool ensure_window_topmost(WindowSystem& windows, NativeWindow window, bool async) {
  const auto f = windows.facts(window);
  if (f && f->above) return true;
  raise_topmost(windows, window);
  // The window manager applies the state later; the answer is "not yet" for an asynchronous request
  // and, synchronously, what the request could be sent as.
  return !async && f.has_value();
}

bool desktop_above_window(WindowSystem& windows, NativeWindow desktop, NativeWindow window) {
  if (desktop == kNoWindow || window == kNoWindow || desktop == window) return false;
  bool found = false;
  windows.walk_above(window, kDesktopWalkLimit, [&](NativeWindow id, const WindowFacts&) {
    found = id == desktop;
    return !found;
  });
  return found;
}

void layer_above_desktop(WindowSystem& windows, NativeWindow window) {
  const auto f = windows.facts(window);
  if (f && f->above) windows.set_state(window, WindowStateFlag::kAbove, false);
  windows.set_state(window, WindowStateFlag::kBelow, true);
}

bool is_own_or_shell(WindowSystem& windows, NativeWindow window) {
  const auto f = windows.facts(window);
  return !f || f->pid == 0 || f->pid == windows.own_pid() || f->shell;
}

bool pet_window_on_screen(WindowCtlHost& host, WindowSystem& windows, const std::string& label) {
  const NativeWindow window = host.native_window(label);
  if (window == kNoWindow) return false;
  if (windows.foreground() == window) return true;
  const auto f = windows.facts(window);
  if (!f || !f->viewable || f->minimised || !f->rect) return false;
  return !rect_occluded_by_higher_window(windows, window, host.native_window(kPetLabel), true, *f->rect);
}

void set_window_rect_step(WindowCtlHost& host, const std::string& label, ScreenRect rect) {
  host.set_outer_position(label, {rect.left, rect.top});
  const double scale = host.scale_factor(label).value_or(1.0);
  host.set_logical_size(label, static_cast<int>(std::lround(static_cast<double>(rect.width()) / scale)),
                        static_cast<int>(std::lround(static_cast<double>(rect.height()) / scale)));
  host.set_webview_zoom(label, 1.0);
}

void overlay_to_front_step(WindowCtlHost& host, const std::string& label, bool show) {
  WindowSystem& windows = host.main_windows();
  const NativeWindow window = host.native_window(label);
  if (window != kNoWindow) windows.set_click_through(window, true);
  if (show) {
    host.show(label);
    host.set_webview_zoom(label, 1.0);
  }
  if (window == kNoWindow) return;
  windows.set_state(window, WindowStateFlag::kAbove, true);
  const NativeWindow menu = host.native_window("quick-menu");
  if (menu != kNoWindow && visible(windows, menu))
    windows.restack(window, menu, false);
  else
    windows.restack(window, kNoWindow, true);
}

void set_window_topmost_step(WindowCtlHost& host, const std::string& label, bool on_top) {
  const NativeWindow window = host.native_window(label);
  if (window == kNoWindow) return;
  WindowSystem& windows = host.main_windows();
  if (on_top)
    raise_topmost(windows, window);
  else
    windows.set_state(window, WindowStateFlag::kAbove, false);
}

void tool_window_layer_step(WindowCtlHost& host, const std::string& label, bool on_top) {
  const NativeWindow window = host.native_window(label);
  if (window == kNoWindow) return;
  WindowSystem& windows = host.main_windows();
  windows.set_state(window, WindowStateFlag::kSkipTaskbar, true);
  if (on_top) {
    windows.set_state(window, WindowStateFlag::kBelow, false);
    raise_topmost(windows, window);
  } else {
    layer_above_desktop(windows, window);
  }
}

void sticky_layer_step(WindowCtlHost& host, const std::string& label, bool on_top) {
  const NativeWindow window = host.native_window(label);
  if (window == kNoWindow) return;
  WindowSystem& windows = host.main_windows();
  const auto f = windows.facts(window);
  const bool was_hidden = !f || !f->viewable || f->minimised;
  if (was_hidden) windows.restore_without_focus(window);
  if (on_top) {
    if (was_hidden || !(f && f->above)) {
      windows.set_state(window, WindowStateFlag::kBelow, false);
      raise_topmost(windows, window);
    }
  } else if (was_hidden || desktop_above_window(windows, windows.desktop_window(), window)) {
    layer_above_desktop(windows, window);
  }
}

void show_webview_topmost_step(WindowCtlHost& host, const std::string& label) {
  host.set_webview_visible(label, true);
  host.show(label);
  const NativeWindow window = host.native_window(label);
  if (window != kNoWindow) raise_topmost(host.main_windows(), window);
}

void show_webview_step(WindowCtlHost& host, const std::string& label) { host.set_webview_visible(label, true); }

void desktop_layer_step(WindowCtlHost& host, const std::string& label) {
  const NativeWindow window = host.native_window(label);
  if (window != kNoWindow) layer_above_desktop(host.main_windows(), window);
}

void bring_to_front_step(WindowCtlHost& host, const std::string& label) {
  const NativeWindow window = host.native_window(label);
  if (window != kNoWindow) {
    WindowSystem& windows = host.main_windows();
    windows.restore_without_focus(window);
    windows.restack(window, kNoWindow, true);
  }
  host.focus(label);
}

void pet_layering_refresh_step(const WindowCtl& ctl) {
  schedule_pet_layering(ctl, ctl.state->always_on_top.load(), true);
}

void quick_menu_layering_step(const WindowCtl& ctl) {
  if (!ctl.state) {
    apply_pet_layering(ctl, ctl.host->main_windows(), false);
    return;
  }
  schedule_pet_layering(ctl, ctl.state->always_on_top.load(), true);
}

}  // namespace pawvella
