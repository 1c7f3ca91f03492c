#include "input_hook/app_event_publisher.h"

#include "util/log.h"

namespace pawvella {

void AppEventPublisher::emit_to(const std::string& label, const std::string& event, const nlohmann::ordered_json& payload) {
  try {
    app_.emit_to(label, event, payload);
  } catch (...) {
  }
}

void AppEventPublisher::emit_all(const std::string& event, const nlohmann::ordered_json& payload) {
  try {
    app_.emit(event, payload);
  } catch (...) {
  }
}

void AppEventPublisher::refresh_tray() {
  std::function<void()> refresh;
  {
    std::lock_guard lock(mutex_);
    refresh = refresh_;
  }
  if (!refresh) {
    if (!warned_.exchange(true)) log_line("no tray refresh is registered: the tray shows input changes at its next rebuild");
    return;
  }
  try {
    refresh();
  } catch (...) {
  }
}

void AppEventPublisher::set_tray_refresh(std::function<void()> refresh) {
  std::lock_guard lock(mutex_);
  refresh_ = std::move(refresh);
}

}  // namespace pawvella
