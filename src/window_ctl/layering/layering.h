// Pet window layering: kept above other windows without the focus, below its own overlays, back
// after show-desktop, and just below the working window when always-on-top is turned off. Sticky
// notes pinned to the desktop stay just above it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "window_ctl/window_ctl.h"

namespace pawvella {

// Flags other areas keep (notes, sticky notes, file shelf) and the watchers read.
struct LayeringFlags {
  struct Sticky {
    std::atomic<bool> has_note{false};
    std::atomic<bool> keep_on_top{false};
    std::atomic<bool> tearing_off{false};
  };
  std::array<Sticky, 6> sticky;  // slots 1 to 6
  std::atomic<bool> notes_open{false};
  std::atomic<bool> notes_keep_on_top{false};
  std::atomic<bool> file_shelf_shown{false};
};
LayeringFlags& layering_flags();

inline constexpr size_t kLayeringWalkLimit = 128;
inline constexpr size_t kDesktopWalkLimit = 512;
inline constexpr uint64_t kMinigameFixMs = 220;
inline constexpr uint64_t kLayeringSyncMs = 280;

// Stores always-on-top (raising its generation when on) and queues apply_desktop_layering.
void schedule_pet_layering(const WindowCtl& ctl, bool on_top, bool reassert);
// Main thread.
void apply_desktop_layering(const WindowCtl& ctl, WindowSystem& windows, bool on_top, bool reassert);
// Main thread; answers the overlay the pet was put beneath (0 when none).
NativeWindow apply_pet_layering(const WindowCtl& ctl, WindowSystem& windows, bool assert_topmost);
// The visible "snow-overlay", else the visible "quick-menu", else the visible, kept-above "notes".
NativeWindow topmost_overlay_window(WindowCtlHost& host, WindowSystem& windows);
// True at once when the window is kept above; otherwise asks for it (async answers false).
bool ensure_window_topmost(WindowSystem& windows, NativeWindow window, bool async);
// Has `window` fallen below the desktop window?
bool desktop_above_window(WindowSystem& windows, NativeWindow desktop, NativeWindow window);
// Puts the window just above the desktop (the window manager's below layer).
void layer_above_desktop(WindowSystem& windows, NativeWindow window);
// The window has the focus, or is shown and not covered by another program's window.
bool pet_window_on_screen(WindowCtlHost& host, WindowSystem& windows, const std::string& label);
bool is_own_or_shell(WindowSystem& windows, NativeWindow window);

// Main-thread steps other areas queue, by window label.
void set_window_rect_step(WindowCtlHost& host, const std::string& label, ScreenRect rect);
void overlay_to_front_step(WindowCtlHost& host, const std::string& label, bool show);
void set_window_topmost_step(WindowCtlHost& host, const std::string& label, bool on_top);
void tool_window_layer_step(WindowCtlHost& host, const std::string& label, bool on_top);
void sticky_layer_step(WindowCtlHost& host, const std::string& label, bool on_top);
void show_webview_topmost_step(WindowCtlHost& host, const std::string& label);
void show_webview_step(WindowCtlHost& host, const std::string& label);
void desktop_layer_step(WindowCtlHost& host, const std::string& label);
void bring_to_front_step(WindowCtlHost& host, const std::string& label);
void pet_layering_refresh_step(const WindowCtl& ctl);
void quick_menu_layering_step(const WindowCtl& ctl);

// The top-most keeper, run in every loop round (owned by the loop thread).
class TopmostKeeper {
 public:
  struct Options {
    // X11 isolates no input, so a program that stays above the pet is no sign of elevation; the
    // detection runs only where `report_elevated` is given.
    std::function<void()> report_elevated;
  };
  TopmostKeeper(WindowCtl ctl, WindowSystem& windows, uint64_t now, Options options);
  // restore_after_show_desktop with the round's full-screen-changed flag.
  void step(uint64_t now, bool fullscreen_changed);

 private:
  bool reassert_topmost(NativeWindow pet);
  WindowCtl ctl_;
  WindowSystem& windows_;
  Options options_;
  int64_t last_reassert_, last_check_, last_fix_;
  uint64_t seen_generation_ = 0;
  NativeWindow last_foreground_ = kNoWindow;
  bool clear_on_top_ = false;
  NativeWindow tracked_ = kNoWindow;
  uint32_t useless_ = 0;
  bool reasserted_ = false;
  bool quiet_ = false;
  NativeWindow elevated_window_ = kNoWindow;
  uint32_t elevated_count_ = 0;
  std::optional<int64_t> elevated_since_;
  bool elevated_reported_ = false;
};

// sync_notes_shelf_layering: stickies, notes and the file shelf, at most every 280 ms.
class LayeringSync {
 public:
  LayeringSync(WindowCtl ctl, WindowSystem& windows, uint64_t now);
  void step(uint64_t now);

 private:
  void keep_on_top(NativeWindow window);
  WindowCtl ctl_;
  WindowSystem& windows_;
  int64_t last_run_;
};

}  // namespace pawvella
