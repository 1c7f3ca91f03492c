#include "app/run_app.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <unistd.h>

#include "app/display_loss.h"
#include "app/exit_rule.h"
#include "app/panic_hook.h"
#include "app/quit_signals.h"
#include "app/setup.h"
#include "app/shared_states.h"
#include "app/single_instance.h"
#include "app/switches.h"
#include "app/system_wiring.h"
#include "account/account_cmd_bindings.h"
#include "file_recycle/recycle_context.h"
#include "account/api_client.h"
#include "account/market/market_cmds.h"
#include "account/run_account_sync.h"
#include "account/skin_cloud_account.h"
#include "account/status_cmds.h"
#include "commands/dispatcher.h"
#include "cursor_skin/cursor_skin_bindings.h"
#include "input_hook/input_hook_bindings.h"
#include "cursor_skin/cursor_skin_setup.h"
#include "file_recycle/recycle_bindings.h"
#include "file_shelf/shelf_bindings.h"
#include "file_shelf/shelf_context.h"
#include "commands/dispatcher_cmds.h"
#include "manifest/context.h"
#include "platform/linux/single_instance_linux.h"
#include "platform/linux/system_cursors_linux.h"
#include "shell/app_handle.h"
#include "shell/engine_environment.h"
#include "shell/page_scheme.h"
#include "state_store/startup.h"
#include "state_store/state_store_bindings.h"
#include "system/system_bindings.h"
#include "system/system_context.h"
#include "util/log.h"
#include "util/paths.h"
#include "util/thread.h"
#include "color_sampler/app/color_sampler_app.h"
#include "snow_overlay/app/snow_overlay_app.h"
#include "webview_cache/cache_marker.h"
#include "webview_cache/recovery_app.h"
#include "tray/app/tray_bindings.h"
#include "tray/app/tray_runtime.h"
#include "window_ctl/window_ctl_bindings.h"

namespace pawvella {
namespace {

// The program at the path it started from: after an update that is the new file.
[[noreturn]] void relaunch_self(const std::filesystem::path& executable, char** argv) {
  ::execv(executable.c_str(), argv);
  log_line(std::string("restart failed: ") + std::strerror(errno));
  std::_Exit(1);
}

}  // namespace

int run_app(int argc, char** argv) {
  // Before a display, a lock or a running copy is looked for.
  if (auto answer = early_answer(std::span<const char* const>(argv, static_cast<size_t>(argc)), app_identity().version)) {
    std::fputs(answer->out.c_str(), stdout);
    std::fputs(answer->err.c_str(), stderr);
    if (answer->exits) return 0;
  }
  name_current_thread("main");
  install_tls_crypto_provider();
  const Environment environment = Environment::from_process();
  const std::span<const char* const> args(argv, static_cast<size_t>(argc));
  const std::filesystem::path executable = resolve_executable_path();

  auto instance_platform = make_linux_single_instance(app_runtime_dir(environment));
  std::unique_ptr<SingleInstanceGuard> guard =
      acquire_single_instance(has_relaunch_elevated_switch(args), *instance_platform, SystemClock::instance());
  if (!guard) return 0;
  // From here a logout's SIGTERM waits in the pipe for the event loop instead of ending the process.
  if (auto error = install_quit_signal_pipe()) log_line(*error + "; such a signal ends the app without saving");

  // Private before anything writes into it (the web-view cache marker, the cursor folder, the web
  // profile), and made private again when a start finds it open to others.
  if (auto data_dir = private_app_data_dir(environment)) {
    if (auto problem = ensure_private_dir(*data_dir)) log_line("the data folder: " + *problem);
  }

  SharedStates states = build_shared_states();
  install_cursor_restore_panic_hook(states.cursor_skin);
  // Before any page can apply a pack; gives the user's cursors back when the last run died with one on.
  install_cursor_skin(*states.cursor_skin, make_linux_system_cursors(environment.display), app_data_dir(environment));
  states.tray_menu = std::make_shared<TrayMenuState>();

  ManifestContext context = build_manifest_context_or_exit(app_identity().version);
  AppHandle app = AppHandle::create(std::move(context), environment);
  register_shared_states(app, states);
  auto store = make_state_store(environment);
  app.manage(store);
  auto system = make_linux_system_context(environment, executable, app.context().updater,
                                          std::string(app_identity().version));
  app.manage(system);
  app.manage(make_linux_recycle_context(environment, executable, legacy_data_dir(*store), *system));
  app.manage(make_linux_shelf_context(environment));
  auto commands = std::make_shared<CommandRegistry>();
  bind_dispatcher_commands(*commands);
  bind_account_commands(*commands);
  bind_account_signin_commands(*commands);
  bind_sync_commands(*commands);
  bind_market_commands(*commands);
  bind_cursor_skin_commands(*commands);
  bind_skin_commands(*commands);
  bind_state_store_commands(*commands);
  bind_window_ctl_commands(*commands);
  bind_system_commands(*commands);
  bind_recycle_commands(*commands);
  bind_file_shelf_commands(*commands);
  bind_tray_commands(*commands);
  bind_input_hook_commands(*commands);
  bind_snow_overlay_commands(*commands);
  bind_color_sampler_commands(*commands);
  install_color_sampler(app);
  bind_webview_cache_commands(*commands);
  app.set_invoke_handler(make_invoke_handler(app, std::move(commands)));
  install_updater_extension(app);

  prepare_engine_environment(environment);
#ifdef PAWVELLA_TEST_HOOKS
  if (const int port = enable_test_remote_debugging()) log_line("test build: remote debugging on 127.0.0.1:" + std::to_string(port));
#endif
  register_page_scheme();
  // Before the web profile exists, so that no cache folder is held open yet.
  const CacheCheckResult cache_check =
      check_webview_cache_version(app_data_dir(environment), app_cache_dir(environment), kWebviewCacheVersion);
  app.start_gui(argc, argv);
  // Before any window: from here a lost display ends the app by the quit path, not by Xlib's or Qt's exit().
  install_display_loss_path(app);
  SetupEnvironment setup{std::move(guard), instance_platform.get()};
  setup.cache_check = cache_check;
  setup.relaunch_elevated_switch = has_relaunch_elevated_switch(args);
  setup.enable_admin_persist_switch = has_enable_admin_persist_switch(args);
  if (auto error = setup_app(app, std::move(setup))) {
    log_line("building the application failed: " + *error);
    std::abort();
  }
  confirm_display_loss_path();

  watch_quit_signals([app] { handle_app_menu_action(app, "quit"); });

  const int code = app.run(on_run_event);
  if (app.restart_requested()) {
    log_line("restarting");
    relaunch_self(executable, argv);
  }
  log_line("quits (exit code " + std::to_string(code) + ")");
  // Worker threads may still run; end without running static destructors under them.
  std::_Exit(code);
}

}  // namespace pawvella
