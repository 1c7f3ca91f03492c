#include "input_hook/raw_input_sink.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "input_hook/key_names.h"

namespace pawvella {
namespace {

constexpr std::chrono::milliseconds kHeldKeyRepeatWindow{2500};
constexpr uint64_t kForegroundCheckMs = 80;
constexpr uint64_t kMotionMergeMs = 11;
constexpr uint64_t kPenReportGapMs = 16;
constexpr std::chrono::milliseconds kPenRecent{220};

struct ButtonName {
  uint32_t number;
  const char* name;
};
constexpr std::array<ButtonName, 5> kButtons{{{1, "left"}, {3, "right"}, {2, "middle"}, {8, "x1"}, {9, "x2"}}};

const char* button_name(uint32_t number) {
  for (const ButtonName& b : kButtons)
    if (b.number == number) return b.name;
  return nullptr;
}

uint32_t button_number(const std::string& name) {
  for (const ButtonName& b : kButtons)
    if (name == b.name) return b.number;
  return 0;
}

int32_t saturating_add(int32_t a, int64_t b) {
  const int64_t sum = int64_t(a) + b;
  return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t to_delta(double value) {
  if (!std::isfinite(value)) return 0;
  return int32_t(std::clamp(std::lround(value), long(std::numeric_limits<int32_t>::min()),
                            long(std::numeric_limits<int32_t>::max())));
}

}  // namespace

RawInputSink::RawInputSink(InputHookState& input, PetWindowLink& pet, InputEventQueue& queue, Clock& clock,
                           RawInputSinkOptions options)
    : input_(input), pet_(pet), queue_(queue), clock_(clock), options_(std::move(options)), start_(clock.now()) {}

uint64_t RawInputSink::stamp_of(SteadyTime at) const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at - start_).count();
  return ms < 0 ? 1 : uint64_t(ms) + 1;
}

uint64_t RawInputSink::stamp() const { return stamp_of(clock_.now()); }

void RawInputSink::on_report(const RawInputReport& report, InputQueries& queries) {
  switch (report.kind) {
    case RawInputReport::Kind::kKey: on_key(report.code, report.press, queries); break;
    case RawInputReport::Kind::kButton: on_button(report.code, report.press, queries); break;
    case RawInputReport::Kind::kMotion:
      if (report.pen)
        on_pen_motion(queries);
      else
        on_motion(report, queries);
      break;
  }
}

void RawInputSink::foreground_check(RawInputKind kind, std::optional<NativeWindow> known, InputQueries& queries) {
  if (options_.elevated) return;
  const uint64_t now = stamp();
  if (kind == RawInputKind::kPointer) {
    const uint64_t last = last_foreground_check_.load();
    if (last != 0 && now - last < kForegroundCheckMs) return;
  }
  last_foreground_check_.store(now);
  const NativeWindow front = known ? *known : queries.foreground();
  std::lock_guard lock(detector_mutex);
  detector.note_raw_input(kind, front, clock_.now());
}

void RawInputSink::note_focus(NativeWindow front) {
  {
    std::lock_guard lock(focus_mutex_);
    if (focus_ == front) return;
    focus_ = front;
  }
  std::lock_guard lock(keys_mutex_);
  keys_.key_codes.clear();
  const bool privacy = input_.keys_in_privacy_form();
  for (const auto& [code, at] : keys_.pressed) queue_.push(build_key_event(privacy, "key_up", code));
  keys_.pressed.clear();
}

void RawInputSink::release_keys_on_focus_change(InputQueries& queries) { note_focus(queries.foreground()); }

