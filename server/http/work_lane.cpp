/*
 * Runs queued jobs on a fixed set of threads. post() adds a job under the mutex and wakes one
 * worker; work() takes jobs in order, runs them unlocked and folds their run times into a mean,
 * from which expected_wait_seconds() makes its estimate. stop() sets a flag that ends each worker
 * after its current job.
 */
#include "http/work_lane.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "util/log.h"
#include "util/thread.h"

namespace pawvella::server {

namespace {

// Weight of the newest run time in the running mean.
constexpr double kMeanWeight = 0.2;
constexpr uint64_t kMaxWaitSeconds = 60;

}  // namespace

WorkLane::WorkLane(std::string name, size_t threads, size_t max_waiting, int nice)
    : name_(std::move(name)), max_waiting_(max_waiting), nice_(nice) {
  // Workers may run before this constructor returns; threads_ is declared last, so the mutex,
  // queue and flags they use already exist.
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) threads_.push_back(spawn_named(name_ + "-" + std::to_string(i), [this] { work(); }));
}

WorkLane::~WorkLane() { stop(); }

bool WorkLane::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    // Running jobs do not count towards the limit, only waiting ones.
    if (stopping_ || (max_waiting_ > 0 && queue_.size() >= max_waiting_)) return false;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

uint64_t WorkLane::expected_wait_seconds() const {
  std::lock_guard lock(mutex_);
  // The new job counts too: 7 queued, 4 running, a 500 ms mean and 4 threads give 12 * 500 / 4 =
  // 1500 ms, reported as 2 seconds.
  const double ahead = static_cast<double>(queue_.size() + running_ + 1);
  const double ms = ahead * mean_run_ms_ / static_cast<double>(std::max<size_t>(threads_.size(), 1));
  return std::clamp<uint64_t>(static_cast<uint64_t>(std::ceil(ms / 1000.0)), 1, kMaxWaitSeconds);
}

// Must not be called from one of the lane's own jobs, since a thread cannot join itself.
void WorkLane::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

void WorkLane::work() {
  // Per thread on Linux: the lane's threads only.
  if (nice_ > 0 && setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice_) != 0) {
    log_line("lane " + name_ + ": cannot lower its threads' priority");
  }
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    const auto started = std::chrono::steady_clock::now();
    (void)run_guarded(name_, job);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    lock.lock();
    --running_;
    // A mean of 0 stands for no run yet, so the first time is taken whole; later a 200 ms run
    // moves a mean of 100 to 120.
    mean_run_ms_ = mean_run_ms_ == 0 ? ms : mean_run_ms_ + kMeanWeight * (ms - mean_run_ms_);
  }
}

}  // namespace pawvella::server
