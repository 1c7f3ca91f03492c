#include "app/setup.h"

#include <QApplication>
#include <QIcon>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "account/account_manager.h"
#include "app/bring_forward.h"
#include "app/exit_rule.h"
#include "app/owner_hooks.h"
#include "app/single_instance.h"
#include "manifest/embedded_assets.h"
#include "shell/app_handle.h"
#include "shell/page_scheme.h"
#include "tray/app/notes_runtime.h"
#include "tray/app/tray_runtime.h"
#include "tray/minigame_flags.h"
#include "util/clock.h"
#include "input_hook/global_input_setup.h"
#include "input_hook/input_hook_state.h"
#include "platform/linux/machine_id_linux.h"
#include "platform/secret_store.h"
#include "state_store/device_identity.h"
#include "state_store/startup.h"
#include "window_ctl/control_loop.h"
#include "window_ctl/window_ctl_setup.h"
#include "window_ctl/window_ctl_state.h"
#include "skins/keyboard_store.h"
#include "skins/package_key.h"
#include "skins/skin_store.h"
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

}  // namespace

std::optional<std::string> setup_app(const AppHandle& app, SetupEnvironment environment) {
  InstanceHandlers& handlers = InstanceHandlers::process();
  handlers.set_installer_quit_handler([app] { force_exit_app(app, SystemClock::instance()); });
  std::shared_ptr<InstanceWindowSlot> slot = environment.guard->window_slot();
  start_single_instance_window(slot, *environment.instance_platform, handlers, [app] {
    const MinigameOpenFlags& open = minigame_open_flags();
    bring_app_forward(app_forward_actions(app), open.fishing.load(), open.restaurant.load(), open.rhythm.load());
  });
  auto guard_state = std::make_shared<SingleInstanceGuardState>();
  guard_state->guard = std::move(environment.guard);
  app.manage(guard_state);
  system_hooks().release_guard = [](const AppHandle& owner) { release_single_instance_guard(owner); };

  double pet_scale = 1.0;
  // The device identity, then every state file once (which heals lagging copies), then the settings
  // the shared states start from.
  bool stored_admin_preference = false;
  if (auto store = app.try_state<StateStore>()) {
    LinuxMachineIdSource machine_id(machine_id_files());
    app.manage(derive_device_hash(*store, machine_id));
    const StartupSettings saved = load_states_at_startup(*store);
    pet_scale = saved.pet_scale;
    stored_admin_preference = saved.prefer_admin_launch;
    if (auto window_ctl = app.try_state<WindowCtlState>()) {
      window_ctl->always_on_top.store(saved.always_on_top);
      window_ctl->stream_capture_mode.store(saved.stream_capture_mode);
    }
  }

  // Sets the preference in force for this run and points autostart at this program's place.
  if (start_system_integration(app, stored_admin_preference, environment.relaunch_elevated_switch,
                               environment.enable_admin_persist_switch))
    std::_Exit(0);

  // The account manager never fails: a missing or unreadable session means starting signed out.
  // Without a usable home the session and its key file live in the private runtime folder, never in /tmp.
  const std::optional<std::filesystem::path> data_dir = private_app_data_dir(app.environment());
  LinuxSecretStoreOptions secrets;
  if (data_dir) secrets.data_dir = *data_dir;
  secrets.machine_id_path = machine_id_files().front();
  secrets.use_secret_service = std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr;
  app.manage(init_account_manager(data_dir, make_linux_secret_store(std::move(secrets))));

  // The stores load what is on disk; neither fails the start.
  app.manage(init_custom_skin_store(app.environment(), kPackagePublicKeyHex));
  app.manage(init_custom_keyboard_store(app.environment(), kPackagePublicKeyHex));

  set_window_icon();

  // The tray after the skin and keyboard stores: its menus list their skins.
  if (auto error = setup_tray(app)) return "failed to create the tray icon: " + *error;
  exit_flush_hooks().persist_notes_position = [](const AppHandle& owner) { notes_window(owner).persist_position(); };
  forward_action_hooks().show_settings_window = [](const AppHandle& owner) {
    tray_runtime(owner).windows->show_settings_window(std::nullopt);
  };

  const WindowDefinition* pet = find_window_definition("pet");
  if (!pet) return std::string("the window definition pet is missing");
  const AssetStore assets(served_assets(app));
  install_page_scheme(app.profile(), asset_page_source(assets, *app.context().policy));
  WebviewOptions options;
  // A build without the pet page keeps the window empty rather than showing the web view's error page.
  if (assets.find("/" + pet->url))
    options.url = page_url(pet->url);
  else
    log_line("the pet page " + pet->url + " is not in this build; the pet window stays empty");
  auto built = app.build_window(*pet, options);
  if (auto* error = std::get_if<std::string>(&built)) return "failed to build the start-up windows: " + *error;
  start_global_input(app, [app] { return current_privilege_status(app); });
  tray_hooks().privacy_mode = [](const AppHandle& owner) {
    const auto input = owner.try_state<InputHookState>();
    return input && input->privacy_mode.load();
  };
#ifdef PAWVELLA_TEST_HOOKS
  install_test_commands(app);  // last, so that it wraps the command handler set before it
  build_test_windows(app);
#endif
  // The pet's place and scale, then the window-control loop.
  const auto window_ctl = setup_window_ctl(app, pet_scale);
  if (!start_window_control_loop(window_ctl->ctl)) return std::string("failed to spawn thread");
  // Every owner has built its window or service by now; a hook still empty is worth a line.
  log_missing_owner_hooks();
  return std::nullopt;
}

}  // namespace pawvella
