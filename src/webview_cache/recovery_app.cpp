/*
 * Connects the pet and surface recoveries to the running Qt application. One host object serves
 * both: it turns their requests into calls on the app handle and the labelled windows, looking
 * each window up again at every call because a rebuild replaces the pet. Installation creates the
 * host, then the recoveries that refer to it, then the hooks through which window control and the
 * quit path reach them. Page commands, the render-process handler and the surface watcher find the
 * recoveries through the accessors and do nothing while these return null.
 */
#include "webview_cache/recovery_app.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QWebEngineView>
#include <future>
#include <memory>
#include <system_error>

#include "manifest/identity.h"
#include "manifest/window_definitions.h"
#include "shell/app_handle.h"
#include "shell/page_scheme.h"
#include "shell/shell_window.h"
#include "util/log.h"
#include "util/thread.h"
#include "webview_cache/process_recovery.h"
#include "webview_cache/surface_recovery.h"
#include "webview_cache/surface_watcher.h"
#include "window_ctl/drag_dock/drag.h"
#include "window_ctl/hooks.h"
#include "window_ctl/pet_geometry.h"
#include "window_ctl/rescue.h"
#include "window_ctl/webview_suspend.h"
#include "window_ctl/window_ctl_setup.h"

namespace pawvella {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBuildOnMainTimeout{10000};
constexpr const char* kPetWindowLabel = "pet";

// Turns a failed thread start into false, which lets the caller undo what it set beforehand, such
// as the rebuild_running flag.
bool start_detached(std::string name, std::function<void()> body) {
  try {
    spawn_named(std::move(name), std::move(body)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Re-attaches pet-window control to a rebuilt pet: its saved scale and place, and its event handler.
void reattach_window_ctl(const AppHandle& app) {
  auto runtime = app.try_state<WindowCtlRuntime>();
  if (!runtime) return;
  const WindowCtl& ctl = runtime->ctl;
  reapply_pet_scale(ctl, ctl.host->main_windows());
  // The flag lives in shared storage because the event handler outlives this function and needs
  // the same value from one event to the next. It starts at false for the new window.
  auto minimised = std::make_shared<bool>(false);
  ctl.host->watch_pet_window(
      [ctl, minimised](const WindowCtlHost::PetWindowEvent& event) { on_pet_window_event(ctl, event, *minimised); });
}

std::function<void(ShellWindow&)>& rebuilt_pet_hook() {
  // A function-local static is constructed on first use, so the hook can be set before or after
  // the recoveries are installed.
  static std::function<void(ShellWindow&)> hook;
  return hook;
}

// Single overrides such as run_on_main and start_thread satisfy both base interfaces, so the two
// recoveries share one main-thread queue.
class AppRecoveryHost final : public PetRecoveryHost, public SurfaceRecoveryHost {
 public:
  explicit AppRecoveryHost(AppHandle app) : app_(std::move(app)) {}

  bool run_on_main(std::function<void()> step) override { return app_.run_on_main(std::move(step)); }
  bool on_main_thread() override { return app_.is_main_thread(); }
  void pump_events(milliseconds slice) override {
    // AllEvents includes user input and queued steps, so a quit request can run inside this call
    // while a flush is waiting. PetRecovery guards against that second wait with
    // main_flush_running_.
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(slice.count()));
  }
  bool has_pet() override { return app_.has_window(kPetWindowLabel); }
  bool emit_pet_flush_state(uint64_t token) override {
    // A missing window must give false: the caller then acknowledges the token itself instead of
    // letting the waiter run into its timeout. True only means the event was emitted; the answer
    // comes back through the ack_pet_flush_state command.
    if (!app_.window(kPetWindowLabel)) return false;
    nlohmann::ordered_json payload;
    payload["token"] = token;
    app_.emit_to(kPetWindowLabel, "pet-flush-state", std::move(payload));
    return true;
  }
  void reset_pet_drag_sessions() override {
    // The namespace qualifier is needed because this member hides the free function of the same
    // name; schedule_pet_window_check below does likewise.
    if (auto state = app_.try_state<WindowCtlState>()) pawvella::reset_pet_drag_sessions(*state);
  }
  void reapply_pet_transparency() override { reapply_light(kPetWindowLabel); }
  void reload_pet_page() override {
    if (ShellWindow* pet = app_.window(kPetWindowLabel)) pet->view()->reload();
  }
  std::optional<std::string> destroy_pet() override {
    ShellWindow* pet = app_.window(kPetWindowLabel);
    if (!pet) return std::string("no pet window");
    pet->destroy_window();
    return std::nullopt;
  }
  bool has_pet_definition() override { return find_window_definition(kPetWindowLabel) != nullptr; }
  // Blocks the calling thread until the queued step has built the window. It must not be called on
  // the main thread, where the wait would keep that very step from running until the timeout.
  std::optional<std::string> build_pet() override {
    // The promise is shared because the step may run after the wait below has timed out; it then
    // still sets a live promise, though nobody reads the result. A window built that late stays
    // registered, and PetRecovery removes it before its next attempt.
    auto result = std::make_shared<std::promise<std::optional<std::string>>>();
    auto answer = result->get_future();
    const bool queued = app_.run_on_main([app = app_, result] {
      const WindowDefinition* definition = find_window_definition(kPetWindowLabel);
      if (!definition) {
        result->set_value(std::string("the window definition pet is missing"));
        return;
      }
      WebviewOptions options;
      options.url = page_url(definition->url) + "?app=" + std::string(app_identity().version);
      auto built = app.build_window(*definition, options);
      // The build gives either an error text or a window; nullopt here stands for success.
      if (auto* error = std::get_if<std::string>(&built))
        result->set_value(*error);
      else
        result->set_value(std::nullopt);
    });
    if (!queued) return std::string("the main thread is not running");
    if (answer.wait_for(kBuildOnMainTimeout) != std::future_status::ready)
      return std::string("the main thread did not build the window in time");
    return answer.get();
  }
  void finish_rebuilt_pet() override {
    ShellWindow* pet = app_.window(kPetWindowLabel);
    if (!pet) return;
    reapply_light(kPetWindowLabel);
    // The failure handler and window control were tied to the destroyed window, so both are
    // attached again. The app's hook comes last and finds the window already set up.
    attach_pet_process_failed_handler(*pet);
    reattach_window_ctl(app_);
    if (rebuilt_pet_hook()) rebuilt_pet_hook()(*pet);
  }
  void schedule_surface_recovery(const std::string& reason, bool deep, bool gpu) override {
    if (SurfaceRecovery* surfaces = surface_recovery()) surfaces->schedule(reason, deep, gpu);
  }
  bool start_thread(std::string name, std::function<void()> body) override {
    return start_detached(std::move(name), std::move(body));
  }
  std::atomic<bool>& pet_memory_low() override { return pet_memory_low_flag(); }
  void log(std::string_view line) override { log_line(line); }

  bool window_exists(std::string_view label) override { return app_.window(label) != nullptr; }
  std::optional<bool> is_visible(std::string_view label) override {
    ShellWindow* window = app_.window(label);
    // nullopt reports a missing window, which callers can tell apart from one that exists but is
    // hidden.
    if (!window) return std::nullopt;
    return window->is_visible();
  }
  std::optional<bool> is_minimized(std::string_view label) override {
    ShellWindow* window = app_.window(label);
    if (!window) return std::nullopt;
    return window->is_minimized();
  }
  void reapply_light(std::string_view label) override {
    if (ShellWindow* window = app_.window(label)) window->reapply_transparency(false, false);
  }
  void reapply_deep(std::string_view label, bool shown) override {
    if (ShellWindow* window = app_.window(label)) window->reapply_transparency(true, shown);
  }
  void emit_surface_recover(const std::string& reason, std::string_view stage) override {
    nlohmann::ordered_json payload;
    payload["reason"] = reason;
    payload["stage"] = stage;
    app_.emit("pet-surface-recover", std::move(payload));
  }
  void emit_gpu_process_exited() override { app_.emit("pet-gpu-process-exited", nullptr); }
  void schedule_pet_window_check() override {
    if (auto runtime = app_.try_state<WindowCtlRuntime>()) pawvella::schedule_pet_window_check(runtime->ctl);
  }

 private:
  AppHandle app_;
};

struct Recoveries {
  // Both recoveries keep a reference to the host. Members are destroyed in reverse order, so
  // declaring it first makes it go last.
  std::unique_ptr<AppRecoveryHost> host;
  std::unique_ptr<PetRecovery> pet;
  std::unique_ptr<SurfaceRecovery> surfaces;
};

Recoveries& recoveries() {
  static Recoveries instance;
  return instance;
}

}  // namespace

void install_webview_recovery(const AppHandle& app) {
  Recoveries& r = recoveries();
  // A second call changes nothing: replacing the host would leave the existing recoveries with a
  // dangling reference.
  if (r.host) return;
  r.host = std::make_unique<AppRecoveryHost>(app);
  r.surfaces = std::make_unique<SurfaceRecovery>(*r.host, SystemClock::instance());
  r.pet = std::make_unique<PetRecovery>(*r.host, pet_lifecycle_flags(), SystemClock::instance());
  // This hook, like the flush and rebuild hooks below, uses its recovery without a null test, so
  // it may be set only after both recoveries exist.
  set_surface_recovery_hook([](const std::string& reason, bool deep, bool gpu) {
    recoveries().surfaces->schedule(reason, deep, gpu);
  });
  set_webview_transparency_hook([app](const std::string& label) {
    if (ShellWindow* window = app.window(label)) window->reapply_transparency(false, false);
  });
  // Every quit path lets the pet page save first.
  set_before_quitting_step([] { recoveries().pet->request_pet_flush_state(kPetFlushTimeout); });
  set_pet_rebuild_hook(
      [](const std::string& reason, bool flush) { return recoveries().pet->request_pet_rebuild(reason, flush); });
}

void set_rebuilt_pet_hook(std::function<void(ShellWindow&)> hook) { rebuilt_pet_hook() = std::move(hook); }

PetRecovery* pet_recovery() { return recoveries().pet.get(); }
SurfaceRecovery* surface_recovery() { return recoveries().surfaces.get(); }

void attach_pet_process_failed_handler(ShellWindow& window) {
  window.set_close_on_render_loss(false);  // the pet's recovery reloads it, with its own debounce
  window.on_render_process_gone([] {
    // Every loss of the render process is reported as kRenderExited, whatever its cause, and so
    // goes through the render-failure debounce. The recovery is looked up when the event comes,
    // not when the handler is attached.
    if (PetRecovery* recovery = pet_recovery())
      recovery->handle_process_failed(static_cast<int>(ProcessFailureKind::kRenderExited));
  });
}

void spawn_surface_watcher(const AppHandle& app) {
  static SurfaceWatcher* watcher = nullptr;
  // Without an application object nothing is created and `watcher` stays null, so a later call can
  // still succeed.
  if (watcher || !qApp) return;
  watcher = new SurfaceWatcher(
      [](SurfaceSignal signal) {
        // Signals that arrive before install_webview_recovery are dropped.
        if (SurfaceRecovery* surfaces = surface_recovery()) on_surface_signal(*surfaces, signal);
      },
      app.environment().display, qApp);
}

void bind_webview_cache_commands(CommandRegistry& registry) {
  // Only the pet page saves on a flush and recovers its own view; another window's call releases nothing.
  const auto from_pet = [](const CommandInput& in) -> std::optional<CommandOutcome> {
    // nullopt lets the command proceed; a value is the refusal that the command returns at once.
    if (in.window_label() == kPetWindowLabel) return std::nullopt;
    return CommandOutcome::error("command " + std::string(in.command()) + " is only accepted from the pet window");
  };
  registry.bind("recover_pet_webview", [=](const CommandInput& in) {
    if (auto refused = from_pet(in)) return *refused;
    PetRecovery* recovery = pet_recovery();
    // A missing `force` or `rebuild` counts as false. A throttled or refused recovery is still an
    // ok outcome carrying false, not a command error.
    const bool done = recovery && recovery->recover_pet_webview(in.get_optional<std::string>("reason"),
                                                                in.get_optional<bool>("force").value_or(false),
                                                                in.get_optional<bool>("rebuild").value_or(false));
    return CommandOutcome::ok(done);
  });
  registry.bind("ack_pet_flush_state", [=](const CommandInput& in) {
    if (auto refused = from_pet(in)) return *refused;
    // The page gets ok even for a token that ack_pet_flush_state ignores.
    if (PetRecovery* recovery = pet_recovery()) recovery->ack_pet_flush_state(in.get<uint64_t>("token"));
    return CommandOutcome::ok();
  });
  registry.bind("set_pet_memory_target", [=](const CommandInput& in) {
    if (auto refused = from_pet(in)) return *refused;
    if (PetRecovery* recovery = pet_recovery()) recovery->set_pet_memory_target(in.get<bool>("low"));
    return CommandOutcome::ok();
  });
}

}  // namespace pawvella
