#include "secure_input/password_watcher.h"

#include <utility>

namespace pawvella {
namespace {

constexpr std::chrono::milliseconds kWatch{2000};
constexpr std::chrono::milliseconds kRecheck{280};
constexpr std::chrono::milliseconds kOffDelay{280};

}  // namespace

PasswordWatcher::PasswordWatcher(PasswordFocusProbe& probe, PetWindowLink& pet, InputHookState& input,
                                 std::function<NativeWindow()> foreground, EventPublisher& publisher, Clock& clock)
    : probe_(probe), pet_(pet), input_(input), foreground_(std::move(foreground)), publisher_(publisher), clock_(clock) {}

void PasswordWatcher::report(bool active) {
  active_ = active;
  input_.password_shield.store(active);
  nlohmann::ordered_json payload;
  payload["active"] = active;
  publisher_.emit_to("pet", kPasswordFieldChangedEvent, payload);
}

void PasswordWatcher::negative(std::chrono::steady_clock::time_point now) {
  if (!active_) {
    off_since_.reset();
    return;
  }
  if (!off_since_) {
    off_since_ = now;
    return;
  }
  if (now - *off_since_ >= kOffDelay) {
    report(false);
    last_check_ = now;
    off_since_.reset();
  }
}

void PasswordWatcher::query(std::chrono::steady_clock::time_point now) {
  const std::optional<bool> password = probe_.focused_is_password();
  last_check_ = now;
  if (password.value_or(false)) {
    off_since_.reset();
    if (!active_) report(true);
    return;
  }
  negative(now);
}

void PasswordWatcher::run_pass() {
  const bool focus_moved = probe_.wait_for_focus_change(kPass);
  const auto now = clock_.now();
  if (pet_.game_passthrough() || pet_.foreground_is_own_process()) {
    negative(now);
    return;
  }
  const NativeWindow front = foreground_ ? foreground_() : 0;
  const uint64_t count = input_.input_event_count.load();
  if (focus_moved || last_front_ != front || last_count_ != count) {
    last_front_ = front;
    last_count_ = count;
    deadline_ = now + kWatch;
    query(now);
    return;
  }
  if (!active_ && (!deadline_ || now >= *deadline_)) return;
  // A check made for other input must not hold back the end of the grace time.
  const bool grace_over = off_since_ && now - *off_since_ >= kOffDelay;
  if (last_check_ && now - *last_check_ < kRecheck && !grace_over) return;
  query(now);
}

}  // namespace pawvella
