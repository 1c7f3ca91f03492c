/*
 * Builds the pair of host and state that the commands work on, registers it with the app and
 * starts watching screens and the pet window. Commands reach the registered pair through
 * window_ctl_for, which makes a temporary host when setup hasn't registered one.
 */
#include "window_ctl/window_ctl_setup.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/linux/window_system_linux.h"
#include "platform/screen_scales.h"
#include "window_ctl/app_host.h"
#include "window_ctl/pet_geometry.h"

namespace pawvella {
namespace {

// Builds the full list anew each time, so a removed screen drops out.
void publish_scales() {
  std::vector<std::pair<std::string, double>> scales;
  for (QScreen* screen : QGuiApplication::screens()) scales.emplace_back(screen->name().toStdString(), screen->devicePixelRatio());
  publish_screen_scales(std::move(scales));
}

void watch_screens() {
  auto* app = qGuiApp;
  if (!app) return;
  publish_scales();
  QObject::connect(app, &QGuiApplication::screenAdded, app, [](QScreen*) { publish_scales(); });
  QObject::connect(app, &QGuiApplication::screenRemoved, app, [](QScreen*) { publish_scales(); });
}

}  // namespace

WindowCtl window_ctl_for(const AppHandle& app, WindowCtlState& state) {
  if (auto runtime = app.try_state<WindowCtlRuntime>()) return runtime->ctl;
  std::shared_ptr<WindowCtlState> shared = app.try_state<WindowCtlState>();
  // This pointer owns nothing: the caller must keep `state` alive as long as the answered pair is
  // used.
  if (!shared || shared.get() != &state) shared = std::shared_ptr<WindowCtlState>(std::shared_ptr<void>(), &state);
  return {make_app_window_ctl_host(app, linux_window_system_factory(app.environment().display)), shared};
}

std::shared_ptr<WindowCtlRuntime> setup_window_ctl(const AppHandle& app, double pet_scale) {
  // A state registered earlier is kept, along with the settings already stored in it.
  auto state = app.try_state<WindowCtlState>();
  if (!state) {
    state = std::make_shared<WindowCtlState>();
    app.manage(state);
  }
  auto runtime = std::make_shared<WindowCtlRuntime>();
  runtime->ctl = {make_app_window_ctl_host(app, linux_window_system_factory(app.environment().display)), state};
  app.manage(runtime);
  watch_screens();
  const WindowCtl& ctl = runtime->ctl;
  if (ctl.host->has_window(kPetLabel)) {
    apply_pet_scale(ctl, ctl.host->main_windows(), pet_scale, state->always_on_top.load(), state->stream_capture_mode.load());
    // On the heap because the callback outlives this function and carries the flag from one event
    // to the next.
    auto minimised = std::make_shared<bool>(false);
    ctl.host->watch_pet_window([ctl, minimised](const WindowCtlHost::PetWindowEvent& event) {
      on_pet_window_event(ctl, event, *minimised);
    });
  }
  return runtime;
}

}  // namespace pawvella
