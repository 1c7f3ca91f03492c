#include "util/task_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

#include "util/log.h"
#include "util/thread.h"

namespace pawvella {
namespace {

// The pool whose worker runs on this thread, if any.
thread_local const void* t_pool_of_worker = nullptr;

}  // namespace

struct TaskPool::Core {
  TaskPoolSettings settings;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable all_done;
  std::deque<std::function<void()>> queue;
  size_t workers = 0;
  size_t idle = 0;
  unsigned spawned = 0;
  bool stopping = false;

  static void worker_loop(const std::shared_ptr<Core>& core) {
    t_pool_of_worker = core.get();
    std::unique_lock lock(core->mutex);
    for (;;) {
      if (core->queue.empty()) {
        if (core->stopping) break;
        ++core->idle;
        const bool woke = core->wake.wait_for(lock, core->settings.idle_timeout,
                                              [&] { return core->stopping || !core->queue.empty(); });
        --core->idle;
        if (!woke && core->workers > core->settings.min_threads) break;
        continue;
      }
      auto task = std::move(core->queue.front());
      core->queue.pop_front();
      lock.unlock();
      run_guarded("task on " + core->settings.name, task);
      task = nullptr;  // drop captures before taking the lock again
      lock.lock();
    }
    --core->workers;
    if (core->workers <= 1) core->all_done.notify_all();  // 1: the last may be the one shutting down
  }
};

TaskPool::TaskPool(TaskPoolSettings settings) : core_(std::make_shared<Core>()) {
  if (settings.max_threads == 0) settings.max_threads = 1;
  if (settings.min_threads > settings.max_threads) settings.min_threads = settings.max_threads;
  core_->settings = std::move(settings);
}

TaskPool::~TaskPool() { shutdown(std::chrono::milliseconds(0)); }

bool TaskPool::submit(std::function<void()> task) {
  std::unique_lock lock(core_->mutex);
  if (core_->stopping) return false;
  core_->queue.push_back(std::move(task));
  if (core_->idle >= core_->queue.size() || core_->workers >= core_->settings.max_threads) {
    core_->wake.notify_one();
    return true;
  }
  ++core_->workers;
  const std::string name = core_->settings.name + "-" + std::to_string(core_->spawned++);
  lock.unlock();
  try {
    spawn_named(name, [core = core_] { Core::worker_loop(core); }).detach();
  } catch (const std::system_error& error) {
    lock.lock();
    --core_->workers;
    log_line("task pool " + core_->settings.name + " could not add a worker: " + error.what());
    if (core_->workers == 0) {
      // No worker will ever take the task: hand it back so the caller can settle it.
      core_->queue.pop_back();
      return false;
    }
    core_->wake.notify_one();
  }
  return true;
}

bool TaskPool::shutdown(std::chrono::milliseconds limit) {
  std::unique_lock lock(core_->mutex);
  core_->stopping = true;
  core_->wake.notify_all();
  // A task of this pool that shuts it down waits for the others, never for itself.
  const size_t own = t_pool_of_worker == core_.get() ? 1 : 0;
  return core_->all_done.wait_for(lock, limit, [&] { return core_->workers <= own; });
}

size_t TaskPool::worker_count() const {
  std::lock_guard lock(core_->mutex);
  return core_->workers;
}

}  // namespace pawvella