void RawInputSink::on_key(uint32_t code, bool press, InputQueries& queries) {
  input_.input_event_count.fetch_add(1);
  modifiers_.note(code, press);
  const NativeWindow front = queries.foreground();
  foreground_check(RawInputKind::kKeyboard, front, queries);
  note_focus(front);

  const auto name = evdev_key_name(code);
  if (!name) return;
  const std::string key(*name);
  const bool has_virtual_key = key_code_to_virtual_key(key).has_value();
  bool emit = true;
  {
    std::lock_guard lock(keys_mutex_);
    if (!press) {
      keys_.pressed.erase(key);
      keys_.key_codes.erase(key);
    } else {
      const SteadyTime now = clock_.now();
      auto held = keys_.pressed.find(key);
      // The key state is asked only for a key already held (an auto-repeat or a lost release).
      const bool repeat = held != keys_.pressed.end() &&
                          (now - held->second < kHeldKeyRepeatWindow || (has_virtual_key && queries.key_down(code)));
      if (repeat) {
        emit = false;
      } else {
        keys_.pressed[key] = now;
      }
      if (has_virtual_key) keys_.key_codes[key] = code;
    }
  }
  if (!emit) return;
  const bool privacy = input_.keys_in_privacy_form();
  if (!press) {
    queue_.push(build_key_event(privacy, "key_up", key));
    return;
  }
  if (auto action = match_hotkey(input_, key, hotkey_modifiers(modifiers_.keys()))) {
    GlobalInputEvent event{"hotkey_action"};
    event.code = std::move(*action);
    queue_.push(std::move(event));
    return;
  }
  queue_.push(build_key_event(privacy, "key_down", key));
}

bool RawInputSink::pen_recently_active() {
  std::unique_lock lock(pen_mutex_, std::try_to_lock);
  return lock.owns_lock() && pen_at_ && clock_.now() - *pen_at_ <= kPenRecent;
}

void RawInputSink::on_button(uint32_t button, bool press, InputQueries& queries) {
  foreground_check(RawInputKind::kPointer, std::nullopt, queries);
  const bool wheel = button >= 4 && button <= 7;
  const char* name = button_name(button);
  if (wheel) {
    if (press) input_.input_event_count.fetch_add(1);
    return;
  }
  if (!name) return;
  input_.input_event_count.fetch_add(1);
  const bool tablet = pen_recently_active();
  {
    std::lock_guard lock(buttons_mutex_);
    if (press)
      buttons_[name] = clock_.now();
    else
      buttons_.erase(name);
  }
  if (press && button <= 3 && !pet_.game_passthrough() && options_.cursor_animation_on &&
      options_.cursor_animation_on() && options_.notify_cursor_click)
    options_.notify_cursor_click();
  GlobalInputEvent event{press ? "mouse_down" : "mouse_up"};
  event.button = name;
  event.is_tablet = tablet;
  queue_.push(std::move(event));
}

ScreenArea RawInputSink::cached_monitor(ScreenPoint point, InputQueries& queries) {
  std::lock_guard lock(monitor_mutex);
  return monitors.rect_at(point, clock_.now(), [&](ScreenPoint p) { return monitor_rect_at_point(queries, p); });
}

void RawInputSink::on_motion(const RawInputReport& report, InputQueries& queries) {
  foreground_check(RawInputKind::kPointer, std::nullopt, queries);
  int32_t dx = to_delta(report.dx), dy = to_delta(report.dy);
  if (dx == 0 && dy == 0) return;
  const uint64_t now = stamp();
  last_raw_motion_.store(now);
  const uint64_t processed = last_processed_motion_.load();
  if (!report.absolute && processed != 0 && now - processed <= kMotionMergeMs) {
    pending_dx_.store(saturating_add(pending_dx_.load(), dx));
    pending_dy_.store(saturating_add(pending_dy_.load(), dy));
    return;
  }
  last_processed_motion_.store(now);
  if (!report.absolute) {
    dx = saturating_add(dx, pending_dx_.exchange(0));
    dy = saturating_add(dy, pending_dy_.exchange(0));
  }
  const std::optional<ScreenPoint> cursor = queries.cursor();
  const ScreenArea rect = cursor ? cached_monitor(*cursor, queries) : queries.primary_screen();
  std::lock_guard lock(pointer_mutex);
  if (auto position = pointer.update_relative(cursor, dx, dy, report.absolute, rect, clock_.now()))
    emit_mouse_move(*position, rect);
}

