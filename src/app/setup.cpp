#include "app/setup.h"

#include <QApplication>
#include <QIcon>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "account/account_manager.h"
#include "account/run_account_sync.h"
#include "app/bring_forward.h"
#include "app/owner_hooks.h"
#include "app/exit_rule.h"
#include "app/setup_steps.h"
#include "app/single_instance.h"
#include "manifest/asset_resolver.h"
#include "manifest/embedded_assets.h"
#include "shell/app_handle.h"
#include "shell/page_scheme.h"
#include "tray/app/notes_runtime.h"
#include "tray/app/tray_runtime.h"
#include "file_shelf/shelf_bindings.h"
#include "tray/minigame_flags.h"
#include "tray/tray_menu_state.h"
#include "util/clock.h"
#include "input_hook/global_input_setup.h"
#include "input_hook/input_hook_state.h"
#include "platform/linux/machine_id_linux.h"
#include "platform/secret_store.h"
#include "state_store/device_identity.h"
#include "state_store/startup.h"
#include "shell/shell_window.h"
#include "state_store/guarded_save.h"
#include "webview_cache/lifecycle.h"
#include "webview_cache/process_recovery.h"
#include "webview_cache/recovery_app.h"
#include "webview_cache/surface_recovery.h"
#include "window_ctl/control_loop.h"
#include "window_events/pet_file_drag.h"
#include "window_ctl/pet_geometry.h"
#include "window_ctl/rescue.h"
#include "window_ctl/window_ctl_setup.h"
#include "window_ctl/window_ctl_state.h"
#include "skins/keyboard_store.h"
#include "skins/package_key.h"
#include "skins/skin_store.h"
#include "snow_overlay/app/snow_overlay_app.h"
#include "util/log.h"
#include "system/system_bindings.h"
#include "system/system_hooks.h"

