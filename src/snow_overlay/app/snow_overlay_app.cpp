/*
 * Connects the snow overlay to the app's window services and to the tray's hook for stopping the
 * collector.
 */
#include "snow_overlay/app/snow_overlay_app.h"

#include "tray/app/tray_runtime.h"

namespace pawvella {

// State that is already registered is reused, so its other holders and the overlay share one
// object. The window callbacks capture the app handle and look up the tray runtime when called.
void setup_snow_overlay(const AppHandle& app, const WindowCtl& ctl) {
  auto state = app.try_state<SnowOverlayState>();
  if (!state) {
    state = std::make_shared<SnowOverlayState>();
    app.manage(state);
  }
  SnowOverlayWindows windows;
  windows.open = [app]() -> std::variant<bool, std::string> {
    return tray_runtime(app).windows->build_lazy_secondary_window(kSnowOverlayLabel, false);
  };
  windows.close = [app] { tray_runtime(app).windows->close_window(kSnowOverlayLabel, false); };
  windows.on_destroyed = [app](std::function<void()> handler) {
    tray_runtime(app).host->attach(kSnowOverlayLabel, [handler = std::move(handler)](const SecondaryWindowEvent& e) {
      if (e.kind == SecondaryWindowEvent::Kind::kDestroyed) handler();
    });
  };
  auto runtime = std::make_shared<SnowOverlayRuntime>();
  runtime->overlay = std::make_shared<SnowOverlay>(ctl.host, ctl.state, state, std::move(windows));
  app.manage(runtime);
}

void install_snow_overlay_tray_hook() {
  tray_hooks().stop_snow_collector = [](const AppHandle& owner) {
    // Looked up at call time, so the hook can be installed before the overlay exists; until then
    // it does nothing.
    if (auto found = owner.try_state<SnowOverlayRuntime>()) found->overlay->stop_collector();
  };
}

}  // namespace pawvella