void RawInputSink::on_pen_motion(InputQueries& queries) {
  const uint64_t now = stamp();
  const uint64_t last = last_pen_report_.load();
  if (last != 0 && now - last < kPenReportGapMs) return;
  last_pen_report_.store(now);
  foreground_check(RawInputKind::kPointer, std::nullopt, queries);
  {
    std::lock_guard lock(pen_mutex_);
    pen_at_ = clock_.now();
  }
  const std::optional<ScreenPoint> cursor = queries.cursor();
  if (!cursor) return;
  const ScreenArea rect = cached_monitor(*cursor, queries);
  std::lock_guard lock(pointer_mutex);
  if (auto position = pointer.update_absolute(*cursor, rect, clock_.now())) emit_mouse_move(*position, rect);
}

void RawInputSink::emit_mouse_move(PointerPosition position, const ScreenArea& rect) {
  GlobalInputEvent event{"mouse_move"};
  event.x = std::clamp(position.x - rect.left, 0.0, rect.width);
  event.y = std::clamp(position.y - rect.top, 0.0, rect.height);
  if (auto pet = pet_.try_pet_rect()) {
    const double scale = std::max(pet->scale, 0.1);
    event.rel_x = (position.x - pet->left) / scale;
    event.rel_y = (position.y - pet->top) / scale;
  }
  event.screen_w = std::max(rect.width, 1.0);
  event.screen_h = std::max(rect.height, 1.0);
  event.is_tablet = pen_recently_active();
  queue_.push(std::move(event));
}

void RawInputSink::release_stale_keys(InputQueries& queries) {
  struct Candidate {
    std::string code;
    SteadyTime at;
    uint32_t key_code;
  };
  std::vector<Candidate> candidates;
  {
    std::unique_lock lock(keys_mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    const SteadyTime now = clock_.now();
    for (const auto& [code, at] : keys_.pressed) {
      auto key_code = keys_.key_codes.find(code);
      if (now - at >= kHeldKeyRepeatWindow && key_code != keys_.key_codes.end())
        candidates.push_back({code, at, key_code->second});
    }
  }
  std::vector<std::pair<std::string, SteadyTime>> stale;
  for (const Candidate& c : candidates)
    if (!queries.key_down(c.key_code)) stale.emplace_back(c.code, c.at);
  if (stale.empty()) return;
  std::lock_guard lock(keys_mutex_);
  const bool privacy = input_.keys_in_privacy_form();
  for (const auto& [code, at] : stale) {
    auto held = keys_.pressed.find(code);
    if (held == keys_.pressed.end() || held->second != at) continue;
    keys_.pressed.erase(held);
    keys_.key_codes.erase(code);
    queue_.push(build_key_event(privacy, "key_up", code));
  }
}

void RawInputSink::release_stale_buttons(std::chrono::milliseconds age, InputQueries& queries) {
  std::vector<std::pair<std::string, SteadyTime>> old, up;
  {
    std::unique_lock lock(buttons_mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return;
    const SteadyTime now = clock_.now();
    for (const auto& [name, at] : buttons_)
      if (now - at >= age) old.emplace_back(name, at);
  }
  for (const auto& entry : old)
    if (!queries.button_down(button_number(entry.first))) up.push_back(entry);
  if (up.empty()) return;
  std::lock_guard lock(buttons_mutex_);
  for (const auto& [name, at] : up) {
    auto held = buttons_.find(name);
    if (held == buttons_.end() || held->second != at) continue;
    buttons_.erase(held);
    GlobalInputEvent event{"mouse_up"};
    event.button = name;
    queue_.push(std::move(event));
  }
}

}  // namespace pawvella
