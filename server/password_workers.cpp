// Requests are one message each on a socket pair: "H" + password, answered "H" + hash (or "E"); "V" + four
// bytes of the stored hash's length + the hash + password, answered "Y" or "N".
#include "password_workers.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <sodium.h>

#include "crypto.h"
#include "util/log.h"

extern char** environ;

namespace pawvella::server {

namespace {

// A request holds a password of a sign-in body (at most 8 KiB) and a stored hash.
constexpr size_t kMaxMessage = 16 * 1024;
constexpr int kHelperFd = 3;

// Sends the message and reads the answer; none when the helper is gone.
std::optional<std::string> exchange(int fd, const std::string& request) {
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    return std::nullopt;
  }
  std::string reply(kMaxMessage, '\0');
  ssize_t n = -1;
  do {
    n = ::recv(fd, reply.data(), reply.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return std::nullopt;
  reply.resize(static_cast<size_t>(n));
  return reply;
}

void wipe(std::string& secret) { sodium_memzero(secret.data(), secret.size()); }

}  // namespace

std::variant<std::unique_ptr<PasswordWorkers>, std::string> PasswordWorkers::start(size_t count, int nice) {
  std::unique_ptr<PasswordWorkers> workers(new PasswordWorkers(nice));
  workers->helpers_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    if (std::string error = workers->spawn(workers->helpers_[i]); !error.empty()) return error;
    workers->free_.push_back(i);
  }
  return workers;
}

PasswordWorkers::~PasswordWorkers() {
  for (Helper& helper : helpers_) stop(helper);
}

std::string PasswordWorkers::spawn(Helper& helper) {
  int pair[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
    return std::string("cannot make a socket pair for the password workers: ") + std::strerror(errno);
  }
  if (pair[1] == kHelperFd) {
    // dup2 onto itself would keep close-on-exec.
    const int moved = fcntl(pair[1], F_DUPFD_CLOEXEC, kHelperFd + 1);
    ::close(pair[1]);
    if (moved < 0) {
      ::close(pair[0]);
      return std::string("cannot make a socket pair for the password workers: ") + std::strerror(errno);
    }
    pair[1] = moved;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy on descriptor 3 is not closed on exec; the parent's side is.
  posix_spawn_file_actions_adddup2(&actions, pair[1], kHelperFd);
  std::string self = "/proc/self/exe";
  std::string command = "password-worker";
  std::string level = std::to_string(nice_);
  char* argv[] = {self.data(), command.data(), level.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pair[1]);
  if (rc != 0) {
    ::close(pair[0]);
    return std::string("cannot start a password worker: ") + std::strerror(rc);
  }
  helper = Helper{pid, pair[0]};
  return {};
}

void PasswordWorkers::stop(Helper& helper) {
  if (helper.fd >= 0) ::close(helper.fd);
  if (helper.pid > 0) {
    // Closing its socket ends it; a helper stuck in a hash is not waited for.
    kill(helper.pid, SIGKILL);
    waitpid(helper.pid, nullptr, 0);
  }
  helper = Helper{};
}

std::optional<std::string> PasswordWorkers::ask(const std::string& request) {
  size_t index = 0;
  {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return !free_.empty(); });
    index = free_.back();
    free_.pop_back();
  }
  Helper& helper = helpers_[index];
  auto reply = helper.fd >= 0 ? exchange(helper.fd, request) : std::nullopt;
  if (!reply) {
    // The helper died (or was killed): a new one takes the request once more.
    stop(helper);
    if (const std::string error = spawn(helper); !error.empty()) {
      log_line(error);
    } else {
      log_line("a password worker ended; started another");
      reply = exchange(helper.fd, request);
    }
  }
  {
    std::lock_guard lock(mutex_);
    free_.push_back(index);
  }
  freed_.notify_one();
  return reply;
}

std::optional<std::string> PasswordWorkers::hash(std::string_view password) {
  if (password.size() + 1 > kMaxMessage) return std::nullopt;
  std::string request = "H" + std::string(password);
  auto reply = ask(request);
  wipe(request);
  if (!reply || reply->empty() || (*reply)[0] != 'H') return std::nullopt;
  return reply->substr(1);
}

std::optional<bool> PasswordWorkers::verify(std::string_view stored, std::string_view password) {
  // Longer than any password that can be set.
  if (stored.size() + password.size() + 5 > kMaxMessage) return false;
  const auto length = static_cast<uint32_t>(stored.size());
  std::string request = "V" + std::string(reinterpret_cast<const char*>(&length), sizeof length);
  request.append(stored);
  request.append(password);
  const auto reply = ask(request);
  wipe(request);
  if (!reply || (*reply != "Y" && *reply != "N")) return std::nullopt;
  return *reply == "Y";
}

int run_password_worker(int fd, int nice) {
  // Ends with the server, however the server ends (strictly: with the server's thread that started it, the
  // main thread or a sign-in worker, which all live as long as the server).
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (nice > 0) setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + nice);
  // Hashing is long and CPU-bound: as a batch task it does not preempt the server's request threads when
  // they wake. Its nice level is kept.
  sched_param batch{};
  (void)sched_setscheduler(0, SCHED_BATCH, &batch);
  if (!init_crypto()) return 1;
  std::string request(kMaxMessage, '\0');
  while (true) {
    const ssize_t n = ::recv(fd, request.data(), request.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const std::string_view message(request.data(), static_cast<size_t>(n));
    std::string reply = "E";
    if (message[0] == 'H') {
      if (auto hashed = hash_password(message.substr(1))) reply = "H" + *hashed;
    } else if (message[0] == 'V' && message.size() >= 5) {
      uint32_t length = 0;
      std::memcpy(&length, message.data() + 1, sizeof length);
      if (length <= message.size() - 5) {
        reply = verify_password(message.substr(5, length), message.substr(5 + length)) ? "Y" : "N";
      }
    }
    sodium_memzero(request.data(), static_cast<size_t>(n));
    if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0) break;
  }
  return 0;
}

}  // namespace pawvella::server
