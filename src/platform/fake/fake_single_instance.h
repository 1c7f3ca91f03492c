// Scripted single-instance platform: lock outcomes and deliveries are set by the test and recorded.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/single_instance.h"

namespace pawvella {

class FakeInstanceListener final : public InstanceListener {
 public:
  std::optional<InstanceMessage> wait() override;
  void close() override;
  void deliver(const InstanceMessage& message);
  bool closed() const;
  int close_calls() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<InstanceMessage> inbox_;
  bool closed_ = false;
  int close_calls_ = 0;
};

class FakeSingleInstance final : public SingleInstancePlatform {
 public:
  // Outcomes handed out by try_lock in order; the last one repeats.
  std::vector<LockOutcome> lock_script{LockOutcome::kAcquired};
  // Answers of post_to_running in order; the last one repeats. Empty: never found.
  std::vector<bool> post_script;
  // When set, listen() fails with this text.
  std::string listen_error;

  LockAttempt try_lock() override;
  bool post_to_running(const InstanceMessage& message) override;
  std::unique_ptr<InstanceListener> listen(std::string& error) override;

  int lock_tries() const;
  int locks_released() const;
  std::vector<InstanceMessage> posts() const;
  // The listener handed out by the last listen(); stays valid while the platform lives.
  FakeInstanceListener* listener() const;
  // Blocks until listen() has been called (bounded), for tests that start the window thread.
  FakeInstanceListener* wait_for_listener();

 private:
  class Lock;
  mutable std::mutex mutex_;
  std::condition_variable listened_;
  int lock_tries_ = 0;
  int post_calls_ = 0;
  std::shared_ptr<int> released_ = std::make_shared<int>(0);
  std::vector<InstanceMessage> posts_;
  std::vector<std::shared_ptr<FakeInstanceListener>> listeners_;
};

}  // namespace pawvella
