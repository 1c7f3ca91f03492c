// A reader-writer lock that becomes unusable once a holder ends abnormally (an exception escapes
// while it is held), so later callers see the failure instead of half-changed state.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

namespace pawvella {

class GuardedLock {
 public:
  template <class Lock>
  class Held {
   public:
    Held(GuardedLock& owner, std::shared_mutex& mutex)
        : owner_(&owner), lock_(mutex), exceptions_(std::uncaught_exceptions()) {}
    Held(Held&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
    Held& operator=(Held&&) = delete;
    ~Held() {
      if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->failed_ = true;
    }

   private:
    GuardedLock* owner_;
    Lock lock_;
    int exceptions_;
  };
  using Read = Held<std::shared_lock<std::shared_mutex>>;
  using Write = Held<std::unique_lock<std::shared_mutex>>;

  // None when the lock is unusable.
  std::optional<Read> read() {
    if (failed_) return std::nullopt;
    std::optional<Read> held(std::in_place, *this, mutex_);
    if (failed_) return std::nullopt;
    return held;
  }
  std::optional<Write> write() {
    if (failed_) return std::nullopt;
    std::optional<Write> held(std::in_place, *this, mutex_);
    if (failed_) return std::nullopt;
    return held;
  }
  bool failed() const { return failed_; }
  void mark_failed() { failed_ = true; }

 private:
  std::shared_mutex mutex_;
  std::atomic<bool> failed_{false};
};

}  // namespace pawvella
