#include "snow_overlay/snow_overlay.h"

#include <cmath>

#include "snow_overlay/snow_collector.h"
#include "util/log.h"
#include "window_ctl/layering/layering.h"
#include "window_ctl/pet_window.h"
#include "window_ctl/webview_suspend.h"

namespace pawvella {
namespace {

// The monitor holding most of the rectangle's centre, none when no monitor holds it.
const MonitorInfo* monitor_holding(const std::vector<MonitorInfo>& monitors, const ScreenRect& rect) {
  const ScreenPoint centre{static_cast<int32_t>((int64_t{rect.left} + rect.right) / 2),
                           static_cast<int32_t>((int64_t{rect.top} + rect.bottom) / 2)};
  for (const MonitorInfo& m : monitors)
    if (m.bounds.contains(centre)) return &m;
  return nullptr;
}

// The window's input shape: the whole window while capturing, else only the page's region (none: click-through).
void input_shape_step(WindowCtlHost& host, SnowOverlayState& state, bool capture) {
  const NativeWindow window = host.native_window(kSnowOverlayLabel);
  if (window == kNoWindow) return;
  WindowSystem& windows = host.main_windows();
  std::vector<ScreenRect> rects;
  if (!capture && !state.paused.load()) {
    const double s = host.scale_factor(kSnowOverlayLabel).value_or(1.0);
    std::lock_guard lock(state.region_mutex);
    for (const SnowPageRect& r : state.region)
      rects.push_back({static_cast<int32_t>(std::floor(r.x * s)), static_cast<int32_t>(std::floor(r.y * s)),
                       static_cast<int32_t>(std::ceil((r.x + r.width) * s)),
                       static_cast<int32_t>(std::ceil((r.y + r.height) * s))});
  }
  if (capture || rects.empty())
    windows.set_click_through(window, !capture);
  else
    windows.set_input_region(window, rects);
  windows.flush();
}

}  // namespace

std::variant<std::vector<SnowPageRect>, std::string> parse_snow_page_rects(const nlohmann::ordered_json& rects) {
  const std::string wrong = "rects must be an array of at most " + std::to_string(kMaxSnowPageRects) +
                            " [x, y, width, height] rectangles of finite numbers within ±" +
                            std::to_string(static_cast<int>(kMaxSnowPageCoordinate)) + ", width and height not negative";
  if (!rects.is_array() || rects.size() > kMaxSnowPageRects) return wrong;
  std::vector<SnowPageRect> out;
  for (const auto& item : rects) {
    if (!item.is_array() || item.size() != 4) return wrong;
    double v[4];
    for (size_t i = 0; i < 4; ++i) {
      if (!item[i].is_number()) return wrong;
      v[i] = item[i].get<double>();
      if (!std::isfinite(v[i]) || std::fabs(v[i]) > kMaxSnowPageCoordinate) return wrong;
    }
    if (v[2] < 0 || v[3] < 0) return wrong;
    out.push_back({v[0], v[1], v[2], v[3]});
  }
  return out;
}

SnowOverlay::SnowOverlay(std::shared_ptr<WindowCtlHost> host, std::shared_ptr<WindowCtlState> ctl,
                         std::shared_ptr<SnowOverlayState> state, SnowOverlayWindows windows)
    : host_(std::move(host)), ctl_(std::move(ctl)), state_(std::move(state)), windows_(std::move(windows)) {}

bool SnowOverlay::set_active(bool active, std::optional<nlohmann::ordered_json> config) {
  std::lock_guard lock(switch_lock_);
  if (!active) {
    window_generation_.fetch_add(1);
    stop_collector();
    if (host_->native_window(kSnowOverlayLabel) != kNoWindow && windows_.close) windows_.close();
    return false;
  }
  if (config && !config->is_null()) {
    {
      std::lock_guard config_lock(state_->config_mutex);
      state_->config = *config;
    }
    host_->emit_to(kSnowOverlayLabel, "snow-config-update", *config);
  }
  auto built = windows_.open ? windows_.open() : std::variant<bool, std::string>(std::string("no window builder"));
  if (auto* error = std::get_if<std::string>(&built)) {
    log_line("Failed to open snow-overlay window: " + *error);
    return false;
  }
  if (std::get<bool>(built)) {
    // A new page: nothing of the old one's region holds.
    std::lock_guard region_lock(state_->region_mutex);
    state_->region.clear();
  }
  if (auto windows = host_->open_window_system()) {
    if (auto info = pet_monitor_info(*windows)) place_on_monitor(*info);
  }
  if (!passthrough_active()) {
    restack(true);
    state_->capture.store(false);
    state_->paused.store(false);
  }
  if (std::get<bool>(built)) {
    const uint64_t generation = window_generation_.fetch_add(1) + 1;
    if (windows_.on_destroyed) {
      std::weak_ptr<SnowOverlay> self = weak_from_this();
      windows_.on_destroyed([self, generation] {
        auto overlay = self.lock();
        if (overlay && overlay->window_generation_.load() == generation) overlay->stop_collector();
      });
    }
  }
  start_collector();
  return true;
}

void SnowOverlay::update_config(nlohmann::ordered_json config) {
  {
    std::lock_guard lock(state_->config_mutex);
    state_->config = config;
  }
  host_->emit_to(kSnowOverlayLabel, "snow-config-update", std::move(config));
}

void SnowOverlay::clear_piles() { host_->emit_to(kSnowOverlayLabel, "snow-clear", {{"burst", true}}); }

nlohmann::ordered_json SnowOverlay::bootstrap() {
  nlohmann::ordered_json out;
  out["active"] = state_->active.load();
  {
    std::lock_guard lock(state_->config_mutex);
    out["config"] = state_->config ? *state_->config : nlohmann::ordered_json(nullptr);
  }
  {
    std::lock_guard lock(state_->frame_mutex);
    out["frame"] = state_->frame ? *state_->frame : nlohmann::ordered_json(nullptr);
  }
  return out;
}

void SnowOverlay::set_capture(bool capture) {
  const bool next = capture && state_->active.load();
  if (state_->capture.exchange(next) == next) return;
  apply_input_shape();
}

void SnowOverlay::set_input_region(std::vector<SnowPageRect> region) {
  {
    std::lock_guard lock(state_->region_mutex);
    if (state_->region == region) return;
    state_->region = std::move(region);
  }
  if (state_->active.load() && !state_->capture.load()) apply_input_shape();
}

void SnowOverlay::apply_input_shape() {
  host_->run_on_main([host = host_, state = state_] { input_shape_step(*host, *state, state->capture.load()); });
}

void SnowOverlay::start_collector() {
  state_->active.store(true);
  const uint64_t generation = state_->generation.fetch_add(1) + 1;
  auto self = shared_from_this();
  (void)host_->spawn(kSnowCollectorThread, [self, generation] {
    auto windows = self->host().open_window_system();
    if (!windows) return;
    SnowCollector collector(self, generation, std::move(windows));
    collector.run();
  });
}

void SnowOverlay::stop_collector() {
  state_->active.store(false);
  state_->capture.store(false);
  state_->paused.store(false);
  state_->generation.fetch_add(1);
  std::lock_guard lock(state_->frame_mutex);
  state_->frame.reset();
}

void SnowOverlay::store_frame(nlohmann::ordered_json frame) {
  std::lock_guard lock(state_->frame_mutex);
  state_->frame = std::move(frame);
}

std::optional<PetMonitorInfo> SnowOverlay::pet_monitor_info(WindowSystem& windows) {
  const std::vector<MonitorInfo> monitors = windows.monitors();
  const MonitorInfo* chosen = nullptr;
  if (const NativeWindow pet = host_->native_window(kPetLabel); pet != kNoWindow) {
    if (auto facts = windows.facts(pet); facts && facts->rect) chosen = monitor_holding(monitors, *facts->rect);
  }
  for (const MonitorInfo& m : monitors)
    if (!chosen && m.primary) chosen = &m;
  if (!chosen) return std::nullopt;
  return pet_monitor_info_of(*chosen);
}

void SnowOverlay::place_on_monitor(const PetMonitorInfo& info) {
  const uint32_t height = info.height > 2 ? info.height - 1 : info.height;
  const ScreenRect rect{info.x, info.y, static_cast<int32_t>(int64_t{info.x} + info.width),
                        static_cast<int32_t>(int64_t{info.y} + height)};
  host_->run_on_main([host = host_, rect] {
    if (host->has_window(kSnowOverlayLabel)) set_window_rect_step(*host, kSnowOverlayLabel, rect);
  });
}

void SnowOverlay::restack(bool show) {
  if (show) resume_window_webview(*host_, kSnowOverlayLabel);
  host_->run_on_main([host = host_, state = state_, show] {
    if (!host->has_window(kSnowOverlayLabel)) return;
    (void)host->refuse_focus(kSnowOverlayLabel);
    (void)host->set_skip_taskbar(kSnowOverlayLabel, true);
    overlay_to_front_step(*host, kSnowOverlayLabel, show);
    // Click-through again, but for where the page takes presses.
    input_shape_step(*host, *state, false);
  });
}

bool SnowOverlay::passthrough_active() const { return ctl_ && ctl_->passthrough_in_force(); }

}  // namespace pawvella
