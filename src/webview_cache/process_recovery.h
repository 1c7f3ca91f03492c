// The pet web view's process failures, its reload, the flush handshake and the rebuild of the pet window.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/clock.h"
#include "webview_cache/lifecycle.h"

namespace pawvella {

inline constexpr std::string_view kDefaultRecoveryReason = "webgl_recovery_exhausted";
inline constexpr std::chrono::milliseconds kPetFlushTimeout{650};
inline constexpr const char* kPetRebuildThread = "pavo-pet-rebuild";
inline constexpr const char* kRenderRetryThread = "pavo-render-retry";

// Failure kinds as numbered by the web engine's process-failed report.
enum class ProcessFailureKind : int {
  kBrowserExited = 0,
  kRenderExited = 1,
  kRenderUnresponsive = 2,
  kFrameRenderExited = 3,
  kGpuExited = 6,
  kUnknownExited = 9,
};

// What recovery needs from the window shell. Members marked "main" run on the main thread only.
class PetRecoveryHost {
 public:
  virtual ~PetRecoveryHost() = default;
  // Queues a step to the main thread and never waits; false when it could not be queued.
  virtual bool run_on_main(std::function<void()> step) = 0;
  virtual bool on_main_thread() = 0;
  // Main: lets queued steps and page calls run for up to `slice` while the main thread waits.
  virtual void pump_events(std::chrono::milliseconds slice) = 0;
  // Any thread: a window labelled "pet" is registered.
  virtual bool has_pet() = 0;
  // Main: emits "pet-flush-state" {token} to the pet page; false when that failed.
  virtual bool emit_pet_flush_state(uint64_t token) = 0;
  virtual void reset_pet_drag_sessions() = 0;
  // Main: the light transparency re-apply and the page reload of the pet window.
  virtual void reapply_pet_transparency() = 0;
  virtual void reload_pet_page() = 0;
  // Main: destroys the pet window; an error text when the shell refused.
  virtual std::optional<std::string> destroy_pet() = 0;
  virtual bool has_pet_definition() = 0;
  // Rebuild thread: builds the pet window from its definition with the browser arguments.
  virtual std::optional<std::string> build_pet() = 0;
  // Main, on the new window: re-applies transparency, attaches the failure handler, re-applies scale
  // and position.
  virtual void finish_rebuilt_pet() = 0;
  virtual void schedule_surface_recovery(const std::string& reason, bool deep, bool gpu) = 0;
  // Starts a detached named thread; false when it could not start.
  virtual bool start_thread(std::string name, std::function<void()> body) = 0;
  virtual std::atomic<bool>& pet_memory_low() = 0;
  virtual void log(std::string_view line) = 0;
};

class PetRecovery {
 public:
  PetRecovery(PetRecoveryHost& host, PetLifecycleFlags& flags, Clock& clock);

  // Main: the pet web view's process-failed handler.
  void handle_process_failed(int kind);
  // Main: reloads the pet page in place.
  void reload_pet_webview();
  // The page commands.
  bool recover_pet_webview(std::optional<std::string> reason, bool force, bool rebuild);
  void ack_pet_flush_state(uint64_t token);
  void set_pet_memory_target(bool low);

  bool request_pet_rebuild(std::string_view reason, bool flush);
  bool spawn_pet_rebuild(std::string_view reason, bool flush);
  // Asks the pet page to save and waits for its answer, at most `timeout`.
  void request_pet_flush_state(std::chrono::milliseconds timeout);
  // The same before the app quits or restarts, also once quitting is marked. Only a caller off the main
  // thread waits: the page's answer needs the main thread free.
  void flush_before_exit(std::chrono::milliseconds timeout);

  // Milliseconds since this object's start plus 1.
  uint64_t stamp_now();
  bool quitting() const { return flags_.quitting.load(std::memory_order_acquire); }

 private:
  void reload_after_render_failure(int kind);
  void defer_render_reload(int kind);
  void emit_pet_flush_state(uint64_t token);
  void acknowledge(uint64_t token);
  void rebuild_pet_window(const std::string& reason, bool flush);
  bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);

  PetRecoveryHost& host_;
  PetLifecycleFlags& flags_;
  Clock& clock_;
  Clock::time_point start_;
  std::atomic<bool> main_flush_running_{false};
  std::atomic<bool> render_reload_deferred_{false};
};

}  // namespace pawvella
