#include "app/display_loss.h"

#include <sys/prctl.h>
#include <unistd.h>

#include "account/account_manager.h"
#include "platform/linux/x11_io_errors.h"
#include "shell/app_handle.h"
#include "shell/display_connection.h"
#include "state_store/guarded_save.h"
#include "tray/app/tray_runtime.h"
#include "tray/core/menu_actions.h"
#include "util/clock.h"
#include "util/log.h"
#include "util/thread.h"
#include "webview_cache/lifecycle.h"
#include "window_ctl/pet_geometry.h"
#include "window_ctl/window_ctl_setup.h"

namespace pawvella {
namespace {

// Set once before the handlers are; read only by the thread that won the gate.
std::function<void(std::string_view)>& display_loss_path() {
  static std::function<void(std::string_view)> path;
  return path;
}

DisplayLossGate& process_gate() {
  static DisplayLossGate gate;
  return gate;
}

// The full name of a thread of ours, else the OS name (Qt's and the web engine's threads).
std::string calling_thread_name() {
  if (!current_thread_name().empty()) return current_thread_name();
  char name[16] = {};
  if (::prctl(PR_GET_NAME, name) != 0) return "?";
  name[sizeof(name) - 1] = '\0';
  return name;
}

void wait_for_state_writes(std::chrono::steady_clock::time_point until) {
  while (state_writes_in_flight().load() > 0 && std::chrono::steady_clock::now() < until)
    SystemClock::instance().sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

DisplayLossSteps display_loss_steps(const AppHandle& app) {
  DisplayLossSteps steps;
  steps.log = [](const std::string& line) { log_line(line); };
  steps.quit_under_way = [] { return quit_requested().load(); };
  steps.mark_quitting = [] {
    // A quit asked for later starts nothing; recovery and pet rebuilds stand down.
    quit_requested().store(true);
    mark_app_quitting(pet_lifecycle_flags());
  };
  steps.signed_in = [app] {
    auto account = app.try_state<AccountManager>();
    return account && account->signed_in();
  };
  steps.wait_for_saves = [app] {
    // Commands the pages handed over before the loss still run (a save among them); no new one starts.
    const auto until = std::chrono::steady_clock::now() + kQuitSavesWait;
    if (!app.stop_task_pools(kQuitSavesWait)) log_line("a command was still running when the wait for them ended");
    wait_for_state_writes(until);
  };
  if (const auto& sync = tray_hooks().final_sync)
    steps.final_sync = [app, sync](std::chrono::milliseconds limit) { sync(app, limit); };
  steps.save_native_state = [app] {
    wait_for_state_writes(std::chrono::steady_clock::now() + kDisplayLostWritesWait);
    if (auto runtime = app.try_state<WindowCtlRuntime>(); runtime && app.has_window("pet"))
      persist_last_known_pet_position(runtime->ctl);
  };
  // Other threads still use what exit handlers and static destructors would tear down.
  steps.end = [](int status) { ::_exit(status); };
  return steps;
}

void run_display_loss(const DisplayLossSteps& steps, std::string_view seen_on) {
  const bool during_quit = steps.quit_under_way && steps.quit_under_way();
  steps.log("the display was lost (seen on the thread " + std::string(seen_on) + (during_quit ? ", during the quit" : "") +
            "): the app quits without it; what the pages had not handed over is lost");
  if (steps.mark_quitting) steps.mark_quitting();
  QuitWorkerSteps worker;
  worker.sleep = [](std::chrono::milliseconds) {};  // the grace is for the pages, and none is left
  worker.now = steps.now;
  worker.wait_for_saves = steps.wait_for_saves;
  worker.final_sync = steps.final_sync;
  worker.exit = [&steps](int) {
    if (steps.save_native_state) steps.save_native_state();
    steps.log("quits without a display (exit code " + std::to_string(kDisplayLostExitCode) + ")");
    steps.end(kDisplayLostExitCode);
  };
  quit_worker(worker, steps.signed_in && steps.signed_in());
}

LossTurn DisplayLossGate::enter() noexcept {
  const std::thread::id self = std::this_thread::get_id();
  if (!taken_.exchange(true)) {
    runner_.store(self);
    return LossTurn::kRun;
  }
  return runner_.load() == self ? LossTurn::kAgain : LossTurn::kWait;
}

void set_display_loss_path(std::function<void(std::string_view)> path) { display_loss_path() = std::move(path); }

void end_for_lost_display() noexcept {
  switch (process_gate().enter()) {
    case LossTurn::kRun:
      run_guarded("the end without a display", [] {
        if (const auto& path = display_loss_path())
          path(calling_thread_name());
        else
          log_line("the display was lost; ending now");
      });
      ::_exit(kDisplayLostExitCode);
    case LossTurn::kAgain:
      log_line("the end without a display reached the display again; ending now");
      ::_exit(kDisplayLostExitCode);
    case LossTurn::kWait:
      break;
  }
  // Another thread is ending the process; this one must not go back into Xlib or Qt, which would exit().
  for (;;) ::pause();
}

void install_display_loss_path(const AppHandle& app) {
  set_display_loss_path([app](std::string_view seen_on) { run_display_loss(display_loss_steps(app), seen_on); });
  take_over_x11_io_errors(end_for_lost_display);
  if (!watch_qt_display_connection(end_for_lost_display))
    log_line("no xcb connection to watch: a lost display ends the app by Qt's own exit");
}

void confirm_display_loss_path() {
  if (!retake_x11_io_errors())
    log_line("the X I/O error handler had been replaced during start-up; it is set again");
}

}  // namespace pawvella
