// The window system as window control sees it: pointer, top-level windows, monitors, and the
// asynchronous requests that move, shape and stack windows. One instance per thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pawvella {

using NativeWindow = uint32_t;  // an X window id; 0 is none
inline constexpr NativeWindow kNoWindow = 0;

struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// Physical screen pixels; right and bottom are exclusive.
struct ScreenRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int64_t width() const { return int64_t{right} - left; }
  int64_t height() const { return int64_t{bottom} - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(ScreenPoint p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
  bool operator==(const ScreenRect&) const = default;
};

struct MonitorInfo {
  ScreenRect bounds;
  ScreenRect work;  // bounds ∩ the desktop's work area; the bounds when that is empty
  double scale = 1.0;
  bool primary = false;
  std::string name;
};

struct PointerState {
  ScreenPoint position;
  bool left = false;
  bool right = false;
  bool middle = false;
  bool any_button() const { return left || right || middle; }
};

// What is known of one top-level window.
struct WindowFacts {
  bool viewable = false;           // mapped and on screen
  bool minimised = false;          // iconified, or hidden by the window manager (show desktop)
  bool other_desktop = false;      // on a workspace other than the current one
  bool input_transparent = false;  // an empty input region: clicks pass through it
  bool tool = false;               // a utility, toolbar, menu, tooltip or notification window
  bool above = false;              // kept above ordinary windows
  bool fullscreen = false;         // the window asked for full screen
  bool shell = false;              // a desktop or dock (panel) window
  bool named = true;               // it carries a class or a window type (unnamed windows count as covering)
  bool override_redirect = false;  // placed by its program without the window manager (menus, overlays)
  uint8_t opacity = 255;           // the compositor's opacity, 0..255
  uint32_t pid = 0;                // owning process, 0 when unknown
  std::optional<ScreenRect> rect;  // the outer frame
  // Where a window whose input region is only part of it takes the pointer, in screen coordinates;
  // empty when the region is empty (input_transparent) or the whole window.
  std::vector<ScreenRect> input_region;
};

enum class WindowStateFlag : uint8_t { kAbove, kBelow, kSkipTaskbar };

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // --- reads (each may cost a server round trip) ---
  virtual std::optional<PointerState> pointer() = 0;
  // The active window, else the window with the input focus; 0 when none.
  virtual NativeWindow foreground() = 0;
  // None when the window does not exist (any more).
  virtual std::optional<WindowFacts> facts(NativeWindow window) = 0;
  // Visits the top-level windows above `window`, nearest first, at most `limit` of them, until the
  // visitor answers false. Answers false when `window` is not in the stack.
  virtual bool walk_above(NativeWindow window, size_t limit,
                          const std::function<bool(NativeWindow, const WindowFacts&)>& visit) = 0;
  // Visits the top-level windows front first, at most `limit` of them, until the visitor answers false.
  virtual void walk_from_top(size_t limit, const std::function<bool(NativeWindow, const WindowFacts&)>& visit) = 0;
  // The window this one is transient for (its owner), 0 when none.
  virtual NativeWindow owner(NativeWindow window) = 0;
  // The desktop (type DESKTOP) window, 0 when none.
  virtual NativeWindow desktop_window() = 0;
  virtual std::vector<MonitorInfo> monitors() = 0;
  virtual bool showing_desktop() = 0;
  virtual uint32_t own_pid() const = 0;

  // --- requests (queued to the server, never waited for; false when they cannot be sent) ---
  // An empty input region (click-through) or the whole window.
  virtual bool set_click_through(NativeWindow window, bool click_through) = 0;
  // Only these rectangles (window-relative physical pixels) take the pointer; none: click-through.
  virtual bool set_input_region(NativeWindow window, const std::vector<ScreenRect>& rects) = 0;
  // Moves the outer frame's top-left corner; size, stacking and focus stay.
  virtual bool move_window(NativeWindow window, ScreenPoint outer) = 0;
  virtual bool set_state(NativeWindow window, WindowStateFlag flag, bool on) = 0;
  // Restacks `window` directly above or below `sibling`; sibling 0 with above = top of its layer.
  virtual bool restack(NativeWindow window, NativeWindow sibling, bool above) = 0;
  // Brings a minimised or hidden-by-show-desktop window back without giving it the focus (a window
  // that refuses input focus keeps it off).
  virtual bool restore_without_focus(NativeWindow window) = 0;
  // Sends what is queued.
  virtual void flush() = 0;
};

// Opens window systems for threads; each call gives an instance with its own server connection.
using WindowSystemFactory = std::function<std::unique_ptr<WindowSystem>()>;

}  // namespace pawvella
