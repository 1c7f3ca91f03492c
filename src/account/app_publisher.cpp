#include "account/app_publisher.h"

namespace pawvella {

void AppAccountPublisher::emit_to_all(const std::string& event, const nlohmann::ordered_json& payload) {
  app_.emit(event, payload);
}

void AppAccountPublisher::emit_custom_skins_updated() {
  if (emit_skins_) emit_skins_();
}

void AppAccountPublisher::refresh_tray() {
  if (refresh_tray_) refresh_tray_();
}

}  // namespace pawvella