namespace pawvella {
namespace {

constexpr const char* kWindowIconResource = ":/icons/pawvella-256.png";

void set_window_icon() {
  const QIcon icon(QString::fromLatin1(kWindowIconResource));
  if (icon.isNull()) {
    log_line("the window icon could not be loaded; windows keep the system's default icon");
    return;
  }
  QApplication::setWindowIcon(icon);
}

// Where the machine identifier is read for the device hash and the session key. Test builds may name
// a file of their own in PAWVELLA_TEST_MACHINE_ID_FILE, so that two instances are two devices.
std::vector<std::filesystem::path> machine_id_files() {
#ifdef PAWVELLA_TEST_HOOKS
  if (const char* file = std::getenv("PAWVELLA_TEST_MACHINE_ID_FILE"); file && *file) return {file};
#endif
  return {"/etc/machine-id", "/var/lib/dbus/machine-id"};
}

// The embedded pages; test builds may serve the fixture pages instead.
const AssetTable& served_assets(const AppHandle& app) {
#ifdef PAWVELLA_TEST_HOOKS
  if (const char* set = std::getenv("PAWVELLA_TEST_ASSETS"); set && std::string_view(set) == "fixtures")
    return fixture_assets();
#endif
  return *app.context().assets;
}

#ifdef PAWVELLA_TEST_HOOKS
// Test builds only: the HTML files directly in the folder PAWVELLA_TEST_EXTRA_PAGES are served at their
// name, with the policy the embedded pages get, before the embedded pages (benches compare a page of
// the build with a reference page of their own, served the same way).
PageSource with_test_pages(PageSource source, const AssetStore& assets, const SecurityPolicy& policy) {
  const char* dir = std::getenv("PAWVELLA_TEST_EXTRA_PAGES");
  if (!dir || !*dir) return source;
  std::vector<std::string_view> hashes(assets.script_hashes().begin(), assets.script_hashes().end());
  const std::string served = served_policy(policy.text, policy.style_exemption, hashes);
  return [source = std::move(source), folder = std::filesystem::path(dir), served](const QUrl& url)
             -> std::optional<PageResponse> {
    const std::string name = url.path().mid(1).toStdString();
    const bool plain = !name.empty() && name.ends_with(".html") &&
                       name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_.") == std::string::npos &&
                       name.front() != '.';
    std::error_code error;
    const std::filesystem::path file = folder / name;
    if (!plain || !std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) return source(url);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return PageResponse{QByteArray::fromStdString(insert_policy_meta(sanitize_utf8(bytes), served)),
                        "text/html; charset=utf-8"};
  };
}

// Test builds only: two commands that let tests drive a page-to-native round trip ("test_echo" answers
// its arguments, "test_fail" rejects with its "message"); every other name goes to the command handler.
void install_test_commands(const AppHandle& app) {
  app.set_invoke_handler([next = app.invoke_handler()](Invocation& call) {
    if (call.command == "test_echo") {
      call.reply.resolve_json("{\"echo\":" + call.args_json + ",\"window\":" +
                              nlohmann::json(call.window_label).dump() + "}");
      return true;
    }
    if (call.command == "test_fail") {
      const auto args = nlohmann::json::parse(call.args_json, nullptr, false);
      call.reply.reject(args.is_object() ? args.value("message", std::string("failed")) : std::string("failed"));
      return true;
    }
    return next && next(call);
  });
}

// Test builds only: more windows at start, named in PAWVELLA_TEST_START_WINDOWS ("settings,sticky-1").
void build_test_windows(const AppHandle& app) {
  const char* list = std::getenv("PAWVELLA_TEST_START_WINDOWS");
  if (!list) return;
  std::string_view rest(list);
  while (!rest.empty()) {
    const std::string label(rest.substr(0, rest.find(',')));
    rest.remove_prefix(std::min(rest.size(), label.size() + 1));
    const WindowDefinition* definition = find_window_definition(label);
    if (!definition) continue;
    WebviewOptions options;
    options.url = page_url(definition->url);
    auto built = app.build_window(*definition, options);
    if (auto* error = std::get_if<std::string>(&built)) log_line("test window " + label + ": " + *error);
  }
}
#endif

// The windows the app shows at start: the pet, served from the embedded pages.
std::optional<std::string> build_startup_windows(const AppHandle& app) {
  install_webview_recovery(app);
  set_window_icon();
  const WindowDefinition* pet = find_window_definition("pet");
  if (!pet) return std::string("the window definition pet is missing");
  const AssetStore assets(served_assets(app));
  PageSource source = asset_page_source(assets, *app.context().policy);
#ifdef PAWVELLA_TEST_HOOKS
  source = with_test_pages(std::move(source), assets, *app.context().policy);
#endif
  install_page_scheme(app.profile(), std::move(source));
  WebviewOptions options;
  // A build without the pet page keeps the window empty rather than showing the web view's error page.
  if (assets.find("/" + pet->url))
    options.url = page_url(pet->url);
  else
    log_line("the pet page " + pet->url + " is not in this build; the pet window stays empty");
  auto built = app.build_window(*pet, options);
  if (auto* error = std::get_if<std::string>(&built)) return "failed to build the start-up windows: " + *error;
#ifdef PAWVELLA_TEST_HOOKS
  install_test_commands(app);  // last, so that it wraps the command handler set before it
  build_test_windows(app);
#endif
  return std::nullopt;
}

// Files dragged over the pet reach its page as "pet-file-drag".
void attach_pet_file_drags(const AppHandle& app, ShellWindow& pet) {
  auto state = app.try_state<WindowCtlState>();
  if (!state) return;
  auto handler = std::make_shared<PetFileDragHandler>(
      *state, SystemClock::instance(), [state](double x, double y) { return handle_pet_file_drag(*state, x, y); },
      [app](nlohmann::ordered_json payload) { app.emit("pet-file-drag", std::move(payload)); });
  pet.on_event([handler](ShellWindow&, const WindowEvent& event) {
    const auto kind = [&]() -> std::optional<FileDragKind> {
      switch (event.kind) {
        case WindowEventKind::kFileDragEnter: return FileDragKind::kEnter;
        case WindowEventKind::kFileDragOver: return FileDragKind::kOver;
        case WindowEventKind::kFileDrop: return FileDragKind::kDrop;
        case WindowEventKind::kFileDragLeave: return FileDragKind::kLeave;
        default: return std::nullopt;
      }
    }();
    if (kind) handler->handle({*kind, static_cast<double>(event.x), static_cast<double>(event.y), event.paths});
  });
}

// Pet-window control's answers to a second launch and its saver at exit.
void register_pet_hooks() {
  forward_action_hooks().rescue_pet_window = [](const AppHandle& app, const std::string&) {
    app.run_on_main([app] {
      if (auto runtime = app.try_state<WindowCtlRuntime>()) rescue_pet_window(runtime->ctl, RescueMode::kActivate);
    });
  };
  forward_action_hooks().schedule_surface_recovery = [](const AppHandle&, const std::string& reason) {
    if (SurfaceRecovery* surfaces = surface_recovery()) surfaces->schedule(reason, false, false);
  };
  exit_flush_hooks().persist_pet_position = [](const AppHandle& app) {
    if (auto runtime = app.try_state<WindowCtlRuntime>())
      persist_pet_position(runtime->ctl, runtime->ctl.host->main_windows());
  };
}

// Before a quit or a restart: the pet page saves what is pending and answers, then the state writes
// under way end; both bounded, and waited for only off the main thread (there the page cannot answer,
// and the task pools' shutdown at exit waits for the writes). The app is quitting from then on, so the
// exit does not ask the page a second time.
void flush_pages_before_quit(const AppHandle& app) {
  if (PetRecovery* recovery = pet_recovery()) recovery->flush_before_exit(kPetFlushTimeout);
  if (!app.is_main_thread()) {
    const auto until = std::chrono::steady_clock::now() + kQuitSavesWait;
    while (state_writes_in_flight().load() > 0 && std::chrono::steady_clock::now() < until)
      SystemClock::instance().sleep_for(std::chrono::milliseconds(10));
  }
  mark_app_quitting(pet_lifecycle_flags());
}

void tell_cache_check(const std::optional<CacheCheckResult>& check) {
  if (!check || !check->ran) return;
  if (check->removal_failed)
    log_line("a web-view cache folder could not be removed; the next start tries again");
  else
    log_line("web-view caches cleared for " + std::string(kWebviewCacheVersion) + ": " + std::to_string(check->removed) +
             " folders removed");
}

}  // namespace

std::vector<SetupStep> make_setup_steps(const AppHandle& app, SetupEnvironment environment) {
  // What the steps hand on to later ones.
  struct Carried {
    SetupEnvironment environment;
    StartupSettings saved;
    std::shared_ptr<WindowCtlRuntime> window_ctl;
  };
  auto carried = std::make_shared<Carried>();
  carried->environment = std::move(environment);
  const auto step = [](StepOutcome outcome = StepOutcome::kContinue) { return outcome; };

  return {
      {"installer quit handler", [app, step] {
         InstanceHandlers::process().set_installer_quit_handler([app] { force_exit_app(app, SystemClock::instance()); });
         return step();
       }},
      {"single-instance window", [app, carried, step] {
         std::shared_ptr<InstanceWindowSlot> slot = carried->environment.guard->window_slot();
         start_single_instance_window(slot, *carried->environment.instance_platform, InstanceHandlers::process(), [app] {
           const MinigameOpenFlags& open = minigame_open_flags();
           bring_app_forward(app_forward_actions(app), open.fishing.load(), open.restaurant.load(), open.rhythm.load());
         });
         return step();
       }},
      {"single-instance guard", [app, carried, step] {
         auto guard_state = std::make_shared<SingleInstanceGuardState>();
         guard_state->guard = std::move(carried->environment.guard);
         app.manage(guard_state);
         system_hooks().release_guard = [](const AppHandle& owner) { release_single_instance_guard(owner); };
         return step();
       }},
      {"device identity", [app, step] {
         if (auto store = app.try_state<StateStore>()) {
           LinuxMachineIdSource machine_id(machine_id_files());
           app.manage(derive_device_hash(*store, machine_id));
         }
         return step();
       }},
      {"account manager", [app, step] {
         // Never fails: a missing or unreadable session means starting signed out. Without a usable home
         // the session and its key file live in the private runtime folder, never in /tmp.
         const std::optional<std::filesystem::path> data_dir = private_app_data_dir(app.environment());
         LinuxSecretStoreOptions secrets;
         if (data_dir) secrets.data_dir = *data_dir;
         secrets.machine_id_path = machine_id_files().front();
         secrets.use_secret_service = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
         app.manage(init_account_manager(data_dir, make_linux_secret_store(std::move(secrets))));
         return step();
       }},
      {"state files", [app, carried, step] {
         // Every state file once, which heals lagging copies; the settings the next steps start from.
         if (auto store = app.try_state<StateStore>()) carried->saved = load_states_at_startup(*store);
         return step();
       }},
      {"elevated launch", [app, carried, step] {
         // Decides, writes the preference in force into the input state and points autostart here.
         const bool relaunched = start_system_integration(app, carried->saved.prefer_admin_launch,
                                                         carried->environment.relaunch_elevated_switch,
                                                         carried->environment.enable_admin_persist_switch);
         return step(relaunched ? StepOutcome::kEndProcess : StepOutcome::kContinue);
       }},
      {"file shelf", [app, step] {
         // The shelf's count and old clips once the state files are loaded; never fails the start.
         init_file_shelf_at_setup(app);
         return step();
       }},
      {"always on top", [app, carried, step] {
         if (auto window_ctl = app.try_state<WindowCtlState>()) window_ctl->always_on_top.store(carried->saved.always_on_top);
         return step();
       }},
      {"stream capture", [app, carried, step] {
         if (auto window_ctl = app.try_state<WindowCtlState>())
           window_ctl->stream_capture_mode.store(carried->saved.stream_capture_mode);
         return step();
       }},
      {"tray menu scale", [app, carried, step] {
         const double scale = carried->saved.pet_scale;
         if (auto tray = app.try_state<TrayMenuState>(); tray && std::isfinite(scale)) {
           std::lock_guard lock(tray->mutex);
           tray->snapshot.pet_scale = std::clamp(scale, 0.3, 2.0);
         }
         return step();
       }},
      {"custom skin store", [app, step] {
         app.manage(init_custom_skin_store(app.environment(), package_public_key_hex()));
         return step();
       }},
      {"custom keyboard store", [app, step] {
         app.manage(init_custom_keyboard_store(app.environment(), package_public_key_hex()));
         return step();
       }},
      {"tray icon", {}, "", [app]() -> std::optional<std::string> {
         // After the skin and keyboard stores: its menus list their skins.
         install_snow_overlay_tray_hook();
         if (auto error = setup_tray(app)) return "failed to create the tray icon: " + *error;
         exit_flush_hooks().persist_notes_position = [](const AppHandle& owner) { notes_window(owner).persist_position(); };
         forward_action_hooks().show_settings_window = [](const AppHandle& owner) {
           tray_runtime(owner).windows->show_settings_window(std::nullopt);
         };
         return std::nullopt;
       }},
      {"web-view cache version", [carried, step] {
         // Checked before the web profile existed (run_app); its outcome is only told.
         tell_cache_check(carried->environment.cache_check);
         return step();
       }},
      {"start-up windows", {}, "", [app] { return build_startup_windows(app); }},
      {"pet window", [app, carried, step] {
         // The pet's place and scale, its event handler and its failure handler.
         carried->window_ctl = setup_window_ctl(app, carried->saved.pet_scale);
         if (ShellWindow* pet = app.window("pet")) {
           attach_pet_process_failed_handler(*pet);
           attach_pet_file_drags(app, *pet);
         }
         set_rebuilt_pet_hook([app](ShellWindow& pet) { attach_pet_file_drags(app, pet); });
         register_pet_hooks();
         system_hooks().flush_before_quit = [](const AppHandle& owner) { flush_pages_before_quit(owner); };
         return step();
       }},
      {"surface watcher", [app, step] {
         spawn_surface_watcher(app);
         return step();
       }},
      {"window-control loop", {}, "", [app, carried]() -> std::optional<std::string> {
         if (!carried->window_ctl || !start_window_control_loop(carried->window_ctl->ctl)) return std::string("failed to spawn thread");
         setup_snow_overlay(app, carried->window_ctl->ctl);
         return std::nullopt;
       }},
      // One call starts the password-field watcher, the raw-input threads and the gamepad threads, in order,
      // once the pet window is placed and its control loop runs.
      {"global input", [app, step] {
         start_global_input(app, [app] { return current_privilege_status(app); });
         tray_hooks().privacy_mode = [](const AppHandle& owner) {
           const auto input = owner.try_state<InputHookState>();
           return input && input->privacy_mode.load();
         };
         return step();
       }},
      {"quick-menu pre-build", [app, step] {
         start_quick_menu_prewarm(app);
         return step();
       }},
      {"cloud sync", [app, step] {
         // After the quick-menu pre-build thread, before the update check.
         tray_hooks().final_sync = start_cloud_sync(app);
         return step();
       }},
      {"update check", [app, step] {
         start_background_update_check(app);
         return step();
       }},
  };
}

std::optional<std::string> setup_app(const AppHandle& app, SetupEnvironment environment) {
  auto result = run_setup_steps(make_setup_steps(app, std::move(environment)), [] { std::_Exit(0); });
  if (result) return result;
  // Every owner has built its window or service by now; a hook still empty is worth a line.
  log_missing_owner_hooks();
  return std::nullopt;
}

}  // namespace pawvella
