// A snapshot of the top-level windows in stacking order, kept current from the events the server
// sends: _NET_CLIENT_LIST_STACKING under a window manager, else the root's children. Reading it costs
// no round trip while nothing changes; a change costs one pipelined round trip at the next sync.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/linux/x11_connection.h"
#include <utility>

#include "platform/window_system.h"

namespace pawvella::x11 {

class WindowStack {
 public:
  WindowStack(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms);

  // Reads the events that have arrived and refreshes what they touched.
  void sync();
  // Keeps a window that is not (yet) in the stack up to date as well (our own windows before the
  // window manager lists them).
  void track(xcb_window_t window);

  // Bottom to top.
  const std::vector<xcb_window_t>& order() const { return order_; }
  // None for a window that is neither in the stack nor tracked, or that is gone.
  std::optional<WindowFacts> facts(xcb_window_t window) const;
  xcb_window_t owner(xcb_window_t window) const;
  bool managed() const { return managed_; }  // a window manager runs
  xcb_window_t active_window() const { return active_; }
  // The lowest window of type DESKTOP, 0 when none.
  xcb_window_t desktop_window() const;
  bool showing_desktop() const { return showing_desktop_; }
  // The current desktop's work area, none when the window manager publishes none.
  std::optional<ScreenRect> work_area() const;
  // True once after the server reported a change of screens, outputs or monitors (and at first).
  bool take_screens_changed() { return std::exchange(screens_changed_, false); }

 private:
  enum Dirty : uint8_t { kProps = 1, kGeometry = 2, kMap = 4, kShape = 8, kFrame = 16, kAll = 31 };
  struct Entry {
    xcb_window_t frame = 0;  // the top-level ancestor (the window itself without a window manager)
    uint8_t dirty = kAll;
    bool gone = false;
    bool viewable = false;
    uint32_t wm_state = 0;
    std::optional<uint32_t> desktop;
    bool net_hidden = false;
    bool desktop_type = false;
    WindowFacts facts;
    xcb_window_t transient_for = 0;
    ScreenRect client;           // translated origin and size
    std::vector<ScreenRect> input_shape;  // the input region, relative to the client
    uint32_t extents[4] = {};    // left, right, top, bottom
  };

  void handle(const xcb_generic_event_t* event);
  void mark(xcb_window_t window, uint8_t bits);
  void refresh_root();
  void refresh_entries();
  void adopt(xcb_window_t window);
  void update_derived(Entry& entry) const;

  xcb_connection_t* c_;
  xcb_window_t root_;
  Atoms atoms_;
  uint8_t shape_event_ = 0;  // first event of the shape extension, 0 without it
  bool has_shape_ = false;
  bool has_res_ = false;
  bool has_randr_ = false;
  uint8_t randr_event_ = 0;
  bool screens_changed_ = true;

  bool root_dirty_ = true;
  bool managed_ = false;
  xcb_window_t active_ = 0;
  bool showing_desktop_ = false;
  uint32_t current_desktop_ = 0;
  std::vector<uint32_t> workarea_;
  std::vector<xcb_window_t> order_;
  std::unordered_map<xcb_window_t, Entry> entries_;
  std::unordered_map<xcb_window_t, xcb_window_t> frame_to_client_;
  std::unordered_set<xcb_window_t> tracked_;
  bool any_dirty_ = true;
};

}  // namespace pawvella::x11
