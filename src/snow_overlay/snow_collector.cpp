#include "snow_overlay/snow_collector.h"

#include <algorithm>
#include <cmath>

#include "window_ctl/webview_suspend.h"

namespace pawvella {
namespace {

constexpr int64_t kFastPasses = 18;
constexpr double kPlacementTolerance = 4;
constexpr double kCursorMargin = 16;
constexpr double kCursorStep = 0.6;
constexpr auto kCursorActiveFor = std::chrono::milliseconds(2000);
constexpr size_t kWindowLimit = 1024;

nlohmann::ordered_json cursor_point(double x, double y, bool down) {
  return {{"x", round_tenth(x)}, {"y", round_tenth(y)}, {"down", down}};
}

}  // namespace

SnowFrame collect_snow_frame(WindowSystem& windows, const PetMonitorInfo& info, const SnowOverlayGeometry& geometry) {
  std::vector<SnowWindowRect> rects;
  const uint32_t own = windows.own_pid();
  windows.walk_from_top(kWindowLimit, [&](NativeWindow id, const WindowFacts& facts) {
    if (!snow_window_counts(facts, own)) return true;
    if (auto rect = snow_window_rect(id, *facts.rect, geometry)) rects.push_back(*rect);
    return true;
  });
  SnowSurfaces built = build_snow_surfaces(rects, geometry.width, geometry.height, snow_top_limit(info, geometry));
  add_taskbar_surface(built, info, geometry);
  SnowFrame frame;
  frame.monitor_key = info.key;
  frame.width = round_tenth(geometry.width);
  frame.height = round_tenth(geometry.height);
  frame.surfaces = std::move(built.surfaces);
  frame.walls = std::move(built.walls);
  return frame;
}

SnowCollector::SnowCollector(std::shared_ptr<SnowOverlay> overlay, uint64_t generation,
                             std::unique_ptr<WindowSystem> windows)
    : overlay_(std::move(overlay)), generation_(generation), windows_(std::move(windows)),
      last_activity_(overlay_->host().clock().now()) {}

void SnowCollector::run() {
  while (auto sleep = pass()) overlay_->host().clock().sleep_for(*sleep);
}

std::optional<std::chrono::milliseconds> SnowCollector::pass() {
  SnowOverlayState& state = overlay_->state();
  WindowCtlHost& host = overlay_->host();
  if (!state.active.load() || state.generation.load() != generation_) return std::nullopt;
  if (host.native_window(kSnowOverlayLabel) == kNoWindow) {
    // The current collector finding its window gone turns the overlay off: nothing would show it.
    if (state.generation.load() == generation_) state.active.store(false);
    return std::nullopt;
  }
  if (overlay_->passthrough_active()) {
    paused_pass();
    return kSnowPausedSleep;
  }
  if (state.paused.exchange(false)) {
    overlay_->restack(true);
    passes_ = 0;
    if (info_) overlay_->place_on_monitor(*info_);
  }
  const uint64_t k = fast_ > 0 ? 2 : 5;
  const int64_t old_settle = settle_;
  fast_ = std::max<int64_t>(fast_ - 1, 0);
  settle_ = std::max<int64_t>(settle_ - 1, 0);
  if (passes_ % k == 0 || !info_) refresh(old_settle);
  if (armed_) follow_cursor();
  ++passes_;
  const bool busy = fast_ > 0 || host.clock().now() - last_activity_ < kCursorActiveFor;
  return busy ? kSnowFastSleep : kSnowIdleSleep;
}

void SnowCollector::paused_pass() {
  SnowOverlayState& state = overlay_->state();
  WindowCtlHost& host = overlay_->host();
  if (!state.paused.exchange(true)) {
    state.capture.store(false);
    std::shared_ptr<WindowCtlHost> keep(overlay_, &host);
    host.run_on_main([keep] {
      const NativeWindow window = keep->native_window(kSnowOverlayLabel);
      if (window != kNoWindow) keep->main_windows().set_click_through(window, true);
      (void)keep->hide(kSnowOverlayLabel);
    });
    schedule_webview_suspend(host, kSnowOverlayLabel);
    last_down_.reset();
    last_point_.reset();
  }
  if (!info_) return;
  SnowFrame frame;
  frame.monitor_key = info_->key;
  frame.width = round_tenth(info_->logical_width);
  frame.height = round_tenth(info_->logical_height);
  frame.paused = true;
  if (snow_frame_changed(last_sent_, frame)) send_frame(frame);
}

void SnowCollector::send_frame(const SnowFrame& frame) {
  nlohmann::ordered_json json = to_json(frame);
  overlay_->store_frame(json);
  overlay_->host().emit_to(kSnowOverlayLabel, "snow-surfaces", std::move(json));
  last_sent_ = frame;
}

void SnowCollector::refresh(int64_t old_settle) {
  auto info = overlay_->pet_monitor_info(*windows_);
  if (!info) {
    info_.reset();
    return;
  }
  const NativeWindow window = overlay_->host().native_window(kSnowOverlayLabel);
  auto measure = [&] {
    auto facts = windows_->facts(window);
    return snow_overlay_geometry(facts ? facts->rect : std::nullopt, *info);
  };
  auto replace = [&] {
    overlay_->restack(false);
    overlay_->place_on_monitor(*info);
    overlay_->state().capture.store(false);
  };
  if (info->key != current_key_) {
    current_key_ = info->key;
    replace();
    geometry_ = measure();
    settle_ = 20;
    corrections_ = 0;
  } else {
    geometry_ = measure();
    if (old_settle <= 1 && corrections_ <= 2) {
      const double expected = info->height > 2 ? (info->height - 1.0) / info->scale : info->logical_height;
      const bool off = std::fabs(geometry_->x - info->logical_x) > kPlacementTolerance ||
                       std::fabs(geometry_->y - info->logical_y) > kPlacementTolerance ||
                       std::fabs(geometry_->width - info->logical_width) > kPlacementTolerance ||
                       std::fabs(geometry_->height - expected) > kPlacementTolerance;
      if (off) {
        replace();
        ++corrections_;
        settle_ = 30 * corrections_;
      } else {
        settle_ = 0;
      }
    }
  }
  SnowFrame frame = collect_snow_frame(*windows_, *info, *geometry_);
  if (snow_frame_changed(last_sent_, frame)) {
    send_frame(frame);
    fast_ = kFastPasses;
  }
  info_ = std::move(info);
  armed_ = true;
}

void SnowCollector::follow_cursor() {
  auto pointer = windows_->pointer();
  if (!pointer || !geometry_) return;
  const SnowOverlayGeometry& g = *geometry_;
  const double s = std::max(g.scale, 0.5);
  const double x = (double(pointer->position.x) - g.origin.x) / s;
  const double y = (double(pointer->position.y) - g.origin.y) / s;
  const bool down = pointer->left;
  const bool inside = x >= -kCursorMargin && x <= g.width + kCursorMargin && y >= -kCursorMargin &&
                      y <= g.height + kCursorMargin;
  WindowCtlHost& host = overlay_->host();
  if (inside) {
    if (last_point_ && last_down_ && *last_down_ == down &&
        std::hypot(x - last_point_->first, y - last_point_->second) <= kCursorStep)
      return;
    host.emit_to(kSnowOverlayLabel, "snow-cursor", cursor_point(x, y, down));
    last_point_ = {x, y};
    last_down_ = down;
    last_activity_ = host.clock().now();
    return;
  }
  if (down || last_down_ != true) return;
  const auto at = last_point_ ? *last_point_
                              : std::pair{std::clamp(x, 0.0, g.width), std::clamp(y, 0.0, g.height)};
  host.emit_to(kSnowOverlayLabel, "snow-cursor", cursor_point(at.first, at.second, false));
  last_down_ = false;
}

}  // namespace pawvella
