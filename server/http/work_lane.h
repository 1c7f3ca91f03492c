// A fixed set of worker threads with one queue: requests of one kind run here, apart from the others.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pawvella::server {

class WorkLane {
 public:
  // `max_waiting` 0 leaves the queue unbounded (the connection limit bounds it then). Threads of a lane with
  // a `nice` above 0 yield the processor to the other lanes' when they want it.
  WorkLane(std::string name, size_t threads, size_t max_waiting, int nice = 0);
  ~WorkLane();
  WorkLane(const WorkLane&) = delete;
  WorkLane& operator=(const WorkLane&) = delete;

  // Queues the job; false (and the job dropped) when the queue is full or the lane stopped.
  [[nodiscard]] bool post(std::function<void()> job);
  // Whole seconds until a job queued now would likely start, from the recent run times; at least 1.
  [[nodiscard]] uint64_t expected_wait_seconds() const;
  // Lets the running jobs finish, drops the waiting ones and joins the threads.
  void stop();

 private:
  void work();

  const std::string name_;
  const size_t max_waiting_;
  const int nice_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  size_t running_ = 0;
  double mean_run_ms_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace pawvella::server
