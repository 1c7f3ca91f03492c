#include "app/single_instance.h"

#include <cstdlib>
#include <system_error>

#include "cursor_skin/cursor_restore.h"
#include "shell/app_handle.h"
#include "util/log.h"
#include "util/thread.h"

namespace pawvella {

SingleInstanceGuard::SingleInstanceGuard(std::unique_ptr<InstanceLock> lock, std::shared_ptr<InstanceWindowSlot> slot)
    : lock_(std::move(lock)), slot_(std::move(slot)) {}

SingleInstanceGuard::~SingleInstanceGuard() { release(); }

void SingleInstanceGuard::release() {
  if (released_.exchange(true)) return;
  std::shared_ptr<InstanceListener> listener;
  {
    std::lock_guard lock(slot_->mutex);
    listener = std::exchange(slot_->listener, nullptr);
  }
  if (listener) listener->close();
  std::lock_guard lock(lock_mutex_);
  lock_.reset();
}

bool SingleInstanceGuard::holds_lock() const {
  std::lock_guard lock(lock_mutex_);
  return lock_ != nullptr;
}

std::unique_ptr<SingleInstanceGuard> acquire_single_instance(bool relaunched, SingleInstancePlatform& platform,
                                                             Clock& clock) {
  const int limit = relaunched ? kRelaunchLockTries : kNormalLockTries;
  for (int tries = 1;; ++tries) {
    LockAttempt attempt = platform.try_lock();
    switch (attempt.outcome) {
      case LockOutcome::kAcquired:
        return std::make_unique<SingleInstanceGuard>(std::move(attempt.lock), std::make_shared<InstanceWindowSlot>());
      case LockOutcome::kFailed:
        // The lock cannot be tried at all: run as the only instance without protection.
        return std::make_unique<SingleInstanceGuard>(nullptr, std::make_shared<InstanceWindowSlot>());
      case LockOutcome::kBusy:
        break;
    }
    if (tries >= limit) {
      signal_running_instance(platform, clock);
      return nullptr;
    }
    clock.sleep_for(kLockRetryPause);
  }
}

void signal_running_instance(SingleInstancePlatform& platform, Clock& clock) {
  for (int tries = 0; tries < kSignalTries; ++tries) {
    if (platform.post_to_running({kShowInstanceMessage, 0, 0})) return;
    clock.sleep_for(kSignalRetryPause);
  }
}

void InstanceHandlers::set_show_handler(Handler handler) {
  std::lock_guard lock(show_mutex_);
  show_ = std::make_shared<Handler>(std::move(handler));
}

void InstanceHandlers::set_installer_quit_handler(Handler handler) {
  quit_requested_.store(false);
  std::lock_guard lock(quit_mutex_);
  quit_ = std::make_shared<Handler>(std::move(handler));
}

InstanceHandlers::Outcome InstanceHandlers::handle(const InstanceMessage& message) {
  if (message.message == kShowInstanceMessage) {
    std::shared_ptr<Handler> handler;
    {
      std::lock_guard lock(show_mutex_);
      handler = show_;
    }
    if (!handler || !*handler) return Outcome::kShowIgnored;
    run_guarded("show-instance handler", *handler);
    return Outcome::kShowRan;
  }
  if (message.message == kInstallerQuitMessage && message.wparam == kQuitTagFirst && message.lparam == kQuitTagSecond) {
    if (quit_requested_.exchange(true)) return Outcome::kQuitRepeated;
    std::shared_ptr<Handler> handler;
    {
      std::lock_guard lock(quit_mutex_);
      handler = quit_;
    }
    if (!handler || !*handler) return Outcome::kQuitIgnored;
    try {
      spawn_named("installer-quit", [handler] { (*handler)(); }).detach();
    } catch (const std::system_error& error) {
      // Without the thread the request is lost; open the latch again so the installer can retry.
      quit_requested_.store(false);
      log_line(std::string("installer quit thread failed to start: ") + error.what());
      return Outcome::kQuitIgnored;
    }
    return Outcome::kQuitStarted;
  }
  return Outcome::kDefault;
}

InstanceHandlers& InstanceHandlers::process() {
  static InstanceHandlers handlers;
  return handlers;
}

void start_single_instance_window(std::shared_ptr<InstanceWindowSlot> slot, SingleInstancePlatform& platform,
                                  InstanceHandlers& handlers, InstanceHandlers::Handler show_handler) {
  handlers.set_show_handler(std::move(show_handler));
  spawn_named("single-instance-wnd", [slot = std::move(slot), &platform, &handlers] {
    std::string error;
    std::shared_ptr<InstanceListener> listener = platform.listen(error);
    if (!listener) {
      // The instance still runs; later starts and pawvella-ctl cannot reach it.
      log_line("single instance: later starts cannot reach this one (" + error + ")");
      return;
    }
    {
      std::lock_guard lock(slot->mutex);
      slot->listener = listener;
    }
    while (auto message = listener->wait()) handlers.handle(*message);
    std::lock_guard lock(slot->mutex);
    if (slot->listener == listener) slot->listener = nullptr;
  }).detach();
}

void release_single_instance_guard(const AppHandle& app) {
  auto state = app.try_state<SingleInstanceGuardState>();
  if (!state) return;
  std::unique_ptr<SingleInstanceGuard> guard;
  {
    std::lock_guard lock(state->mutex);
    guard = std::move(state->guard);
  }
  if (guard) guard->release();
}

void force_exit_app(const AppHandle& app, Clock& clock) {
  if (auto cursors = app.try_state<CursorSkinState>()) restore_cursors_if_active(*cursors);
  release_single_instance_guard(app);
  app.request_exit(0);
  clock.sleep_for(kForcedExitDelay);
  std::_Exit(0);
}

}  // namespace pawvella
