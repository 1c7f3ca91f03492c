// The single-instance guard: one instance per user session, reachable by a second launch or an installer.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/single_instance.h"
#include "util/clock.h"

namespace pawvella {

class AppHandle;

inline constexpr int kNormalLockTries = 1;
inline constexpr int kRelaunchLockTries = 100;
inline constexpr auto kLockRetryPause = std::chrono::milliseconds(50);
inline constexpr int kSignalTries = 10;
inline constexpr auto kSignalRetryPause = std::chrono::milliseconds(30);
inline constexpr auto kForcedExitDelay = std::chrono::milliseconds(1500);

// Holds the channel listener while the window thread serves it.
struct InstanceWindowSlot {
  std::mutex mutex;
  std::shared_ptr<InstanceListener> listener;  // null while no channel is open
};

class SingleInstanceGuard {
 public:
  SingleInstanceGuard(std::unique_ptr<InstanceLock> lock, std::shared_ptr<InstanceWindowSlot> slot);
  ~SingleInstanceGuard();  // releases
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // Closes the channel and drops the lock, exactly once whatever thread calls.
  void release();
  bool released() const { return released_.load(); }
  bool holds_lock() const;
  const std::shared_ptr<InstanceWindowSlot>& window_slot() const { return slot_; }

 private:
  mutable std::mutex lock_mutex_;
  std::unique_ptr<InstanceLock> lock_;  // null when running without protection
  std::shared_ptr<InstanceWindowSlot> slot_;
  std::atomic<bool> released_{false};
};

// The shared state that keeps the guard after start-up; taken out only to be released.
struct SingleInstanceGuardState {
  std::mutex mutex;
  std::unique_ptr<SingleInstanceGuard> guard;
};

// None: another instance runs and has been signalled; the process ends with exit code 0.
std::unique_ptr<SingleInstanceGuard> acquire_single_instance(bool relaunched, SingleInstancePlatform& platform,
                                                             Clock& clock);

// Best effort: asks the running instance to come forward.
void signal_running_instance(SingleInstancePlatform& platform, Clock& clock);

// The handler slots and the quit latch the channel thread consults.
class InstanceHandlers {
 public:
  using Handler = std::function<void()>;
  void set_show_handler(Handler handler);
  // Clears the quit latch, then stores the handler.
  void set_installer_quit_handler(Handler handler);
  bool quit_requested() const { return quit_requested_.load(); }

  enum class Outcome { kShowRan, kShowIgnored, kQuitStarted, kQuitRepeated, kQuitIgnored, kDefault };
  // Handles one message the way the instance window does. Handlers run without a slot lock held;
  // the installer-quit handler runs on its own thread "installer-quit".
  Outcome handle(const InstanceMessage& message);

  static InstanceHandlers& process();

 private:
  std::mutex show_mutex_;
  std::shared_ptr<Handler> show_;
  std::mutex quit_mutex_;
  std::shared_ptr<Handler> quit_;
  std::atomic<bool> quit_requested_{false};
};

// Stores the show handler and starts the thread "single-instance-wnd" that serves the channel.
void start_single_instance_window(std::shared_ptr<InstanceWindowSlot> slot, SingleInstancePlatform& platform,
                                  InstanceHandlers& handlers, InstanceHandlers::Handler show_handler);

// Takes the guard out of its shared state and releases it.
void release_single_instance_guard(const AppHandle& app);

// The installer-quit handler: restore cursors, release the guard, exit 0 through the run loop, and end
// the process after 1.5 s if the loop has not.
void force_exit_app(const AppHandle& app, Clock& clock);

}  // namespace pawvella
