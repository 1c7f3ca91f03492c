// Argon2id in helper processes of the server's own binary ("pawvella-server password-worker"): each hash
// maps, fills and unmaps 64 MiB, and inside the server's address space every one of those held up the
// page faults of all its threads. The helpers also run at a lower priority.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pawvella::server {

class PasswordWorkers {
 public:
  // Starts `count` helpers at `nice` above the server's priority; the reason when one cannot start.
  static std::variant<std::unique_ptr<PasswordWorkers>, std::string> start(size_t count, int nice);
  ~PasswordWorkers();
  PasswordWorkers(const PasswordWorkers&) = delete;
  PasswordWorkers& operator=(const PasswordWorkers&) = delete;

  // As hash_password and verify_password, on the first free helper; a helper that died is started again.
  // None when no helper could answer.
  [[nodiscard]] std::optional<std::string> hash(std::string_view password);
  [[nodiscard]] std::optional<bool> verify(std::string_view stored, std::string_view password);

 private:
  struct Helper {
    pid_t pid = -1;
    int fd = -1;
  };
  explicit PasswordWorkers(int nice) : nice_(nice) {}
  // The helper's answer to one request; none when no helper answered.
  std::optional<std::string> ask(const std::string& request);
  [[nodiscard]] std::string spawn(Helper& helper);
  static void stop(Helper& helper);

  const int nice_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<Helper> helpers_;
  std::vector<size_t> free_;
};

// The helper's main: answers the requests arriving on descriptor `fd` until the server closes it; its exit
// status.
int run_password_worker(int fd, int nice);

}  // namespace pawvella::server
