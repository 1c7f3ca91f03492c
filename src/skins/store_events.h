// How the stores announce changes: an event to every window, and the tray menu rebuild.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace pawvella {

inline constexpr const char* kCustomSkinsUpdatedEvent = "custom-skins-updated";
inline constexpr const char* kCustomKeyboardsChangedEvent = "custom-keyboards-changed";

struct StoreEvents {
  std::function<void(const std::string& event, const nlohmann::ordered_json& payload)> emit;
  std::function<void()> refresh_tray;

  // A failed emit or refresh is ignored; the change it announces stands.
  void send(const std::string& event, const nlohmann::ordered_json& payload) const noexcept {
    try {
      if (emit) emit(event, payload);
    } catch (...) {
    }
  }
  void tray() const noexcept {
    try {
      if (refresh_tray) refresh_tray();
    } catch (...) {
    }
  }
};

}  // namespace pawvella
