#include "tray/core/notes_window.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace pawvella {
namespace {

constexpr const char* kLabel = "notes";
constexpr double kMinOverlap = 64;
constexpr const char* kAnchorGames[] = {"fishing", "restaurant", "rhythm"};

double clamp_side(std::optional<double> value, double fallback, double lo, double hi) {
  if (!value || !std::isfinite(*value)) return fallback;
  return std::clamp(std::round(*value), lo, hi);
}

int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

int64_t saturating_add(int64_t a, int64_t b) {
  const int64_t sum = a + b;
  return clamp64(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}

}  // namespace

NotesWindowPrefs parse_notes_window_prefs(const std::optional<std::string>& state_text) {
  NotesWindowPrefs prefs;
  if (!state_text) return prefs;
  const auto doc = nlohmann::json::parse(*state_text, nullptr, false);
  if (!doc.is_object()) return prefs;
  const auto it = doc.find("uiPrefs");
  if (it == doc.end() || !it->is_object()) return prefs;
  const auto& ui = *it;
  if (auto c = ui.find("compact"); c != ui.end() && c->is_boolean()) prefs.compact = c->get<bool>();
  if (auto a = ui.find("alwaysOnTop"); a != ui.end() && a->is_boolean()) prefs.always_on_top = a->get<bool>();
  if (auto w = ui.find("width"); w != ui.end() && w->is_number()) prefs.width = w->get<double>();
  if (auto h = ui.find("height"); h != ui.end() && h->is_number()) prefs.height = h->get<double>();
  return prefs;
}

std::pair<double, double> notes_window_size(std::optional<double> width, std::optional<double> height) {
  return {clamp_side(width, kNotesDefaultWidth, kNotesMinWidth, kNotesMaxWidth),
          clamp_side(height, kNotesDefaultHeight, kNotesMinHeight, kNotesMaxHeight)};
}

bool notes_saved_position_usable(const NotesSavedPos& pos, double width, double height,
                                 const std::vector<PhysRect>& monitors) {
  const double s = std::max(pos.dpi, 0.5);
  const auto extent = [s](double side) {
    const int64_t px = round_saturate(side * s);
    return px < 65 ? int64_t{64} : px;
  };
  const int64_t right = saturating_add(pos.x, extent(width));
  const int64_t bottom = saturating_add(pos.y, extent(height));
  for (const PhysRect& m : monitors) {
    const int64_t ox = std::min<int64_t>(right, saturating_add(m.x, m.w)) - std::max<int64_t>(pos.x, m.x);
    const int64_t oy = std::min<int64_t>(bottom, saturating_add(m.y, m.h)) - std::max<int64_t>(pos.y, m.y);
    if (ox >= kMinOverlap && oy >= kMinOverlap) return true;
  }
  return false;
}

IntPos place_notes_beside(const std::optional<PhysRect>& anchor, const WorkArea& area, double width, double height) {
  const double s = area.scale;
  const int64_t wpx = round_saturate(width * s), hpx = round_saturate(height * s);
  const int64_t margin = round_saturate(16 * s), gap = round_saturate(14 * s);
  const int64_t min_x = int64_t{area.x} + margin;
  const int64_t max_x = std::max(min_x, int64_t{area.x} + area.w - wpx - margin);
  const int64_t min_y = int64_t{area.y} + margin;
  const int64_t max_y = std::max(min_y, int64_t{area.y} + area.h - hpx - margin);
  int64_t x = max_x;
  int64_t y = int64_t{area.y} + std::max<int64_t>(margin, (int64_t{area.h} - hpx) / 2);
  if (anchor && anchor->w != 0) {
    const int64_t left = int64_t{anchor->x} - wpx - gap;
    x = left >= min_x ? left : std::min(int64_t{anchor->x} + anchor->w + gap, max_x);
    y = int64_t{anchor->y} + anchor->h - hpx;
  }
  return IntPos{static_cast<int32_t>(clamp64(x, min_x, max_x)), static_cast<int32_t>(clamp64(y, min_y, max_y))};
}

std::optional<IntPos> notes_compact_pullback(IntPos at, const WorkArea& area, double width, double height) {
  const double s = area.scale;
  const int64_t wpx = round_saturate(width * s), hpx = round_saturate(height * s);
  const int64_t margin = round_saturate(12 * s);
  const int64_t min_x = int64_t{area.x} + margin, max_x = std::max(min_x, int64_t{area.x} + area.w - wpx - margin);
  const int64_t min_y = int64_t{area.y} + margin, max_y = std::max(min_y, int64_t{area.y} + area.h - hpx - margin);
  const IntPos to{static_cast<int32_t>(clamp64(at.x, min_x, max_x)), static_cast<int32_t>(clamp64(at.y, min_y, max_y))};
  if (to == at) return std::nullopt;
  return to;
}

NotesWindow::NotesWindow(WindowsHost& host, SecondaryWindows& windows, NotesWindowDeps deps)
    : host_(host), windows_(windows), deps_(std::move(deps)) {}

bool NotesWindow::open() {
  std::lock_guard lock(lock_);
  return show();
}

bool NotesWindow::toggle() {
  std::lock_guard lock(lock_);
  const auto visible = host_.exists(kLabel) ? host_.visible(kLabel) : std::nullopt;
  if (visible.value_or(false) && secondary_flags().notes.load()) {
    persist_position();
    mark_closed();
    windows_.close_window(kLabel, false);
    return false;
  }
  return show();
}

void NotesWindow::close_task() {
  std::lock_guard lock(lock_);
  close();
}

bool NotesWindow::show() {
  const BuildOutcome built = windows_.build_lazy_secondary_window(kLabel, false);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("[tray] Failed to open notes window: " + *error);
    return false;
  }
  const bool created = std::get<bool>(built);
  if (created) {
    const uint64_t generation = ++generation_;
    host_.attach(kLabel, [this, generation](const SecondaryWindowEvent& event) { on_event(generation, event); });
  }
  const NotesWindowPrefs prefs = parse_notes_window_prefs(deps_.read_notes_state ? deps_.read_notes_state() : std::nullopt);
  if (created) place(prefs.compact, prefs.width, prefs.height);
  (void)host_.unminimize(kLabel);
  (void)host_.set_zoom(kLabel, 1.0);
  (void)host_.show(kLabel);
  always_on_top_.store(prefs.always_on_top);
  apply_always_on_top(prefs.always_on_top);
  (void)host_.focus(kLabel);
  secondary_flags().notes.store(true, std::memory_order_release);
  if (deps_.publish_layering) deps_.publish_layering(true, always_on_top_.load());
  windows_.emit_secondary_windows_changed();
  return true;
}

