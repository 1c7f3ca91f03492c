/*
 * Answers input queries from state that the setters replace under a mutex, and hands raw reports
 * out of a separate queue, oldest first. The two classes share nothing: setting a key produces no
 * report, and pushing a report changes no key, button or cursor.
 */
#include "platform/fake/fake_input.h"

#include <cmath>
#include <limits>

namespace pawvella {

std::optional<ScreenPoint> FakeInputQueries::cursor() {
  std::lock_guard lock(mutex_);
  return cursor_;
}

bool FakeInputQueries::key_down(uint32_t code) {
  std::lock_guard lock(mutex_);
  return keys_.count(code) != 0;
}

bool FakeInputQueries::button_down(uint32_t button) {
  std::lock_guard lock(mutex_);
  return buttons_.count(button) != 0;
}

std::optional<ScreenArea> FakeInputQueries::monitor_at(int32_t x, int32_t y) {
  std::lock_guard lock(mutex_);
  ++lookups_;
  std::optional<ScreenArea> best;
  double best_distance = std::numeric_limits<double>::infinity();
  for (const ScreenArea& m : monitors_) {
    // Distance past the nearest edge on each axis, zero inside or on the edge. For the default
    // 1920 by 1080 monitor, the point 1923, 1084 gives dx 3 and dy 4, so std::hypot yields 5.
    const double dx = x < m.left ? m.left - x : (x > m.left + m.width ? x - m.left - m.width : 0);
    const double dy = y < m.top ? m.top - y : (y > m.top + m.height ? y - m.top - m.height : 0);
    // Strictly less, so on a tie, such as a point on a shared edge, the monitor listed first wins.
    if (const double d = std::hypot(dx, dy); d < best_distance) {
      best_distance = d;
      best = m;
    }
  }
  return best;
}

ScreenArea FakeInputQueries::primary_screen() {
  std::lock_guard lock(mutex_);
  // Takes only the size of the first monitor and puts it at the origin, whatever its own left and
  // top.
  return monitors_.empty() ? ScreenArea{} : ScreenArea{0, 0, monitors_.front().width, monitors_.front().height};
}

NativeWindow FakeInputQueries::foreground() {
  std::lock_guard lock(mutex_);
  return front_.window;
}

ForegroundWindow FakeInputQueries::foreground_details() {
  std::lock_guard lock(mutex_);
  return front_;
}

void FakeInputQueries::set_cursor(std::optional<ScreenPoint> point) {
  std::lock_guard lock(mutex_);
  cursor_ = point;
}

void FakeInputQueries::set_key(uint32_t code, bool down) {
  std::lock_guard lock(mutex_);
  if (down)
    keys_.insert(code);
  else
    keys_.erase(code);
}

void FakeInputQueries::set_button(uint32_t button, bool down) {
  std::lock_guard lock(mutex_);
  if (down)
    buttons_.insert(button);
  else
    buttons_.erase(button);
}

void FakeInputQueries::set_monitors(std::vector<ScreenArea> monitors) {
  std::lock_guard lock(mutex_);
  monitors_ = std::move(monitors);
}

void FakeInputQueries::set_foreground(ForegroundWindow front) {
  std::lock_guard lock(mutex_);
  front_ = front;
}

int FakeInputQueries::monitor_lookups() const {
  std::lock_guard lock(mutex_);
  return lookups_;
}

std::optional<RawInputReport> FakeRawInputSource::next(std::chrono::milliseconds) {
  std::lock_guard lock(mutex_);
  // Answers at once and ignores the timeout, so a caller polling in a loop is not slowed down
  // here.
  if (reports_.empty()) return std::nullopt;
  RawInputReport report = reports_.front();
  reports_.pop_front();
  return report;
}

// Nothing to wake, since next() does not wait for reports.
void FakeRawInputSource::interrupt() {}

void FakeRawInputSource::push(RawInputReport report) {
  std::lock_guard lock(mutex_);
  reports_.push_back(report);
}

}  // namespace pawvella
