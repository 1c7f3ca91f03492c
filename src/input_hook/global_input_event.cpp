#include "input_hook/global_input_event.h"

#include "input_hook/key_names.h"

namespace pawvella {

nlohmann::ordered_json GlobalInputEvent::to_json() const {
  nlohmann::ordered_json out;
  out["kind"] = kind;
  if (code) out["code"] = *code;
  if (side) out["side"] = *side;
  if (button) out["button"] = *button;
  const std::pair<const char*, const std::optional<double>*> numbers[] = {
      {"x", &x}, {"y", &y}, {"relX", &rel_x}, {"relY", &rel_y}, {"screenW", &screen_w}, {"screenH", &screen_h}};
  for (const auto& [key, value] : numbers)
    if (*value) out[key] = **value;
  if (is_tablet) out["isTablet"] = true;
  return out;
}

GlobalInputEvent build_key_event(bool privacy, std::string_view kind, std::string_view code) {
  GlobalInputEvent event{std::string(kind)};
  if (privacy)
    event.side.emplace(1, is_left_hand_key(code) ? 'R' : 'L');
  else
    event.code = std::string(code);
  return event;
}

void InputEventQueue::push(GlobalInputEvent event) {
  if (event.kind == "mouse_move") {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || closed_) return;
    latest_move_ = std::move(event);
    lock.unlock();
    ready_.notify_one();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    while (buffer_.size() >= kInputQueueLimit) buffer_.pop_front();
    buffer_.push_back(std::move(event));
  }
  ready_.notify_one();
}

std::optional<GlobalInputEvent> InputEventQueue::take_locked() {
  if (!buffer_.empty()) {
    GlobalInputEvent event = std::move(buffer_.front());
    buffer_.pop_front();
    return event;
  }
  if (latest_move_) {
    GlobalInputEvent event = std::move(*latest_move_);
    latest_move_.reset();
    return event;
  }
  return std::nullopt;
}

std::optional<GlobalInputEvent> InputEventQueue::pop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (closed_) return std::nullopt;
    if (auto event = take_locked()) return event;
    ready_.wait(lock);
  }
}

std::optional<GlobalInputEvent> InputEventQueue::try_pop() {
  std::lock_guard lock(mutex_);
  if (closed_) return std::nullopt;
  return take_locked();
}

void InputEventQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

size_t InputEventQueue::queued() const {
  std::lock_guard lock(mutex_);
  return buffer_.size();
}

}  // namespace pawvella