void NotesWindow::mark_closed() {
  secondary_flags().notes.store(false, std::memory_order_release);
  if (deps_.publish_layering) deps_.publish_layering(false, always_on_top_.load());
  windows_.emit_secondary_windows_changed();
  if (deps_.sweep_pending_slots) deps_.sweep_pending_slots();
}

void NotesWindow::close() {
  if (host_.exists(kLabel)) {
    persist_position();
    windows_.close_window(kLabel, false);
  }
  mark_closed();
}

void NotesWindow::place(bool compact, std::optional<double> width, std::optional<double> height) {
  const auto [w, full_h] = notes_window_size(width, height);
  const double h = compact ? kNotesCompactHeight : full_h;
  (void)host_.set_min_logical_size(kLabel, kNotesMinWidth, compact ? kNotesCompactHeight : kNotesMinHeight);
  (void)host_.set_logical_size(kLabel, w, h);

  const std::vector<PhysRect> monitors = host_.monitor_rects();
  if (const auto saved = deps_.load_position ? deps_.load_position() : std::nullopt) {
    if (monitors.empty() || notes_saved_position_usable(*saved, w, h, monitors)) {
      (void)host_.set_outer_position(kLabel, IntPos{saved->x, saved->y});
      return;
    }
  }
  std::optional<std::string> anchor;
  const bool docked = deps_.pet_docked && deps_.pet_docked();
  if (host_.exists("pet") && !docked && host_.visible("pet").value_or(false)) anchor = "pet";
  for (const char* game : kAnchorGames) {
    if (anchor) break;
    if (host_.exists(game) && host_.visible(game).value_or(false)) anchor = game;
  }
  std::optional<PhysRect> rect;
  IntPos centre{0, 0};
  if (anchor) {
    rect = host_.outer_rect(*anchor).value_or(PhysRect{0, 0, 0, 0});
    centre = IntPos{static_cast<int32_t>(rect->x + rect->w / 2), static_cast<int32_t>(rect->y + rect->h / 2)};
  }
  const auto area = host_.monitor_at(centre);
  if (!area) return;
  (void)host_.set_outer_position(kLabel, place_notes_beside(rect, *area, w, h));
}

