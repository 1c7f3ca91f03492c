#include "input_hook/input_hook_bindings.h"

#include "gamepad_hook/gamepad_hook_state.h"
#include "input_hook/hotkey_matcher.h"
#include "input_hook/input_services.h"
#include "input_hook/music_rhythm_runner.h"
#include "util/log.h"

namespace pawvella {
namespace {

// Events of commands that run before setup registered the services go nowhere.
class NoPublisher final : public EventPublisher {
 public:
  void emit_to(const std::string&, const std::string&, const nlohmann::ordered_json&) override {}
  void emit_all(const std::string&, const nlohmann::ordered_json&) override {}
  void refresh_tray() override {}
};

std::shared_ptr<InputServices> services_of(const CommandInput& in) {
  auto services = in.app().try_state<InputServices>();
  if (!services) {
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true)) log_line("global input is not set up: its commands change state but start nothing");
  }
  return services;
}

EventPublisher& publisher_of(const std::shared_ptr<InputServices>& services) {
  static NoPublisher none;
  return services && services->publisher ? *services->publisher : none;
}

}  // namespace

void bind_input_hook_commands(CommandRegistry& registry) {
  registry.bind<InputHookState>("set_global_hotkeys", [](const CommandInput& in, InputHookState& state) {
    set_global_hotkeys(state, in.get<bool>("enabled"), in.get<StringMap>("hotkeys"));
    return CommandOutcome::ok();
  });
  // There is no haptic output here; the pattern is accepted and nothing else happens.
  registry.bind("trigger_haptic_feedback", [](const CommandInput&) { return CommandOutcome::ok(); });
  registry.bind<InputHookState, GamepadHookState>(
      "set_privacy_mode", [](const CommandInput& in, InputHookState& input, GamepadHookState& gamepad) {
        const bool enabled = in.get<bool>("enabled");
        const bool changed = input.privacy_mode.exchange(enabled) != enabled;
        gamepad.privacy.store(enabled);
        if (changed) publisher_of(services_of(in)).refresh_tray();
        return CommandOutcome::ok();
      });

  registry.bind<MusicRhythmState>("set_music_rhythm_enabled", [](const CommandInput& in, MusicRhythmState& state) {
    const auto services = services_of(in);
    const std::function<void(uint64_t)> start = services ? services->start_music_detector : nullptr;
    return CommandOutcome::ok_ordered(set_music_rhythm_enabled(state, in.get<bool>("enabled"), publisher_of(services), start));
  });
  registry.bind<MusicRhythmState>("get_music_rhythm_status", [](const CommandInput&, MusicRhythmState& state) {
    return CommandOutcome::ok_ordered(music_rhythm_status(state));
  });
  registry.bind<MusicRhythmState>("notify_local_sfx", [](const CommandInput&, MusicRhythmState& state) {
    notify_local_sfx(state);
    return CommandOutcome::ok();
  });

  registry.bind<GamepadHookState>("set_gamepad_enabled", [](const CommandInput& in, GamepadHookState& state) {
    return CommandOutcome::ok_ordered(set_gamepad_enabled(state, in.get<bool>("enabled")).to_json());
  });
  registry.bind<GamepadHookState>("get_gamepad_status", [](const CommandInput&, GamepadHookState& state) {
    return CommandOutcome::ok_ordered(get_gamepad_status(state).to_json());
  });
}

}  // namespace pawvella
