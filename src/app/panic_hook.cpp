#include "app/panic_hook.h"

#include <execinfo.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <string>

#include "cursor_skin/cursor_restore.h"
#include "util/log.h"
#include "util/thread.h"

namespace pawvella {
namespace {

// Kept alive for the life of the process; the crash path only reads it.
std::shared_ptr<CursorSkinState> g_state;
std::terminate_handler g_previous_terminate = nullptr;
std::atomic<bool> g_restoring{false};
std::atomic<bool> g_signal_logged{false};

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction g_previous_actions[sizeof(kFatalSignals) / sizeof(kFatalSignals[0])];

QtMessageHandler g_previous_message_handler = nullptr;
constexpr int kBacktraceFrames = 32;

// The fatal signal's line and the frames that led to it, with nothing but write(2) and a stack buffer.
void log_fatal_signal(int signal_number) noexcept {
  char line[160];
  size_t used = 0;
  const auto put = [&](const char* text) {
    for (; *text && used < sizeof(line) - 1; ++text) line[used++] = *text;
  };
  put(kLogPrefix.data());
  put("fatal signal ");
  char digits[12];
  size_t count = 0;
  for (unsigned value = static_cast<unsigned>(signal_number); count == 0 || value > 0; value /= 10)
    digits[count++] = static_cast<char>('0' + value % 10);
  while (count > 0 && used < sizeof(line) - 1) line[used++] = digits[--count];
  put(" (");
  put(fatal_signal_name(signal_number));
  put(") on the thread ");
  char thread[16] = {};
  if (::prctl(PR_GET_NAME, thread) != 0) thread[0] = '?';
  thread[sizeof(thread) - 1] = '\0';
  put(thread);
  put("; the process ends. Backtrace:\n");
  write_log_bytes(line, used);
  void* frames[kBacktraceFrames];
  const int depth = ::backtrace(frames, kBacktraceFrames);
  ::backtrace_symbols_fd(frames, depth, STDERR_FILENO);
}

void on_qt_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) log_line("Qt fatal error, the process ends: " + message.toStdString());
  if (g_previous_message_handler) g_previous_message_handler(type, context, message);
}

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
  std::string what = "an exception nothing caught";
  try {
    if (std::exception_ptr current = std::current_exception()) std::rethrow_exception(current);
  } catch (const std::exception& error) {
    what += std::string(": ") + error.what();
  } catch (...) {
  }
  log_line(what + "; the process ends");
  restore_once();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

void on_fatal_signal(int signal_number) {
  // Once only: a crash in the restore below comes back here.
  if (!g_signal_logged.exchange(true)) log_fatal_signal(signal_number);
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

const char* fatal_signal_name(int signal_number) noexcept {
  switch (signal_number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void install_cursor_restore_panic_hook(std::shared_ptr<CursorSkinState> state) {
  g_state = std::move(state);
  g_previous_terminate = std::set_terminate(on_terminate);
  g_previous_message_handler = qInstallMessageHandler(on_qt_message);
  // The first backtrace loads the unwinder; done here, the one in a signal handler only walks the stack.
  void* warm[1];
  (void)::backtrace(warm, 1);
  set_guarded_failure_hook(on_guarded_failure);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NODEFER;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &action, &g_previous_actions[i]);
}

}  // namespace pawvella
