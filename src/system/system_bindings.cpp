#include "system/system_bindings.h"

#include "account/api_client.h"
#include "cursor_skin/cursor_restore.h"
#include "input_hook/privilege_status.h"
#include "state_store/settings_access.h"
#include "system/install_diagnostics.h"
#include "system/privilege.h"
#include "system/system_context.h"
#include "system/system_hooks.h"
#include "updater/update_flow.h"
#include "util/clock.h"
#include "util/log.h"
#include "weather/weather_fetch.h"

namespace pawvella {
namespace {

SystemContext& context_of(const AppHandle& app) {
  auto context = app.try_state<SystemContext>();
  if (!context) throw std::logic_error("the system context is not registered");
  return *context;
}

void emit_ordered(const AppHandle& app, const std::string& event, const nlohmann::ordered_json& payload) {
  app.emit(event, payload);  // ordered: the record reaches the pages in its own key order
}

void restore_cursors(const AppHandle& app) {
  if (auto cursors = app.try_state<CursorSkinState>()) restore_cursors_if_active(*cursors);
}

UpdaterHooks updater_hooks(const AppHandle& app, const SystemContext& context) {
  UpdaterHooks hooks;
  hooks.emit = [app](const std::string& event, const nlohmann::ordered_json& payload) {
    emit_ordered(app, event, payload);
  };
  hooks.refresh_tray = [app] { refresh_tray(app); };
  hooks.restore_cursors = [app] { restore_cursors(app); };
  hooks.release_guard = [app] { release_guard(app); };
  hooks.restart = [app] { restart_app(app); };
  hooks.sleep = [](std::chrono::milliseconds pause) { SystemClock::instance().sleep_for(pause); };
  hooks.install_target = context.executable;
  return hooks;
}

PrivilegeDeps privilege_deps(const AppHandle& app, SystemContext& context, InputHookState& input) {
  std::function<std::optional<std::string>(bool)> store;
  if (auto state_store = app.try_state<StateStore>())
    store = [state_store](bool value) { return store_prefer_admin_launch(*state_store, value); };
  return PrivilegeDeps{*context.privileges,
                       *context.autostart,
                       input,
                       std::move(store),
                       [app](const std::string& event, const nlohmann::ordered_json& payload) {
                         emit_ordered(app, event, payload);
                       },
                       [app] { refresh_tray(app); },
                       [app] { restore_cursors(app); },
                       [app] { release_guard(app); },
                       [app] { app.request_exit(0); },
                       [app] { restart_app(app); }};
}

// The input state a body without one still needs for the privilege record.
InputHookState& input_state(const AppHandle& app) {
  auto input = app.try_state<InputHookState>();
  if (!input) throw std::logic_error("InputHookState is not registered");
  return *input;
}

CommandOutcome from(std::optional<std::string> error) {
  return error ? CommandOutcome::error(*error) : CommandOutcome::ok();
}

CommandOutcome from(AutostartResult result) {
  if (auto* error = std::get_if<std::string>(&result)) return CommandOutcome::error(*error);
  return CommandOutcome::ok_ordered(std::get<AutostartStatus>(result).to_json());
}

void bind_updater(CommandRegistry& registry) {
  registry.bind<UpdaterState>("check_app_update", [](const CommandInput& in, UpdaterState& state) {
    SystemContext& context = context_of(in.app());
    auto checked = check_for_update(context.updater, state, updater_hooks(in.app(), context));
    if (auto* error = std::get_if<std::string>(&checked)) return CommandOutcome::error(*error);
    return CommandOutcome::ok_ordered(std::get<UpdateInfo>(checked).to_json());
  });
  registry.bind<UpdaterState>("get_cached_update", [](const CommandInput&, UpdaterState& state) {
    auto info = cached_update_info(state);
    return info ? CommandOutcome::ok_ordered(info->to_json()) : CommandOutcome::ok();
  });
  registry.bind<UpdaterState>("install_app_update", [](const CommandInput& in, UpdaterState& state) {
    SystemContext& context = context_of(in.app());
    // On success the app is already quitting to start the new program; the answer is never read.
    return from(install_app_update(context.updater, state, updater_hooks(in.app(), context)));
  });
}

// One operation of the pages' updater extension, on the same flow as the updater commands.
std::variant<nlohmann::ordered_json, std::string> run_updater_operation(const AppHandle& app, const std::string& operation) {
  auto state = app.try_state<UpdaterState>();
  if (!state) return std::string("UpdaterState is not registered");
  SystemContext& context = context_of(app);
  const UpdaterHooks hooks = updater_hooks(app, context);
  const auto done = [](std::optional<std::string> error) -> std::variant<nlohmann::ordered_json, std::string> {
    if (error) return std::move(*error);
    return nlohmann::ordered_json(nullptr);
  };
  if (operation == "check") {
    auto checked = check_for_update(context.updater, *state, hooks);
    if (auto* error = std::get_if<std::string>(&checked)) return std::move(*error);
    return std::get<UpdateInfo>(checked).to_json();
  }
  if (operation == "download") return done(download_app_update(context.updater, *state, hooks));
  if (operation == "install") return done(install_downloaded_update(*state, hooks));
  if (operation == "download_and_install") return done(install_app_update(context.updater, *state, hooks));
  return "shell operation updater:" + operation + " is not supported by this shell";
}

void bind_weather(CommandRegistry& registry) {
  registry.bind<WeatherState>("fetch_weather", [](const CommandInput& in, WeatherState& state) {
    auto fetched = fetch_weather(state, shared_api_client(), SystemClock::instance(),
                                 in.get_optional<std::string>("city"), in.get_optional<bool>("force").value_or(false));
    if (auto* error = std::get_if<std::string>(&fetched)) return CommandOutcome::error(*error);
    return CommandOutcome::ok_ordered(std::get<WeatherReport>(fetched).to_json());
  });
}

void bind_autostart(CommandRegistry& registry) {
  registry.bind("get_autostart_status", [](const CommandInput& in) {
    try {
      return CommandOutcome::ok_ordered(context_of(in.app()).autostart->read_autostart_status().to_json());
    } catch (const std::exception& error) {
      log_line(std::string("reading the autostart status failed: ") + error.what());
      return CommandOutcome::ok_ordered(autostart_worker_failure_status().to_json());
    }
  });
  registry.bind<InputHookState>("set_autostart_enabled", [](const CommandInput& in, InputHookState& input) {
    const bool prefer = input.prefer_admin_launch.load();
    SystemContext& context = context_of(in.app());
    PrivilegeDeps deps = privilege_deps(in.app(), context, input);
    return from(apply_autostart_setting(deps, in.get<bool>("enabled"), prefer));
  });
  registry.bind("open_autostart_settings", [](const CommandInput& in) {
    return from(open_system_link(kAutostartLink, context_of(in.app()).link_openers()));
  });
}

void bind_privileges(CommandRegistry& registry) {
  registry.bind<InputHookState>("get_input_privilege_status", [](const CommandInput& in, InputHookState& input) {
    PrivilegeDeps deps = privilege_deps(in.app(), context_of(in.app()), input);
    return CommandOutcome::ok_ordered(privilege_status(deps));
  });
  registry.bind<InputHookState>("set_prefer_admin_launch", [](const CommandInput& in, InputHookState& input) {
    PrivilegeDeps deps = privilege_deps(in.app(), context_of(in.app()), input);
    auto result = set_prefer_admin_launch(deps, in.get<bool>("enabled"));
    if (auto* error = std::get_if<std::string>(&result)) return CommandOutcome::error(*error);
    return CommandOutcome::ok_ordered(std::get<nlohmann::ordered_json>(result));
  });
  registry.bind("relaunch_as_admin", [](const CommandInput& in) {
    PrivilegeDeps deps = privilege_deps(in.app(), context_of(in.app()), input_state(in.app()));
    return from(relaunch_elevated_and_exit(deps));
  });
  registry.bind<InputHookState>("relaunch_as_normal_user", [](const CommandInput& in, InputHookState& input) {
    PrivilegeDeps deps = privilege_deps(in.app(), context_of(in.app()), input);
    return from(relaunch_as_normal_user(deps));
  });
  registry.bind("check_input_permission", [](const CommandInput&) { return CommandOutcome::ok(true); });
}

void bind_links_and_diagnostics(CommandRegistry& registry) {
  registry.bind("open_external_url", [](const CommandInput& in) {
    return from(open_system_link(in.get<std::string>("url"), context_of(in.app()).link_openers()));
  });
  registry.bind("get_install_diagnostics", [](const CommandInput& in) {
    const SystemContext& context = context_of(in.app());
    try {
      return CommandOutcome::ok_ordered(
          detect_dual_install(*context.environment, context.install_channel, context.can_open_apps_settings).to_json());
    } catch (const std::exception& error) {
      log_line(std::string("the install check failed: ") + error.what());
      return CommandOutcome::ok_ordered(install_diagnostics_worker_failure(context.can_open_apps_settings).to_json());
    }
  });
  registry.bind("open_windows_apps_settings", [](const CommandInput& in) {
    return from(open_system_link(kAppsSettingsLink, context_of(in.app()).link_openers()));
  });
}

}  // namespace

void bind_system_commands(CommandRegistry& registry) {
  bind_updater(registry);
  bind_weather(registry);
  bind_autostart(registry);
  bind_privileges(registry);
  bind_links_and_diagnostics(registry);
}

void install_updater_extension(const AppHandle& app) {
  app.set_extension("updater", [app](const std::string& operation, const nlohmann::json&, InvokeReply reply) {
    // Every operation may wait on the network: it runs on the blocking pool.
    const bool spawned = app.spawn_blocking([app, operation, reply] {
      auto outcome = run_updater_operation(app, operation);
      if (auto* error = std::get_if<std::string>(&outcome))
        reply.reject(std::move(*error));
      else
        reply.resolve_json(std::get<nlohmann::ordered_json>(outcome).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    });
    if (!spawned) reply.reject("the app is shutting down");
  });
}

std::optional<std::string> relaunch_elevated_and_exit(const AppHandle& app) {
  PrivilegeDeps deps = privilege_deps(app, context_of(app), input_state(app));
  return relaunch_elevated_and_exit(deps);
}

AutostartResult apply_autostart_setting(const AppHandle& app, bool enabled) {
  InputHookState& input = input_state(app);
  PrivilegeDeps deps = privilege_deps(app, context_of(app), input);
  return apply_autostart_setting(deps, enabled, input.prefer_admin_launch.load());
}

bool elevated_autostart_active(const AppHandle& app) { return context_of(app).autostart->elevated_autostart_active(); }

nlohmann::ordered_json current_privilege_status(const AppHandle& app) {
  PrivilegeDeps deps = privilege_deps(app, context_of(app), input_state(app));
  return privilege_status(deps);
}

std::optional<std::string> update_tray_item_label(const AppHandle& app) {
  auto updater = app.try_state<UpdaterState>();
  auto version = updater ? updater_latest_version(*updater) : std::nullopt;
  return version ? std::optional<std::string>(update_tray_label(*version)) : std::nullopt;
}

bool start_system_integration(const AppHandle& app, bool stored_admin_preference, bool relaunch_switch,
                              bool persist_switch) {
  SystemContext& context = context_of(app);
  PrivilegeDeps deps = privilege_deps(app, context, input_state(app));
  return run_privilege_startup(deps, stored_admin_preference, relaunch_switch, persist_switch);
}

void start_background_update_check(const AppHandle& app) {
  // Once, 5 s after setup, on the blocking pool; its outcome (an error too) is only cached. The delay is
  // an app timer, cancelled at exit: a worker asleep in the pool would hold up the pool's shutdown.
  (void)app.run_after(kBackgroundCheckDelay, [app] {
    const bool spawned = app.spawn_blocking([app] {
      auto updater = app.try_state<UpdaterState>();
      auto system = app.try_state<SystemContext>();
      if (updater && system) (void)check_for_update(system->updater, *updater, updater_hooks(app, *system));
    });
    if (!spawned) log_line("the background update check could not be started");
  });
}

}  // namespace pawvella
