// Announces account changes through the app: events to every window, then the skin list and the tray.
#pragma once

#include <functional>

#include "account/account_manager.h"
#include "shell/app_handle.h"

namespace pawvella {

class AppAccountPublisher final : public AccountPublisher {
 public:
  // `emit_skins` and `refresh_tray` come from their owners; either may be empty while not registered.
  AppAccountPublisher(AppHandle app, std::function<void()> emit_skins, std::function<void()> refresh_tray)
      : app_(std::move(app)), emit_skins_(std::move(emit_skins)), refresh_tray_(std::move(refresh_tray)) {}

  void emit_to_all(const std::string& event, const nlohmann::ordered_json& payload) override;
  void emit_custom_skins_updated() override;
  void refresh_tray() override;

 private:
  AppHandle app_;
  std::function<void()> emit_skins_;
  std::function<void()> refresh_tray_;
};

}  // namespace pawvella
