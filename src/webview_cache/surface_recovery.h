// Re-applies the transparent surfaces of the app's windows after display, power, session or compositor
// changes, in an immediate stage and two delayed ones, and tells the pet page.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/clock.h"

namespace pawvella {

// The windows a full re-apply walks, in this order.
inline constexpr std::array<const char*, 14> kSurfaceLabels = {
    "pet",   "quick-menu", "fishing",  "restaurant", "rhythm",   "file-shelf", "snow-overlay",
    "notes", "sticky-1",   "sticky-2", "sticky-3",   "sticky-4", "sticky-5",   "sticky-6"};

inline constexpr const char* kSurfaceRecoverThread = "pavo-surface-recover";
inline constexpr const char* kGpuExitRecoverThread = "pavo-gpu-exit-recover";

class SurfaceRecoveryHost {
 public:
  virtual ~SurfaceRecoveryHost() = default;
  virtual bool run_on_main(std::function<void()> step) = 0;
  virtual bool start_thread(std::string name, std::function<void()> body) = 0;
  // Main thread. Visibility and minimised state are nullopt when the shell cannot tell.
  virtual bool window_exists(std::string_view label) = 0;
  virtual std::optional<bool> is_visible(std::string_view label) = 0;
  virtual std::optional<bool> is_minimized(std::string_view label) = 0;
  virtual void reapply_light(std::string_view label) = 0;
  virtual void reapply_deep(std::string_view label, bool shown) = 0;
  virtual void emit_surface_recover(const std::string& reason, std::string_view stage) = 0;
  virtual void emit_gpu_process_exited() = 0;
  // The pet window check of pet-window control; does nothing while that is not running.
  virtual void schedule_pet_window_check() = 0;
};

class SurfaceRecovery {
 public:
  SurfaceRecovery(SurfaceRecoveryHost& host, Clock& clock);

  // Any thread.
  void schedule(std::string_view reason, bool deep, bool gpu);
  // Main thread: the walk over the labels, light or deep.
  void reapply_all(bool deep);
  // Main thread: the light re-apply of one window when it is shown.
  void reapply_one_light(std::string_view label);

 private:
  uint64_t stamp_now();
  bool shown(std::string_view label);
  void immediate_step(const std::string& reason, bool deep, bool gpu);
  void delayed_step(const std::string& reason, std::string_view stage, bool gpu);
  void gpu_exit_step();

  SurfaceRecoveryHost& host_;
  Clock& clock_;
  Clock::time_point start_;
  std::atomic<uint64_t> last_immediate_{0};
  std::atomic<uint64_t> last_deep_immediate_{0};
  std::atomic<uint64_t> last_delayed_{0};
  std::atomic<uint64_t> last_gpu_delayed_{0};
};

// Changes of the system that can leave a transparent surface opaque, black or frozen.
enum class SurfaceSignal { kDisplayOn, kPowerResume, kDisplayChange, kSessionConnect, kSessionUnlock, kCompositionChanged };

// The recovery reason for a signal.
std::string_view surface_reason(SurfaceSignal signal);

// The watcher's answer to a signal: logs and schedules a deep recovery.
void on_surface_signal(SurfaceRecovery& recovery, SurfaceSignal signal);

}  // namespace pawvella
