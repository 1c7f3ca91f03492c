// The payload of "global-input" and the queue that carries it from the producers to the emitter.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace pawvella {

struct GlobalInputEvent {
  GlobalInputEvent() = default;
  explicit GlobalInputEvent(std::string event_kind) : kind(std::move(event_kind)) {}

  std::string kind;  // key_down, key_up, hotkey_action, mouse_down, mouse_up, mouse_move
  std::optional<std::string> code;
  std::optional<std::string> side;
  std::optional<std::string> button;
  std::optional<double> x, y, rel_x, rel_y, screen_w, screen_h;
  bool is_tablet = false;

  // The page's form: keys in their fixed order, absent values left out.
  nlohmann::ordered_json to_json() const;
  bool operator==(const GlobalInputEvent&) const = default;
};

// A key event: in privacy form only the hand ("R" for the left-hand keys, else "L"), never the code.
GlobalInputEvent build_key_event(bool privacy, std::string_view kind, std::string_view code);

inline constexpr size_t kInputQueueLimit = 512;

// Many producers, one consumer. Key and button events queue up to the limit (the oldest are lost
// first); pointer moves only replace one latest-move slot and never wait for the lock.
class InputEventQueue {
 public:
  void push(GlobalInputEvent event);
  // Waits for an event; queued events go out before the pending move. None once closed.
  std::optional<GlobalInputEvent> pop();
  // The next event without waiting, in pop's order.
  std::optional<GlobalInputEvent> try_pop();
  // Ends pop for good (the emitter then stops).
  void close();
  size_t queued() const;

 private:
  std::optional<GlobalInputEvent> take_locked();

  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<GlobalInputEvent> buffer_;
  std::optional<GlobalInputEvent> latest_move_;
  bool closed_ = false;
};

}  // namespace pawvella
