#include "input_hook/global_input_setup.h"

#include <unistd.h>

#include <memory>
#include <system_error>

#include "cursor_skin/cursor_skin_setup.h"
#include "cursor_skin/cursor_skin_state.h"
#include "gamepad_hook/gamepad_hook_state.h"
#include "gamepad_hook/gamepad_threads.h"
#include "input_hook/app_event_publisher.h"
#include "input_hook/input_hook_state.h"
#include "input_hook/privilege_status.h"
#include "input_hook/input_services.h"
#include "input_hook/input_threads.h"
#include "input_hook/music_rhythm_runner.h"
#include "platform/linux/audio_sessions_pulse.h"
#include "platform/linux/gamepad_library_sdl.h"
#include "platform/linux/global_input_x11.h"
#include "platform/linux/password_focus_atspi.h"
#include "platform/linux/raw_hid_linux.h"
#include "secure_input/password_watcher_thread.h"
#include "util/log.h"
#include "util/thread.h"
#include "window_ctl/pet_presence.h"
#include "window_ctl/window_ctl_state.h"

namespace pawvella {
namespace {

// What global input reads of the pet window, as the window-control area keeps it.
class PetWindowState final : public PetWindowLink {
 public:
  PetWindowState(std::shared_ptr<WindowCtlState> window_ctl, std::shared_ptr<InputQueries> queries)
      : window_ctl_(std::move(window_ctl)), queries_(std::move(queries)) {}
  std::optional<PetRectScale> try_pet_rect() override {
    const auto rect = window_ctl_->pet_window_rect.try_get();
    if (!rect || !*rect) return std::nullopt;
    return PetRectScale{(*rect)->x, (*rect)->y, (*rect)->scale};
  }
  bool game_passthrough() override { return window_ctl_->game_passthrough.load(); }
  bool pet_away() override { return pet_away_flag().load(); }
  bool pet_unseen() override { return pet_away_flag().load() || window_ctl_->pet_out_of_sight.load(); }
  bool foreground_is_own_process() override {
    return queries_ && queries_->foreground_details().pid == uint32_t(getpid());
  }

 private:
  std::shared_ptr<WindowCtlState> window_ctl_;
  std::shared_ptr<InputQueries> queries_;
};

// Everything the threads hold, kept for the life of the app.
struct GlobalInputRuntime {
  std::shared_ptr<AppEventPublisher> publisher;
  std::unique_ptr<PetWindowState> pet;
  std::unique_ptr<GlobalInputThreads> input;
  std::unique_ptr<GamepadThreads> gamepads;
};

std::shared_ptr<InputQueries> open_queries(const std::string& display) {
  auto x11 = open_x11_input(display, false);
  return x11 ? std::shared_ptr<InputQueries>(std::move(x11->queries)) : nullptr;
}

}  // namespace

void start_global_input(const AppHandle& app, std::function<nlohmann::ordered_json()> privilege_status) {
  auto input = app.try_state<InputHookState>();
  auto gamepad = app.try_state<GamepadHookState>();
  auto music = app.try_state<MusicRhythmState>();
  auto window_ctl = app.try_state<WindowCtlState>();
  if (!input || !gamepad || !music || !window_ctl) {
    log_line("global input is not started: its shared states are not registered");
    return;
  }
  const std::string display = app.environment().display;
  const bool elevated = app.environment().running_as_root;
  auto runtime = std::make_shared<GlobalInputRuntime>();
  runtime->publisher = std::make_shared<AppEventPublisher>(app);
  runtime->pet = std::make_unique<PetWindowState>(window_ctl, open_queries(display));
  EventPublisher& publisher = *runtime->publisher;

  auto services = std::make_shared<InputServices>();
  services->publisher = runtime->publisher;
  services->start_music_detector = [music, publisher = runtime->publisher](uint64_t generation) {
    try {
      spawn_named("win-music-rhythm", [music, publisher, generation] {
        MusicRhythmServices parts;
        parts.publisher = publisher.get();
        parts.clock = &SystemClock::instance();
        parts.own_pid = uint32_t(getpid());
        parts.open_sessions = [] { return make_pulse_audio_sessions(); };
        parts.own_processes = [] { return descendant_processes(uint32_t(getpid())); };
        run_music_rhythm(*music, generation, parts);
      }).detach();
    } catch (const std::system_error&) {
    }
  };
  app.manage(services);

  auto watcher_queries = open_queries(display);
  spawn_password_watcher(*runtime->pet, *input, publisher,
                         {[] { return make_atspi_password_probe(); },
                          [watcher_queries] { return watcher_queries ? watcher_queries->foreground() : NativeWindow(0); }});

  RawInputSinkOptions options;
  options.elevated = elevated;
  options.own_pid = uint32_t(getpid());
  if (auto cursor = app.try_state<CursorSkinState>()) {
    options.cursor_animation_on = [cursor] { return cursor->animation_active.load(); };
    options.notify_cursor_click = [cursor] { notify_cursor_click(*cursor); };
  }
  runtime->input = std::make_unique<GlobalInputThreads>(
      *input, *runtime->pet, publisher, SystemClock::instance(), std::move(options),
      [input, elevated, publisher = runtime->publisher, privilege_status = std::move(privilege_status)] {
        emit_input_privilege_changed(*input, elevated, privilege_status, *publisher);
      });
  RawInputConnections connections;
  if (auto raw = open_x11_input(display, true)) {
    connections.sink_queries = std::move(raw->queries);
    connections.source = std::move(raw->source);
  } else {
    log_line("no XInput 2 on this display: typing and pointer moves elsewhere are not seen");
  }
  if (auto fallback = open_x11_input(display, false)) connections.fallback_queries = std::move(fallback->queries);
  runtime->input->start(std::move(connections));

  runtime->gamepads = std::make_unique<GamepadThreads>(*gamepad, publisher, SystemClock::instance());
  runtime->gamepads->start({[] { return make_sdl_gamepad_library(); }, [] { return joystick_device_present(); },
                            make_hidraw_source(), make_linux_joysticks()});
  app.manage(runtime);
}

}  // namespace pawvella
