// The collector thread: keeps the overlay on the pet's monitor, hides it for full-screen games, and
// sends the page the window surfaces and the cursor.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "snow_overlay/snow_frame.h"
#include "snow_overlay/snow_overlay.h"

namespace pawvella {

inline constexpr auto kSnowFastSleep = std::chrono::milliseconds(16);
inline constexpr auto kSnowIdleSleep = std::chrono::milliseconds(64);
inline constexpr auto kSnowPausedSleep = std::chrono::milliseconds(180);

// The frame of the windows in front, measured on `windows` (the collector's own connection).
SnowFrame collect_snow_frame(WindowSystem& windows, const PetMonitorInfo& info, const SnowOverlayGeometry& geometry);

class SnowCollector {
 public:
  SnowCollector(std::shared_ptr<SnowOverlay> overlay, uint64_t generation, std::unique_ptr<WindowSystem> windows);

  // One pass: how long to sleep before the next, none when the thread ends.
  std::optional<std::chrono::milliseconds> pass();
  // Passes until the thread ends, sleeping on the host's clock.
  void run();

 private:
  void paused_pass();
  void refresh(int64_t old_settle);
  void follow_cursor();
  void send_frame(const SnowFrame& frame);

  std::shared_ptr<SnowOverlay> overlay_;
  uint64_t generation_;
  std::unique_ptr<WindowSystem> windows_;

  std::optional<SnowFrame> last_sent_;
  std::optional<PetMonitorInfo> info_;
  std::string current_key_;
  std::optional<SnowOverlayGeometry> geometry_;
  uint64_t passes_ = 0;
  int64_t fast_ = 0;
  int64_t settle_ = 0;
  int corrections_ = 0;
  std::optional<std::pair<double, double>> last_point_;
  std::optional<bool> last_down_;
  Clock::time_point last_activity_;
  bool armed_ = false;
};

}  // namespace pawvella
