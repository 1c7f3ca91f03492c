// Worker pools for command bodies: a fixed asynchronous pool and an elastic blocking pool.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace pawvella {

struct TaskPoolSettings {
  std::string name;                                // thread name stem, e.g. "pavo-async"
  size_t min_threads = 0;                          // kept alive while idle
  size_t max_threads = 1;                          // never more workers than this
  std::chrono::milliseconds idle_timeout{10'000};  // a worker above min_threads exits after this idle time
};

// Runs submitted tasks on named workers. A worker is added when a task finds no idle worker and the
// pool is below max_threads, so a long wait in one task never holds back the others below that cap.
// Every task runs inside the catch-all: a throwing task fails alone. Workers keep the pool's core
// alive, so a task still running at exit never touches freed memory.
class TaskPool {
 public:
  explicit TaskPool(TaskPoolSettings settings);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // False once the pool is shutting down or no worker can be started: the task is dropped and the
  // caller settles it.
  [[nodiscard]] bool submit(std::function<void()> task);

  // Stops taking tasks and waits up to `limit` for the queued and running ones. True when all ended.
  // Called from one of its own tasks, it waits for all the others.
  bool shutdown(std::chrono::milliseconds limit);

  size_t worker_count() const;

 private:
  struct Core;
  std::shared_ptr<Core> core_;
};

}  // namespace pawvella
