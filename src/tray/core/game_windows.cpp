// The minigame, recap, aquarium and file-shelf windows.
#include "tray/core/secondary_windows.h"

namespace pawvella {
namespace {

using Json = nlohmann::ordered_json;

Json request_state() { return Json{{"action", "request_state"}}; }

double default_scale(MinigameKind kind) { return kind == MinigameKind::kRhythm ? 1.35 : 1.0; }

std::atomic<uint32_t>* scale_milli(WindowCtlState& ctl, MinigameKind kind) {
  switch (kind) {
    case MinigameKind::kFishing: return &ctl.fishing_scale_milli;
    case MinigameKind::kRestaurant: return &ctl.restaurant_scale_milli;
    case MinigameKind::kRhythm: return &ctl.rhythm_scale_milli;
  }
  return &ctl.fishing_scale_milli;
}

}  // namespace

double SecondaryWindows::stored_scale(MinigameKind kind) {
  if (!ctl_) return default_scale(kind);
  return std::clamp(static_cast<double>(scale_milli(*ctl_, kind)->load()) / 1000.0, 0.5, 2.0);
}

std::optional<MinigameOverlayLayout> SecondaryWindows::place_minigame_window(const std::string& label, double scale) {
  const auto pet = host_.outer_rect("pet");
  if (!pet) return std::nullopt;
  const auto area = host_.monitor_at(IntPos{static_cast<int32_t>(pet->x + pet->w / 2), static_cast<int32_t>(pet->y + pet->h / 2)});
  if (!area) return std::nullopt;
  const MinigameOverlayLayout layout = minigame_window_size(*pet, *area, scale);
  const int32_t width = std::max(1, round_saturate(layout.logical_w * area->scale));
  const int32_t height = std::max(1, round_saturate(layout.logical_h * area->scale));
  (void)host_.set_outer_position(label, IntPos{layout.x, layout.y});
  (void)host_.set_physical_size(label, width, height);
  (void)host_.set_outer_position(label, IntPos{layout.x, layout.y});
  return layout;
}

bool SecondaryWindows::apply_minigame_window_scale(const std::string& label, double scale, bool anchor_top_left) {
  const auto rect = host_.outer_rect(label);
  if (!rect) return false;
  const auto area = host_.monitor_at(IntPos{static_cast<int32_t>(rect->x + rect->w / 2), static_cast<int32_t>(rect->y + rect->h / 2)});
  const double window_scale = area ? area->scale : host_.scale_factor(label).value_or(1.0);
  const auto plan = plan_minigame_resize(*rect, area, window_scale, scale, anchor_top_left);
  if (!plan) return false;
  if (!host_.set_physical_size(label, plan->width, plan->height)) return false;
  (void)host_.set_outer_position(label, plan->position);
  return true;
}

std::optional<MinigameOverlayLayout> SecondaryWindows::show_minigame_window(MinigameKind kind) {
  for (const MinigameKind other : kMinigameKinds) {
    if (other == kind) continue;
    if (minigame_flag(other).exchange(false)) {
      ++minigame_generation_[index(other)];
      close_window(std::string(minigame_label(other)), false);
    }
  }
  const std::string label(minigame_label(kind));
  const BuildOutcome built = build_lazy_secondary_window(label, false);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("Failed to open " + label + " window: " + *error);
    emit_secondary_windows_changed();
    host_.restore_after_minigame();
    return std::nullopt;
  }
  std::optional<MinigameOverlayLayout> layout;
  if (std::get<bool>(built)) {
    const uint64_t generation = ++minigame_generation_[index(kind)];
    host_.attach(label, [this, kind, generation](const SecondaryWindowEvent& event) {
      if (event.kind != SecondaryWindowEvent::Kind::kDestroyed) return;
      if (minigame_generation_[index(kind)].load() != generation) return;
      minigame_flag(kind).store(false, std::memory_order_release);
      emit_secondary_windows_changed();
      host_.restore_after_minigame();
    });
    layout = place_minigame_window(label, stored_scale(kind));
  }
  host_.set_memory_low(label, false);
  minigame_flag(kind).store(true, std::memory_order_release);
  emit_secondary_windows_changed();
  host_.emit("pet-action", request_state());
  (void)host_.show(label);
  (void)host_.unminimize(label);
  (void)host_.set_zoom(label, 1.0);
  if (ctl_) (void)apply_minigame_window_scale(label, stored_scale(kind), false);
  (void)host_.focus(label);
  host_.hide_pet_for_minigame();
  host_.focus_minigame(label);
  return layout;
}

std::optional<MinigameOverlayLayout> SecondaryWindows::open_minigame_window(MinigameKind kind) {
  std::lock_guard lock(minigame_lock_);
  return show_minigame_window(kind);
}

bool SecondaryWindows::toggle_minigame_visibility(MinigameKind kind) {
  std::lock_guard lock(minigame_lock_);
  const std::string label(minigame_label(kind));
  if (host_.exists(label) && minigame_flag(kind).load() && host_.visible(label).value_or(false)) {
    minigame_flag(kind).store(false, std::memory_order_release);
    emit_secondary_windows_changed();
    close_window(label, false);
    host_.restore_after_minigame();
    return false;
  }
  (void)show_minigame_window(kind);
  return minigame_flag(kind).load();
}

void SecondaryWindows::close_minigame_window(MinigameKind kind) {
  std::lock_guard lock(minigame_lock_);
  minigame_flag(kind).store(false, std::memory_order_release);
  emit_secondary_windows_changed();
  close_window(std::string(minigame_label(kind)), false);
  host_.restore_after_minigame();
}

