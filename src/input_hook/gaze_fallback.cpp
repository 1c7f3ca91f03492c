#include "input_hook/gaze_fallback.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kHousekeeping{500};
constexpr milliseconds kStaleButtons{400};
constexpr uint64_t kQuietRawMs = 80;
constexpr milliseconds kRawPrecedence{80};
constexpr uint64_t kPrivilegeQuietMs = 250;
constexpr milliseconds kPrivilegeCheck{250};
constexpr milliseconds kFastSleep{25};
constexpr milliseconds kSlowSleep{80};
constexpr milliseconds kFastAfterChange{400};
constexpr milliseconds kUnseenSleep{250};

}  // namespace

GazeFallback::GazeFallback(RawInputSink& sink, InputQueries& queries, std::function<void()> on_detected)
    : sink_(sink),
      queries_(queries),
      on_detected_(std::move(on_detected)),
      last_housekeeping_(sink.now()),
      last_privilege_check_(sink.now()),
      last_cursor_change_(sink.now()) {}

milliseconds GazeFallback::pass() {
  SteadyTime now = sink_.now();
  if (now - last_housekeeping_ >= kHousekeeping) {
    sink_.release_keys_on_focus_change(queries_);
    sink_.release_stale_keys(queries_);
    sink_.release_stale_buttons(kStaleButtons, queries_);
    last_housekeeping_ = now;
  }

  // Nobody sees the gaze: only the held tables are kept; raw motion still reaches the pet at once.
  if (sink_.pet().pet_unseen()) {
    last_polled_.reset();
    return kUnseenSleep;
  }

  const uint64_t last_raw = sink_.last_raw_motion_stamp();
  const uint64_t stamp = sink_.stamp_of(now);
  const bool quiet = last_raw == 0 || stamp - last_raw >= kQuietRawMs;
  const std::optional<ScreenPoint> point = quiet ? queries_.cursor() : std::nullopt;
  if (!point) return kSlowSleep;

  if (!last_polled_ || *last_polled_ != *point) {
    std::unique_lock lock(sink_.pointer_mutex, std::try_to_lock);
    if (lock.owns_lock()) {
      VirtualPointer& pointer = sink_.pointer;
      const bool raw_recent = pointer.last_update() && now - *pointer.last_update() < kRawPrecedence;
      const bool unmoved = pointer.initialised() && pointer.real_point() == *point;
      if (!raw_recent && !unmoved) {
        ScreenArea rect;
        if (std::unique_lock cache(sink_.monitor_mutex, std::try_to_lock); cache.owns_lock())
          rect = sink_.monitors.rect_at(*point, now, [&](ScreenPoint p) { return monitor_rect_at_point(queries_, p); });
        else
          rect = monitor_rect_at_point(queries_, *point);
        if (auto position = pointer.update_absolute(*point, rect, now)) sink_.emit_mouse_move(*position, rect);
      }
    }
    last_cursor_change_ = now;
  }

  const bool raw_quiet_long = last_raw == 0 || stamp - last_raw >= kPrivilegeQuietMs;
  if (raw_quiet_long && !sink_.elevated() && !sink_.input().detected_elevated_window.load() &&
      now - last_privilege_check_ >= kPrivilegeCheck) {
    const ClassifiedForeground front = classify_foreground_window(queries_.foreground_details(), sink_.own_pid());
    const bool passthrough = sink_.pet().game_passthrough();
    bool fired = false;
    if (std::unique_lock lock(sink_.detector_mutex, std::try_to_lock); lock.owns_lock())
      fired = sink_.detector.feed(front.window, front.excluded, passthrough, *point, now);
    if (fired && on_detected_) on_detected_();
    last_privilege_check_ = now;
  }

  last_polled_ = point;
  return now - last_cursor_change_ < kFastAfterChange ? kFastSleep : kSlowSleep;
}

}  // namespace pawvella
