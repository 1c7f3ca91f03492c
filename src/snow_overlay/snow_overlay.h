// The snow overlay's native side: switching it on and off, its configuration and pointer capture,
// and the window steps that place and stack it. The collector thread uses the same object.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "snow_overlay/snow_overlay_state.h"
#include "snow_overlay/snow_surfaces.h"
#include "window_ctl/host.h"
#include "window_ctl/window_ctl_state.h"

namespace pawvella {

inline constexpr const char* kSnowOverlayLabel = "snow-overlay";
inline constexpr const char* kSnowCollectorThread = "pawvella-snow-collector";
inline constexpr size_t kMaxSnowPageRects = 64;
inline constexpr double kMaxSnowPageCoordinate = 100000;

// The page's input region as the command gives it: [[x, y, width, height], ...], or what is wrong with it.
std::variant<std::vector<SnowPageRect>, std::string> parse_snow_page_rects(const nlohmann::ordered_json& rects);

// The lazy window builder and the window's lifecycle, as the app provides them.
struct SnowOverlayWindows {
  // Builds the window when missing (a window on its way out is replaced): newly built, or the error.
  std::function<std::variant<bool, std::string>()> open;
  // Asks the window to close.
  std::function<void()> close;
  // Calls the handler once, on the main thread, when the current window is destroyed.
  std::function<void(std::function<void()>)> on_destroyed;
};

class SnowOverlay : public std::enable_shared_from_this<SnowOverlay> {
 public:
  SnowOverlay(std::shared_ptr<WindowCtlHost> host, std::shared_ptr<WindowCtlState> ctl,
              std::shared_ptr<SnowOverlayState> state, SnowOverlayWindows windows);

  // --- commands ---
  // Blocking task: true when the overlay is on and its window exists.
  bool set_active(bool active, std::optional<nlohmann::ordered_json> config);
  void update_config(nlohmann::ordered_json config);
  void clear_piles();
  nlohmann::ordered_json bootstrap();
  void set_capture(bool capture);
  // Where the page takes presses while it does not capture the pointer (the rest stays click-through).
  void set_input_region(std::vector<SnowPageRect> region);

  // --- operations the collector and the tray use ---
  void stop_collector();
  void store_frame(nlohmann::ordered_json frame);
  // The monitor of the pet window, else the primary one.
  std::optional<PetMonitorInfo> pet_monitor_info(WindowSystem& windows);
  // Main-thread steps, queued and never waited for.
  void place_on_monitor(const PetMonitorInfo& info);
  void restack(bool show);
  // Full-screen game passthrough is in force.
  bool passthrough_active() const;

  WindowCtlHost& host() { return *host_; }
  SnowOverlayState& state() { return *state_; }
  uint64_t window_generation() const { return window_generation_.load(); }

 private:
  void start_collector();
  // Queues the main-thread step that gives the window the input shape the state asks for.
  void apply_input_shape();

  std::shared_ptr<WindowCtlHost> host_;
  std::shared_ptr<WindowCtlState> ctl_;
  std::shared_ptr<SnowOverlayState> state_;
  SnowOverlayWindows windows_;
  std::mutex switch_lock_;
  std::atomic<uint64_t> window_generation_{0};
};

}  // namespace pawvella
