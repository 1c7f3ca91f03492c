#include "input_hook/elevated_window_detector.h"

#include <cmath>

namespace pawvella {
namespace {

constexpr double kMinStep = 2;
constexpr double kMinDistance = 60;
constexpr uint32_t kMinSteps = 3;
constexpr std::chrono::milliseconds kMinStreak{800};
constexpr std::chrono::milliseconds kQuietRaw{400};
constexpr std::chrono::seconds kPointerSeenWithin{120};

}  // namespace

void ElevatedWindowDetector::reset_streak() {
  streak_start_.reset();
  steps_ = 0;
  distance_ = 0;
}

void ElevatedWindowDetector::note_raw_input(RawInputKind kind, NativeWindow window, SteadyTime now) {
  if (kind == RawInputKind::kPointer) last_pointer_raw_ = now;
  last_raw_ = now;
  if (window != 0) {
    watched_ = window;
    raw_seen_ = true;
  }
  reset_streak();
}

bool ElevatedWindowDetector::feed(NativeWindow window, bool excluded, bool passthrough, ScreenPoint point,
                                  SteadyTime now) {
  if (fired_) return false;
  if (window == 0 || excluded || window != watched_) {
    watched_ = (window == 0 || excluded) ? 0 : window;
    raw_seen_ = false;
    reset_streak();
    last_point_ = point;
    return false;
  }
  if (raw_seen_) {
    last_point_ = point;
    return false;
  }
  if (!passthrough) {
    if (!last_pointer_raw_) {
      last_point_ = point;
      return false;
    }
    if (now - *last_pointer_raw_ > kPointerSeenWithin) {
      reset_streak();
      last_point_ = point;
      return false;
    }
  }
  if (last_raw_ && now - *last_raw_ < kQuietRaw) {
    reset_streak();
    last_point_ = point;
    return false;
  }
  if (last_point_) {
    const double d = std::hypot(double(point.x) - last_point_->x, double(point.y) - last_point_->y);
    if (d >= kMinStep) {
      if (!streak_start_) streak_start_ = now;
      ++steps_;
      distance_ += d;
    }
  }
  last_point_ = point;
  if (streak_start_ && now - *streak_start_ >= kMinStreak && steps_ >= kMinSteps &&
      (!last_raw_ || now - *last_raw_ >= kMinStreak) && distance_ >= kMinDistance) {
    fired_ = true;
    return true;
  }
  return false;
}

ClassifiedForeground classify_foreground_window(const ForegroundWindow& front, uint32_t own_pid) {
  const bool excluded = front.window == 0 || front.pid == 0 || front.pid == own_pid || front.shell;
  return {front.window, excluded};
}

}  // namespace pawvella
