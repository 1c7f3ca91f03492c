#include "app/quit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "util/log.h"

namespace pawvella {
namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

// Async-signal-safe: an atomic counter, write(2), and for the second signal the default action.
void on_quit_signal(int signal_number) {
  const int saved_errno = errno;
  if (g_received.fetch_add(1) > 0) {
    char line[96];
    size_t used = 0;
    for (const char* part : {kLogPrefix.data(), "another ", quit_signal_name(signal_number), " during the quit; ending now\n"})
      for (; *part && used < sizeof(line); ++part) line[used++] = *part;
    write_log_bytes(line, used);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);  // delivered as soon as this handler returns
    errno = saved_errno;
    return;
  }
  const auto byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

const char* quit_signal_name(int signal_number) noexcept {
  switch (signal_number) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "signal";
  }
}

std::optional<std::string> install_quit_signal_pipe() {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return std::string("no pipe for the quit signals: ") + std::strerror(errno);
  }
  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kQuitSignals) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = SA_RESTART;
  for (int signal_number : kQuitSignals) {
    if (::sigaction(signal_number, &action, nullptr) != 0)
      return std::string("no handler for ") + quit_signal_name(signal_number) + ": " + std::strerror(errno);
  }
  return std::nullopt;
}

std::vector<int> take_quit_signals() {
  std::vector<int> signals;
  if (g_pipe[0] < 0) return signals;
  unsigned char bytes[16];
  for (;;) {
    const ssize_t n = ::read(g_pipe[0], bytes, sizeof(bytes));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    signals.insert(signals.end(), bytes, bytes + n);
  }
  return signals;
}

void watch_quit_signals(std::function<void()> quit) {
  if (g_pipe[0] < 0) return;
  auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  // Only the first signal reaches the pipe: the handler ends the process at a second one.
  const auto drain = [quit = std::move(quit)] {
    for (int signal_number : take_quit_signals()) {
      log_line(std::string(quit_signal_name(signal_number)) + " received: quitting");
      quit();
    }
  };
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, drain);
  // A signal that came before the loop existed is already in the pipe; the notifier reports it once the loop runs.
}

}  // namespace pawvella
