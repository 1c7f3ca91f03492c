#include "app/shared_states.h"

#include "shell/app_handle.h"

namespace pawvella {

SharedStates build_shared_states() {
  SharedStates states;
  states.window_ctl = std::make_shared<WindowCtlState>();
  states.input_hook = std::make_shared<InputHookState>();
  states.input_hook->hotkey_bindings = default_hotkey_bindings();
  states.gamepad_hook = std::make_shared<GamepadHookState>();
  states.updater = std::make_shared<UpdaterState>();
  states.weather = std::make_shared<WeatherState>();
  states.snow_overlay = std::make_shared<SnowOverlayState>();
  states.music_rhythm = std::make_shared<MusicRhythmState>();
  states.cursor_skin = std::make_shared<CursorSkinState>();
  return states;
}

void register_shared_states(const AppHandle& app, const SharedStates& states) {
  app.manage(states.window_ctl);
  app.manage(states.input_hook);
  app.manage(states.gamepad_hook);
  app.manage(states.updater);
  app.manage(states.weather);
  app.manage(states.snow_overlay);
  app.manage(states.music_rhythm);
  app.manage(states.cursor_skin);
  app.manage(states.tray_menu);
}

}  // namespace pawvella
