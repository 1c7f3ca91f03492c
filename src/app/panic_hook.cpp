#include "app/panic_hook.h"

#include <atomic>
#include <csignal>
#include <exception>

#include "cursor_skin/cursor_restore.h"
#include "util/thread.h"

namespace pawvella {
namespace {

// Kept alive for the life of the process; the crash path only reads it.
std::shared_ptr<CursorSkinState> g_state;
std::terminate_handler g_previous_terminate = nullptr;
std::atomic<bool> g_restoring{false};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction g_previous_actions[sizeof(kFatalSignals) / sizeof(kFatalSignals[0])];

void restore_once() noexcept {
  if (g_restoring.exchange(true)) return;  // a crash inside the restore must not loop
  if (g_state) restore_cursors_if_active_nonblocking(*g_state);
}

// A body that threw on a named thread or a pool task: the thread ends, the app runs on, and the cursors
// come back as they would from a panic on that thread. Not latched: a later skin is restored again.
void on_guarded_failure() noexcept {
  if (g_state) restore_cursors_if_active_nonblocking(*g_state);
}

void on_terminate() {
  restore_once();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

void on_fatal_signal(int signal_number) {
  restore_once();
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (kFatalSignals[i] == signal_number) {
      sigaction(signal_number, &g_previous_actions[i], nullptr);
      break;
    }
  }
  raise(signal_number);
}

}  // namespace

void install_cursor_restore_panic_hook(std::shared_ptr<CursorSkinState> state) {
  g_state = std::move(state);
  g_previous_terminate = std::set_terminate(on_terminate);
  set_guarded_failure_hook(on_guarded_failure);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &action, &g_previous_actions[i]);
}

}  // namespace pawvella
