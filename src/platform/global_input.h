// Global keyboard, pointer and pen input from the window system, and the queries that go with it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/window_system.h"

namespace pawvella {

// A rectangle of the screen in physical pixels, as the pointer math wants it: width and height are at
// least 1, and the right and bottom edges belong to it.
struct ScreenArea {
  double left = 0, top = 0, width = 1, height = 1;
  bool contains(double x, double y) const { return x >= left && x <= left + width && y >= top && y <= top + height; }
  bool operator==(const ScreenArea&) const = default;
};

struct ForegroundWindow {
  NativeWindow window = 0;
  uint32_t pid = 0;    // 0 when unknown
  bool shell = false;  // the desktop, a panel or dock, or the window manager's own window
};

// Mouse buttons as the raw stream numbers them: 1 left, 2 middle, 3 right, 4 to 7 the wheel, 8 back, 9 forward.
struct RawInputReport {
  enum class Kind { kKey, kButton, kMotion } kind = Kind::kKey;
  uint32_t code = 0;  // key: the Linux input key code; button: its number
  bool press = false;
  double dx = 0, dy = 0;  // motion: raw deltas, or the position for absolute devices
  bool absolute = false;  // the device reports positions (tablet, touch screen)
  bool pen = false;       // the device is a pen, stylus, eraser or digitizer
};

// Queries on one connection; each thread uses its own instance.
class InputQueries {
 public:
  virtual ~InputQueries() = default;
  virtual std::optional<ScreenPoint> cursor() = 0;
  // Whether the key (Linux input code) or mouse button (raw number) is down right now.
  virtual bool key_down(uint32_t code) = 0;
  virtual bool button_down(uint32_t button) = 0;
  // The whole rectangle of the monitor nearest the point; none when there is no monitor list.
  virtual std::optional<ScreenArea> monitor_at(int32_t x, int32_t y) = 0;
  virtual ScreenArea primary_screen() = 0;
  virtual NativeWindow foreground() = 0;
  virtual ForegroundWindow foreground_details() = 0;
};

// The raw input stream of every keyboard and pointer, whatever window has the focus.
class RawInputSource {
 public:
  virtual ~RawInputSource() = default;
  // Waits up to `timeout` for the next report; none on time-out or when interrupted.
  virtual std::optional<RawInputReport> next(std::chrono::milliseconds timeout) = 0;
  // Makes a waiting next() return (from any thread).
  virtual void interrupt() = 0;
};

}  // namespace pawvella
