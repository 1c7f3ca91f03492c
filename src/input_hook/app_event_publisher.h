// Native events through the app handle, and the tray rebuild once the tray provides one.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "shell/app_handle.h"
#include "util/event_publisher.h"

namespace pawvella {

class AppEventPublisher final : public EventPublisher {
 public:
  explicit AppEventPublisher(AppHandle app) : app_(std::move(app)) {}
  void emit_to(const std::string& label, const std::string& event, const nlohmann::ordered_json& payload) override;
  void emit_all(const std::string& event, const nlohmann::ordered_json& payload) override;
  void refresh_tray() override;
  // The tray's rebuild; until it is set, a refresh is noted once in the log.
  void set_tray_refresh(std::function<void()> refresh);

 private:
  AppHandle app_;
  std::mutex mutex_;
  std::function<void()> refresh_;
  std::atomic<bool> warned_{false};
};

}  // namespace pawvella