void SecondaryWindows::set_minigame_scale(MinigameKind kind, double scale, bool anchor_top_left) {
  const double normalized = normalize_minigame_scale(scale);
  if (ctl_) scale_milli(*ctl_, kind)->store(scale_to_milli(normalized));
  const std::string label(minigame_label(kind));
  if (host_.exists(label))
    (void)apply_minigame_window_scale(label, normalized, kind == MinigameKind::kFishing ? false : anchor_top_left);
}

// --- recap and aquarium ---

void SecondaryWindows::attach_resume_handler(const std::string& label, uint64_t generation,
                                             std::atomic<uint64_t>& counter, std::atomic<bool>& flag) {
  auto suspended = std::make_shared<std::atomic<bool>>(false);
  host_.attach(label, [this, label, generation, &counter, &flag, suspended](const SecondaryWindowEvent& event) {
    using Kind = SecondaryWindowEvent::Kind;
    if (event.kind == Kind::kDestroyed) {
      if (counter.load() != generation) return;
      flag.store(false, std::memory_order_release);
      emit_secondary_windows_changed();
    } else if (event.kind == Kind::kMovedOrResized && host_.minimized(label).value_or(false)) {
      if (!suspended->exchange(true)) host_.suspend_webview(label);
    } else if (event.kind == Kind::kFocusGained && suspended->exchange(false)) {
      host_.resume_webview(label);
    }
  });
}

void SecondaryWindows::show_recap_locked() {
  const BuildOutcome built = build_lazy_secondary_window("recap", true);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("Failed to open recap window: " + *error);
    return;
  }
  if (std::get<bool>(built)) attach_resume_handler("recap", ++recap_generation_, recap_generation_, secondary_flags().recap);
  host_.resume_webview("recap");
  secondary_flags().recap.store(true, std::memory_order_release);
  emit_secondary_windows_changed();
  bring_window_to_front("recap");
  host_.emit_to("pet", "recap-request-sync", Json{{"source", "open"}});
}

void SecondaryWindows::show_recap_window() {
  std::lock_guard lock(recap_lock_);
  show_recap_locked();
}

bool SecondaryWindows::toggle_recap_visibility() {
  {
    std::lock_guard lock(recap_lock_);
    if (host_.exists("recap") && host_.visible("recap").value_or(false) && secondary_flags().recap.load()) {
      secondary_flags().recap.store(false, std::memory_order_release);
      close_window("recap", true);
      emit_secondary_windows_changed();
      return false;
    }
  }
  show_recap_window();
  return secondary_flags().recap.load();
}

void SecondaryWindows::show_aquarium_window(std::optional<std::string> raw_tab) {
  std::lock_guard lock(aquarium_lock_);
  const std::optional<std::string> tab = raw_tab ? normalize_aquarium_tab(*raw_tab) : std::nullopt;
  std::optional<std::pair<std::string, std::string>> extra;
  if (tab) extra = std::make_pair(std::string("tab"), *tab);
  const BuildOutcome built = build_lazy_secondary_window("aquarium", true, extra);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("Failed to open aquarium window: " + *error);
    return;
  }
  const bool created = std::get<bool>(built);
  if (created) attach_resume_handler("aquarium", ++aquarium_generation_, aquarium_generation_, secondary_flags().aquarium);
  host_.resume_webview("aquarium");
  secondary_flags().aquarium.store(true, std::memory_order_release);
  emit_secondary_windows_changed();
  bring_window_to_front("aquarium");
  if (tab && !created) host_.emit_to("aquarium", "aquarium-switch-tab", Json{{"tab", *tab}});
  host_.emit("pet-action", request_state());
}

// --- file shelf ---

void SecondaryWindows::open_shelf_window() {
  std::lock_guard lock(shelf_lock_);
  const BuildOutcome built = build_lazy_secondary_window("file-shelf", false);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("Failed to open file-shelf window: " + *error);
    return;
  }
  if (std::get<bool>(built)) {
    host_.attach("file-shelf", [this](const SecondaryWindowEvent& event) {
      if (event.kind != SecondaryWindowEvent::Kind::kDestroyed) return;
      if (ctl_) ctl_->shelf_open.store(false);
      if (secondary_flags().file_shelf.exchange(false)) emit_secondary_windows_changed();
    });
  }
  (void)host_.show("file-shelf");
  host_.resume_webview("file-shelf");
  if (ctl_) ctl_->shelf_open.store(true);
  secondary_flags().file_shelf.store(true, std::memory_order_release);
  emit_secondary_windows_changed();
  host_.emit_to("file-shelf", "file-shelf-shown", Json{{"source", "open"}});
}

void SecondaryWindows::close_shelf_window() {
  std::lock_guard lock(shelf_lock_);
  if (!host_.exists("file-shelf")) return;
  (void)host_.hide("file-shelf");
  host_.suspend_webview("file-shelf");
  if (ctl_) ctl_->shelf_open.store(false);
  secondary_flags().file_shelf.store(false, std::memory_order_release);
  emit_secondary_windows_changed();
}

bool SecondaryWindows::toggle_shelf_window() {
  const bool showing = host_.exists("file-shelf") && host_.visible("file-shelf").value_or(false);
  if (showing) {
    close_shelf_window();
    return false;
  }
  open_shelf_window();
  return secondary_flags().file_shelf.load();
}

void SecondaryWindows::destroy_shelf_window() {
  std::lock_guard lock(shelf_lock_);
  if (ctl_) ctl_->shelf_open.store(false);
  const bool was = secondary_flags().file_shelf.exchange(false);
  close_window("file-shelf", true);
  if (was) emit_secondary_windows_changed();
}

}  // namespace pawvella