std::pair<double, double> NotesWindow::resize(double width, double height, bool compact) {
  const auto [w, h] = notes_window_size(width, height);
  if (host_.exists(kLabel)) {
    (void)host_.set_min_logical_size(kLabel, kNotesMinWidth, compact ? kNotesCompactHeight : kNotesMinHeight);
    (void)host_.set_logical_size(kLabel, w, compact ? kNotesCompactHeight : h);
  }
  return {w, h};
}

void NotesWindow::set_compact(bool compact, std::optional<double> width, std::optional<double> height) {
  if (!host_.exists(kLabel)) return;
  const auto [w, full_h] = notes_window_size(width, height);
  const double h = compact ? kNotesCompactHeight : full_h;
  const auto rect = host_.outer_rect(kLabel);
  (void)host_.set_min_logical_size(kLabel, kNotesMinWidth, compact ? kNotesCompactHeight : kNotesMinHeight);
  (void)host_.set_logical_size(kLabel, w, h);
  if (!rect) return;
  const IntPos at{rect->x, rect->y};
  const auto area = host_.monitor_at(IntPos{at.x + 80, at.y + 40});
  if (!area) return;
  if (const auto to = notes_compact_pullback(at, *area, w, h)) (void)host_.set_outer_position(kLabel, *to);
}

void NotesWindow::set_always_on_top(bool on) {
  always_on_top_.store(on);
  if (deps_.publish_layering) deps_.publish_layering(secondary_flags().notes.load(), on);
  if (host_.exists(kLabel)) apply_always_on_top(on);
}

void NotesWindow::apply_always_on_top(bool on) { (void)host_.set_always_on_top(kLabel, on); }

void NotesWindow::persist_position() {
  if (host_.minimized(kLabel).value_or(false)) return;
  if (!host_.visible(kLabel).value_or(false)) return;
  const auto rect = host_.outer_rect(kLabel);
  if (!rect || rect->x < kParkedBelow || rect->y < kParkedBelow) return;
  const double dpi = host_.scale_factor(kLabel).value_or(1.0);
  if (deps_.store_position) (void)deps_.store_position(rect->x, rect->y, dpi);
}

std::optional<std::array<double, 4>> NotesWindow::drop_zone() {
  if (!host_.exists(kLabel) || !host_.visible(kLabel).value_or(false)) return std::nullopt;
  const auto rect = host_.outer_rect(kLabel);
  if (!rect) return std::nullopt;
  const double s = std::max(0.5, host_.scale_factor(kLabel).value_or(1.0));
  const double band = 56 * s;
  const double top = 48 + band < rect->h ? rect->y + band : rect->y;
  return std::array<double, 4>{double(rect->x), top, double(rect->x) + rect->w, double(rect->y) + rect->h};
}

void NotesWindow::on_event(uint64_t generation, const SecondaryWindowEvent& event) {
  using Kind = SecondaryWindowEvent::Kind;
  switch (event.kind) {
    case Kind::kMoved: {
      const uint64_t sequence = ++move_sequence_;
      scheduled_generation_.store(generation);
      persist_slot_.arm(host_.clock().now() + kNotesMoveSaveDelay, sequence);
      return;
    }
    case Kind::kCloseRequested:
      if (generation != generation_.load()) return;
      persist_position();
      mark_closed();
      return;
    case Kind::kDestroyed:
      if (generation != generation_.load()) return;
      mark_closed();
      return;
    case Kind::kFocusGained:
    case Kind::kFocusLost:
    case Kind::kScaleChanged: return;
  }
}

void NotesWindow::persist_due(uint64_t sequence) {
  if (sequence != move_sequence_.load() || scheduled_generation_.load() != generation_.load()) return;
  if (!host_.exists(kLabel)) return;
  persist_position();
}

void NotesWindow::run_due() {
  if (const auto sequence = persist_slot_.take_due(host_.clock().now())) persist_due(*sequence);
}

}  // namespace pawvella
