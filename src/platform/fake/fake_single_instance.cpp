/*
 * Answers lock attempts and posts from scripts indexed by call count, and hands out listeners
 * whose inbox is filled through deliver(). A thread in wait() sleeps until a message arrives or
 * close() is called. The platform shares ownership of its listeners, so they can be inspected
 * after the caller drops its handle. The scripts and listen_error are public and not covered by
 * the mutex for outside writers, so set them before other threads call in.
 */
#include "platform/fake/fake_single_instance.h"

#include <chrono>

namespace pawvella {

std::optional<InstanceMessage> FakeInstanceListener::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return closed_ || !inbox_.empty(); });
  // Closing wins over waiting messages: whatever is left in the inbox is not handed out.
  if (closed_) return std::nullopt;
  InstanceMessage message = inbox_.front();
  inbox_.pop_front();
  return message;
}

void FakeInstanceListener::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  ++close_calls_;
  changed_.notify_all();
}

void FakeInstanceListener::deliver(const InstanceMessage& message) {
  std::lock_guard lock(mutex_);
  inbox_.push_back(message);
  changed_.notify_all();
}

bool FakeInstanceListener::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

int FakeInstanceListener::close_calls() const {
  std::lock_guard lock(mutex_);
  return close_calls_;
}

class FakeSingleInstance::Lock final : public InstanceLock {
 public:
  explicit Lock(std::shared_ptr<int> released) : released_(std::move(released)) {}
  // Destroying the lock is what counts as its release. The counter is shared, so it exists even if
  // the lock outlives the platform.
  ~Lock() override { ++*released_; }

 private:
  std::shared_ptr<int> released_;
};

LockAttempt FakeSingleInstance::try_lock() {
  std::lock_guard lock(mutex_);
  // With a script of two entries, calls 0, 1 and 2 use entries 0, 1 and 1. The empty check below
  // also keeps size() - 1 from wrapping around.
  const size_t index = static_cast<size_t>(lock_tries_++);
  const LockOutcome outcome =
      lock_script.empty() ? LockOutcome::kAcquired : lock_script[std::min(index, lock_script.size() - 1)];
  if (outcome != LockOutcome::kAcquired) return {outcome, nullptr};
  return {outcome, std::make_unique<Lock>(released_)};
}

bool FakeSingleInstance::post_to_running(const InstanceMessage& message) {
  std::lock_guard lock(mutex_);
  const size_t index = static_cast<size_t>(post_calls_++);
  // An empty script means not found here, whereas in try_lock() it means acquired.
  const bool found = !post_script.empty() && post_script[std::min(index, post_script.size() - 1)];
  if (found) posts_.push_back(message);
  return found;
}

std::unique_ptr<InstanceListener> FakeSingleInstance::listen(std::string& error) {
  std::lock_guard lock(mutex_);
  if (!listen_error.empty()) {
    error = listen_error;
    listened_.notify_all();
    return nullptr;
  }
  auto listener = std::make_shared<FakeInstanceListener>();
  // Earlier listeners are kept as well, so pointers from listener() survive a later listen().
  listeners_.push_back(listener);
  listened_.notify_all();
  // The caller owns a forwarding handle; the fake keeps the real one for inspection.
  struct Handle final : InstanceListener {
    explicit Handle(std::shared_ptr<FakeInstanceListener> target) : target_(std::move(target)) {}
    std::optional<InstanceMessage> wait() override { return target_->wait(); }
    void close() override { target_->close(); }
    std::shared_ptr<FakeInstanceListener> target_;
  };
  return std::make_unique<Handle>(listener);
}

int FakeSingleInstance::lock_tries() const {
  std::lock_guard lock(mutex_);
  return lock_tries_;
}

int FakeSingleInstance::locks_released() const {
  std::lock_guard lock(mutex_);
  return *released_;
}

std::vector<InstanceMessage> FakeSingleInstance::posts() const {
  std::lock_guard lock(mutex_);
  return posts_;
}

FakeInstanceListener* FakeSingleInstance::listener() const {
  std::lock_guard lock(mutex_);
  return listeners_.empty() ? nullptr : listeners_.back().get();
}

FakeInstanceListener* FakeSingleInstance::wait_for_listener() {
  std::unique_lock lock(mutex_);
  // Null comes back after five seconds without a listener, or at once if listen_error is set and
  // none was handed out before.
  listened_.wait_for(lock, std::chrono::seconds(5), [this] { return !listeners_.empty() || !listen_error.empty(); });
  return listeners_.empty() ? nullptr : listeners_.back().get();
}

}  // namespace pawvella
