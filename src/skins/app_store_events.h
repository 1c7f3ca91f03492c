// Store events sent through the app handle to every window (included by the command binder).
#pragma once

#include <functional>
#include <utility>

#include "shell/app_handle.h"
#include "skins/store_events.h"

namespace pawvella {

inline StoreEvents app_store_events(const AppHandle& app, std::function<void()> refresh_tray) {
  return StoreEvents{[app](const std::string& event, const nlohmann::ordered_json& payload) { app.emit(event, payload); },
                     std::move(refresh_tray)};
}

}  // namespace pawvella
