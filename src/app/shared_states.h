// The nine shared states that live as long as the app, built with their defaults.
#pragma once

#include <memory>

#include "cursor_skin/cursor_skin_state.h"
#include "gamepad_hook/gamepad_hook_state.h"
#include "input_hook/input_hook_state.h"
#include "input_hook/music_rhythm_state.h"
#include "snow_overlay/snow_overlay_state.h"
#include "tray/tray_menu_state.h"
#include "updater/updater_state.h"
#include "weather/weather_state.h"
#include "window_ctl/window_ctl_state.h"

namespace pawvella {

class AppHandle;

struct SharedStates {
  std::shared_ptr<WindowCtlState> window_ctl;
  std::shared_ptr<InputHookState> input_hook;
  std::shared_ptr<GamepadHookState> gamepad_hook;
  std::shared_ptr<UpdaterState> updater;
  std::shared_ptr<WeatherState> weather;
  std::shared_ptr<SnowOverlayState> snow_overlay;
  std::shared_ptr<MusicRhythmState> music_rhythm;
  std::shared_ptr<CursorSkinState> cursor_skin;
  std::shared_ptr<TrayMenuState> tray_menu;
};

// Builds every state but the tray's (which is built after the crash hook is in place).
SharedStates build_shared_states();

// Registers the nine states in their fixed order.
void register_shared_states(const AppHandle& app, const SharedStates& states);

}  // namespace pawvella
