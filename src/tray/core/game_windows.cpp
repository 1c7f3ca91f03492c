// The minigame, recap, aquarium and file-shelf windows.
#include "tray/core/secondary_windows.h"

#include <cmath>

#include "file_shelf/shelf_layout.h"

namespace pawvella {
namespace {

using Json = nlohmann::ordered_json;

// Sent as a "pet-action" event once a minigame or the aquarium is on show.
Json request_state() { return Json{{"action", "request_state"}}; }

// Used only while there is no ctl_ to hold a stored scale.
double default_scale(MinigameKind kind) { return kind == MinigameKind::kRhythm ? 1.35 : 1.0; }

// Scales are kept as whole thousandths so that they fit an atomic integer: 1350 stands for 1.35.
// The return after the switch covers a kind outside the enum.
std::atomic<uint32_t>* scale_milli(WindowCtlState& ctl, MinigameKind kind) {
  switch (kind) {
    case MinigameKind::kFishing: return &ctl.fishing_scale_milli;
    case MinigameKind::kRestaurant: return &ctl.restaurant_scale_milli;
    case MinigameKind::kRhythm: return &ctl.rhythm_scale_milli;
  }
  return &ctl.fishing_scale_milli;
}

}  // namespace

// The clamp applies on reading and is not written back: a stored 1350 gives 1.35, a stored 0 gives
// 0.5.
double SecondaryWindows::stored_scale(MinigameKind kind) {
  if (!ctl_) return default_scale(kind);
  return std::clamp(static_cast<double>(scale_milli(*ctl_, kind)->load()) / 1000.0, 0.5, 2.0);
}

// Centres the choice of monitor on the pet, so without a readable pet rect or a monitor under its
// middle the window stays where it was built. The position is set before the size and once more
// after it, so the layout's position is the last word even if resizing moves the window.
std::optional<MinigameOverlayLayout> SecondaryWindows::place_minigame_window(const std::string& label, double scale) {
  const auto pet = host_.outer_rect("pet");
  if (!pet) return std::nullopt;
  const auto area = host_.monitor_at(IntPos{static_cast<int32_t>(pet->x + pet->w / 2), static_cast<int32_t>(pet->y + pet->h / 2)});
  if (!area) return std::nullopt;
  const MinigameOverlayLayout layout = minigame_window_size(*pet, *area, scale);
  // The layout's size is logical while the host wants pixels: 400 wide at a monitor scale of 1.5
  // becomes 600. The floor of 1 keeps a tiny or zero size from reaching the host.
  const int32_t width = std::max(1, round_saturate(layout.logical_w * area->scale));
  const int32_t height = std::max(1, round_saturate(layout.logical_h * area->scale));
  (void)host_.set_outer_position(label, IntPos{layout.x, layout.y});
  (void)host_.set_physical_size(label, width, height);
  (void)host_.set_outer_position(label, IntPos{layout.x, layout.y});
  return layout;
}

// Three answers: true when the new size was applied, false when the planner found nothing to do,
// and a string when the window could not be read or refused the size.
std::variant<bool, std::string> SecondaryWindows::apply_minigame_window_scale(const std::string& label, double scale,
                                                                             bool anchor_top_left) {
  const auto rect = host_.outer_rect(label);
  if (!rect) return "the position and size of the " + label + " window cannot be read";
  const auto area = host_.monitor_at(IntPos{static_cast<int32_t>(rect->x + rect->w / 2), static_cast<int32_t>(rect->y + rect->h / 2)});
  // Off every monitor, the window's own scale factor stands in, then 1.0.
  const double window_scale = area ? area->scale : host_.scale_factor(label).value_or(1.0);
  const auto plan = plan_minigame_resize(*rect, area, window_scale, scale, anchor_top_left);
  if (!plan) return false;
  // The size goes first, so a refusal returns before the window has been moved.
  if (!host_.set_physical_size(label, plan->width, plan->height))
    return "the " + label + " window refused the size " + std::to_string(plan->width) + "x" + std::to_string(plan->height);
  (void)host_.set_outer_position(label, plan->position);
  return true;
}

void SecondaryWindows::rescale_minigame_window(const std::string& label, double scale, bool anchor_top_left) {
  // Its callers answer the same whatever the resize does; a failure is only told in the log.
  const auto outcome = apply_minigame_window_scale(label, scale, anchor_top_left);
  if (const auto* error = std::get_if<std::string>(&outcome)) host_.log("Resizing the " + label + " window failed: " + *error);
}

// Call with minigame_lock_ held. At most one minigame is meant to be open, so the others are
// closed before this one is built or reused.
std::optional<MinigameOverlayLayout> SecondaryWindows::show_minigame_window(MinigameKind kind) {
  for (const MinigameKind other : kMinigameKinds) {
    if (other == kind) continue;
    // The exchange clears the flag and tells in one step whether that game was open, so games that
    // were not open are left alone.
    if (minigame_flag(other).exchange(false)) {
      // Raising the generation before the close makes the old window's destroyed event stale.
      // Otherwise its handler would run restore_after_minigame while the new game is opening.
      ++minigame_generation_[index(other)];
      close_window(std::string(minigame_label(other)), false);
    }
  }
  const std::string label(minigame_label(kind));
  const BuildOutcome built = build_lazy_secondary_window(label, false);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("Failed to open " + label + " window: " + *error);
    // The other games may already be closed by now, so even a failed open has to announce the
    // change and restore what hiding the pet had altered.
    emit_secondary_windows_changed();
    host_.restore_after_minigame();
    return std::nullopt;
  }
  std::optional<MinigameOverlayLayout> layout;
  // True means the window was newly built. A reused window already has its handler and keeps its
  // place, so both steps are skipped for it.
  if (std::get<bool>(built)) {
    const uint64_t generation = ++minigame_generation_[index(kind)];
    // The handler holds a bare this, so the object must outlive the window's events. It takes no
    // lock itself and relies on the atomic flag and generation.
    host_.attach(label, [this, kind, generation](const SecondaryWindowEvent& event) {
      if (event.kind != SecondaryWindowEvent::Kind::kDestroyed) return;
      // A late event is told apart by number: if window 1 is closed and window 2 built, the
      // counter reads 2 and the event carrying 1 is dropped.
      if (minigame_generation_[index(kind)].load() != generation) return;
      minigame_flag(kind).store(false, std::memory_order_release);
      emit_secondary_windows_changed();
      host_.restore_after_minigame();
    });
    layout = place_minigame_window(label, stored_scale(kind));
  }
  host_.set_memory_low(label, false);
  // Set before the change is announced, so whoever reads the flags in response finds this game
  // open.
  minigame_flag(kind).store(true, std::memory_order_release);
  emit_secondary_windows_changed();
  host_.emit("pet-action", request_state());
  (void)host_.show(label);
  (void)host_.unminimize(label);
  (void)host_.set_zoom(label, 1.0);
  // This is the only sizing a reused window gets, and it picks up a scale that was stored while
  // the window was closed.
  if (ctl_) rescale_minigame_window(label, stored_scale(kind), false);
  (void)host_.focus(label);
  // Hiding the pet comes after the placement above, which reads the pet's rect.
  host_.hide_pet_for_minigame();
  host_.focus_minigame(label);
  // Empty for a reused window as well as for a failed placement, so an empty result does not by
  // itself mean that the open failed.
  return layout;
}

// Takes the lock that show_minigame_window expects; code already holding it must call that method
// directly.
std::optional<MinigameOverlayLayout> SecondaryWindows::open_minigame_window(MinigameKind kind) {
  std::lock_guard lock(minigame_lock_);
  return show_minigame_window(kind);
}

bool SecondaryWindows::toggle_minigame_visibility(MinigameKind kind) {
  std::lock_guard lock(minigame_lock_);
  const std::string label(minigame_label(kind));
  // All three must hold to count as open. A window that exists but is hidden, or whose flag is
  // cleared, is shown instead of closed.
  if (host_.exists(label) && minigame_flag(kind).load() && host_.visible(label).value_or(false)) {
    minigame_flag(kind).store(false, std::memory_order_release);
    emit_secondary_windows_changed();
    close_window(label, false);
    host_.restore_after_minigame();
    return false;
  }
  (void)show_minigame_window(kind);
  // The flag is the answer because the layout is also empty when an existing window was reused.
  return minigame_flag(kind).load();
}

// Works without checking whether the game is open: the flag, the announcement and the restore run
// either way.
void SecondaryWindows::close_minigame_window(MinigameKind kind) {
  std::lock_guard lock(minigame_lock_);
  minigame_flag(kind).store(false, std::memory_order_release);
  emit_secondary_windows_changed();
  close_window(std::string(minigame_label(kind)), false);
  host_.restore_after_minigame();
}

void SecondaryWindows::set_minigame_scale(MinigameKind kind, double scale, bool anchor_top_left) {
  const double normalized = normalize_minigame_scale(scale);
  // Stored even when the window does not exist, so the next show starts from it through
  // stored_scale.
  if (ctl_) scale_milli(*ctl_, kind)->store(scale_to_milli(normalized));
  const std::string label(minigame_label(kind));
  // Fishing ignores the caller's anchor_top_left and is always resized with false.
  if (host_.exists(label))
    rescale_minigame_window(label, normalized, kind == MinigameKind::kFishing ? false : anchor_top_left);
}

// --- recap and aquarium ---

void SecondaryWindows::attach_resume_handler(const std::string& label, uint64_t generation,
                                             std::atomic<uint64_t>& counter, std::atomic<bool>& flag) {
  // Shared because the handler outlives this call. Each built window gets its own, so a new window
  // starts as not suspended whatever state the previous one ended in.
  auto suspended = std::make_shared<std::atomic<bool>>(false);
  // The counter and flag are captured by reference and must live as long as the handler; passing a
  // local would leave it dangling.
  host_.attach(label, [this, label, generation, &counter, &flag, suspended](const SecondaryWindowEvent& event) {
    using Kind = SecondaryWindowEvent::Kind;
    if (event.kind == Kind::kDestroyed) {
      // An event from an older window must not clear the flag of its successor.
      if (counter.load() != generation) return;
      flag.store(false, std::memory_order_release);
      emit_secondary_windows_changed();
    } else {
      follow_minimised(label, *suspended, event);
    }
  });
}

// Call with recap_lock_ held.
void SecondaryWindows::show_recap_locked() {
  const BuildOutcome built = build_lazy_secondary_window("recap", true);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("Failed to open recap window: " + *error);
    return;
  }
  // The incremented value is passed by value and the counter itself by reference, so the handler
  // can later compare the two. Attaching only on a new build keeps a reused window from getting a
  // second handler.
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

// The inner block ends before show_recap_window is called because that method takes recap_lock_
// itself. Another thread may get in between, so the answer is read back from the flag.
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
  // A missing tab and one that normalises to nothing are treated alike: the aquarium opens without
  // a tab request.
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
  // A new window gets the tab through its build arguments; one that already existed can only learn
  // of it by this event. Each case uses exactly one of the two ways.
  if (tab && !created) host_.emit_to("aquarium", "aquarium-switch-tab", Json{{"tab", *tab}});
  host_.emit("pet-action", request_state());
}

// --- file shelf ---

namespace {
constexpr const char* kShelf = "file-shelf";
}  // namespace

void SecondaryWindows::open_shelf_window(bool focus, bool ephemeral) {
  std::lock_guard lock(shelf_lock_);
  show_shelf_locked(focus, ephemeral);
}

// Call with shelf_lock_ held. The layout is settled before the window is presented, and the open
// flags are set only after that, so a failed build leaves them untouched.
void SecondaryWindows::show_shelf_locked(bool focus, bool ephemeral) {
  const BuildOutcome built = build_lazy_secondary_window(kShelf, false);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("Failed to open file-shelf window: " + *error);
    return;
  }
  const bool fresh = std::get<bool>(built);
  if (fresh) {
    const uint64_t generation = ++shelf_generation_;
    host_.attach(kShelf, [this, generation](const SecondaryWindowEvent& event) {
      switch (event.kind) {
        case SecondaryWindowEvent::Kind::kScaleChanged:
          // The cached rect is in pixels together with its scale, so a scale change makes it stale
          // even without a move.
          cache_shelf_window_rect();
          break;
        case SecondaryWindowEvent::Kind::kMoved:
        case SecondaryWindowEvent::Kind::kResized:
          cache_shelf_window_rect();
          // New children of the web view may need the drop target.
          if (feeds_.register_shelf_drop_targets) feeds_.register_shelf_drop_targets(generation);
          break;
        case SecondaryWindowEvent::Kind::kFocusGained:
          host_.emit_to(kShelf, "file-shelf-window-focus", true);
          break;
        case SecondaryWindowEvent::Kind::kDestroyed:
          // A late event of an older window leaves a newer one alone.
          if (shelf_generation_.load() != generation) break;
          // With the window gone, the drag-out state and hit rects go too, which a mere hide
          // keeps.
          clear_shelf_open_flags(true);
          set_shelf_active(false);
          emit_secondary_windows_changed();
          break;
        default:
          break;
      }
    });
  }
  const ShelfLayoutInputs inputs =
      shelf_layout_inputs(feeds_.stored_shelf_state ? feeds_.stored_shelf_state() : std::nullopt);
  // An ephemeral open uses the clothesline whatever mode is stored.
  const bool clothesline = ephemeral || inputs.clothesline;
  bool was_clothesline = false;
  bool top_edge = false;
  if (ctl_) {
    // Read before the branches below overwrite it; it tells whether the window is leaving the
    // clothesline. Without ctl_ it stays false.
    was_clothesline = ctl_->shelf_clothesline.load();
    top_edge = ctl_->top_edge_reveal.load();
    ctl_->shelf_pinned.store(inputs.pinned);
    ctl_->shelf_popover_open.store(false);
  }
  // A reused drawer that stays a drawer skips this block and keeps its size and position. The
  // clothesline is laid out on each show, since its entry count or monitor may differ.
  if (clothesline || fresh || was_clothesline) {
    if (clothesline) {
      if (ctl_) ctl_->shelf_clothesline.store(true);
      (void)apply_clothesline_layout(inputs.entries, false);
    } else {
      if (ctl_) {
        ctl_->shelf_clothesline.store(false);
        ctl_->shelf_auto_reveal.store(false);
        ctl_->shelf_reveal_hold.store(false);
        // The exchange makes the host call happen only if click-through was really on, and only
        // once.
        if (ctl_->shelf_click_through_applied.exchange(false)) host_.clear_click_through(kShelf);
      }
      (void)apply_shelf_drawer_size(inputs.window_width, inputs.window_height);
    }
    cache_shelf_window_rect();
  }
  // Unpinned clothesline with top_edge on gives true, and so does an ephemeral open without
  // top_edge. A pinned shelf or a drawer gives false.
  if (ctl_) ctl_->shelf_auto_reveal.store(clothesline && !inputs.pinned && (top_edge || ephemeral));
  // Comes after the drawer size is applied, because the position is worked out from the shelf's
  // current rect.
  if (!clothesline && (fresh || was_clothesline)) place_shelf_near_pet();
  host_.set_memory_low(kShelf, false);
  host_.resume_webview(kShelf);
  // Covers the clothesline path, so the shelf is presented accepting clicks. After the drawer
  // branch the flag is already false and nothing happens.
  if (ctl_ && ctl_->shelf_click_through_applied.exchange(false)) host_.clear_click_through(kShelf);
  (void)host_.set_zoom(kShelf, 1.0);
  present_shelf(focus);
  if (feeds_.register_shelf_drop_targets) feeds_.register_shelf_drop_targets(shelf_generation_.load());
  else host_.log("the shelf's drop target is not registered; files dropped on it reach nothing");
  host_.emit_to(kShelf, "file-shelf-shown", Json::object());
  // Differs from auto-reveal for ephemeral opens: with top_edge on and the shelf unpinned, a
  // normal open sets both, an ephemeral one only auto-reveal.
  if (ctl_) ctl_->shelf_reveal_hold.store(clothesline && !inputs.pinned && !ephemeral && top_edge);
  // Cached before shelf_open is set, so a reader that sees the shelf open finds the rect as
  // presented, provided the host could read it.
  cache_shelf_window_rect();
  set_shelf_active(true);
  secondary_flags().file_shelf.store(true, std::memory_order_release);
  emit_secondary_windows_changed();
  Json request;
  request["source"] = ephemeral ? "top_edge" : "open";
  request["ephemeralClothesline"] = ephemeral;
  host_.emit_to("pet", "shelf-request-state", std::move(request));
}

// Focusability is set before showing, so a shelf opened with focus false does not take the
// keyboard from the window in use.
void SecondaryWindows::present_shelf(bool focus) {
  (void)host_.set_focusable(kShelf, focus);
  (void)host_.unminimize(kShelf);
  (void)host_.show(kShelf);
  (void)host_.set_always_on_top(kShelf, true);
  if (focus) (void)host_.focus(kShelf);
}

// The old limits are lifted first because the clothesline pins minimum and maximum to one size,
// which would block the drawer's. The result is the computed logical size, not one read back from
// the window.
std::pair<int, int> SecondaryWindows::apply_shelf_drawer_size(std::optional<double> width, std::optional<double> height) {
  const LogicalSize size = drawer_size(width, height);
  (void)host_.set_size_limits(kShelf, std::nullopt, std::nullopt);
  (void)host_.set_size_limits(kShelf, std::pair<double, double>{kDrawerMinWidth, kDrawerMinHeight},
                              std::pair<double, double>{kDrawerMaxWidth, kDrawerMaxHeight});
  (void)host_.set_logical_size(kShelf, size.width, size.height);
  return {size.width, size.height};
}

std::pair<int, int> SecondaryWindows::apply_clothesline_layout(uint64_t entries, bool popover_open) {
  std::optional<WorkArea> area;
  // A visible shelf stays on the monitor under its middle. A hidden one, or one whose monitor is
  // not found, goes to the monitor under the cursor; failing that, the layout is computed without
  // a monitor.
  const bool visible = host_.visible(kShelf).value_or(false);
  if (visible) {
    if (const auto rect = host_.outer_rect(kShelf)) area = host_.monitor_at(IntPos{rect->x + rect->w / 2, rect->y + rect->h / 2});
  }
  if (!area) {
    if (const auto cursor = host_.cursor()) area = host_.monitor_at(*cursor);
  }
  std::optional<MonitorArea> monitor;
  if (area) monitor = MonitorArea{area->x, area->y, area->w, area->h, area->scale};
  const ClotheslinePlacement placed = clothesline_layout(monitor, entries, popover_open);
  // Passed as both minimum and maximum below, which fixes the window's size. The position is set
  // again after sizing so that a shift caused by the resize does not stick.
  const std::pair<double, double> size{placed.size.width, placed.size.height};
  (void)host_.set_size_limits(kShelf, std::nullopt, std::nullopt);
  (void)host_.set_outer_position(kShelf, IntPos{placed.x, placed.y});
  (void)host_.set_logical_size(kShelf, size.first, size.second);
  (void)host_.set_size_limits(kShelf, size, size);
  (void)host_.set_outer_position(kShelf, IntPos{placed.x, placed.y});
  return {placed.size.width, placed.size.height};
}

void SecondaryWindows::place_shelf_near_pet() {
  const std::optional<PhysRect> pet = host_.outer_rect("pet");
  if (!pet) return;
  const std::optional<PhysRect> shelf = host_.outer_rect(kShelf);
  // These sizes stand in only when the shelf's rect cannot be read.
  const int32_t sw = shelf ? shelf->w : 520;
  const int32_t sh = shelf ? shelf->h : 380;
  std::optional<MonitorArea> monitor;
  if (const auto area = host_.monitor_at(IntPos{pet->x + pet->w / 2, pet->y + pet->h / 2}))
    monitor = MonitorArea{area->x, area->y, area->w, area->h, area->scale};
  const auto [x, y] = drawer_position_near_pet(OuterRect{pet->x, pet->y, pet->w, pet->h}, sw, sh, monitor);
  (void)host_.set_outer_position(kShelf, IntPos{x, y});
  cache_shelf_window_rect();
}

// Returning early keeps the last good rect: a minimised window or a failed read does not erase it.
// Only set_shelf_active(false) does.
void SecondaryWindows::cache_shelf_window_rect() {
  if (!ctl_ || host_.minimized(kShelf).value_or(false)) return;
  const std::optional<PhysRect> rect = host_.outer_rect(kShelf);
  // Rects far off screen or thinner than 2 pixels are not cached. An x of -32000 is dropped, while
  // -1920, on a monitor to the left, is kept.
  if (!rect || rect->x < -19999 || rect->y < -19999 || rect->w < 2 || rect->h < 2) return;
  const double scale = host_.scale_factor(kShelf).value_or(1.0);
  ctl_->shelf_window_rect.set(WindowRectRecord{static_cast<double>(rect->x), static_cast<double>(rect->y),
                                               static_cast<double>(rect->w), static_cast<double>(rect->h),
                                               std::isfinite(scale) && scale > 0 ? scale : 1.0});
}

void SecondaryWindows::set_shelf_active(bool active) {
  if (!ctl_) return;
  ctl_->shelf_open.store(active);
  // Closing drops the rect so that no one tests against a window that is gone; opening leaves the
  // one just cached.
  if (!active) ctl_->shelf_window_rect.set(std::nullopt);
}

// Pass full when the window itself goes away; hiding passes false and keeps the drag-out state and
// hit rects.
void SecondaryWindows::clear_shelf_open_flags(bool full) {
  secondary_flags().file_shelf.store(false, std::memory_order_release);
  if (!ctl_) return;
  ctl_->shelf_popover_open.store(false);
  ctl_->shelf_auto_reveal.store(false);
  ctl_->shelf_reveal_hold.store(false);
  ctl_->shelf_click_through_applied.store(false);
  ctl_->shelf_drop_hover.store(false);
  if (!full) return;
  ctl_->shelf_drag_out.store(false);
  ctl_->shelf_drag_out_dropped.store(false);
  ctl_->shelf_hit_rects.set({});
}

void SecondaryWindows::hide_shelf_locked() {
  // Repeated inside clear_shelf_open_flags, but that call is skipped without ctl_, so the flag has
  // to be cleared here as well.
  secondary_flags().file_shelf.store(false, std::memory_order_release);
  if (ctl_) {
    // Must be read before the clear below resets it, or click-through would stay applied to the
    // hidden window.
    const bool applied = ctl_->shelf_click_through_applied.load();
    clear_shelf_open_flags(false);
    set_shelf_active(false);
    if (applied && host_.exists(kShelf)) host_.clear_click_through(kShelf);
  }
  if (host_.exists(kShelf)) {
    (void)host_.hide(kShelf);
    // The show path undoes this with resume_webview before presenting the shelf again.
    host_.suspend_webview(kShelf);
  }
  host_.emit_to("pet", "file-shelf-hidden", Json::object());
  host_.emit_to(kShelf, "file-shelf-hidden", Json::object());
  emit_secondary_windows_changed();
}

void SecondaryWindows::close_shelf_window() {
  std::lock_guard lock(shelf_lock_);
  hide_shelf_locked();
}

// Holds the lock throughout and so uses the two _locked methods; the public open and close would
// take shelf_lock_ a second time.
bool SecondaryWindows::toggle_shelf_window() {
  std::lock_guard lock(shelf_lock_);
  if (host_.exists(kShelf) && host_.visible(kShelf).value_or(false) && secondary_flags().file_shelf.load()) {
    hide_shelf_locked();
    return false;
  }
  show_shelf_locked(true, false);
  return secondary_flags().file_shelf.load();
}

// Unlike a hide, this closes the window, so the next open builds a new one with a new generation
// if the old one is gone.
void SecondaryWindows::destroy_shelf_window() {
  std::lock_guard lock(shelf_lock_);
  clear_shelf_open_flags(true);
  set_shelf_active(false);
  close_window(kShelf, true);
  emit_secondary_windows_changed();
}

std::pair<int, int> SecondaryWindows::set_shelf_layout_mode(const std::string& mode, std::optional<double> width,
                                                            std::optional<double> height, std::optional<bool> pinned,
                                                            uint64_t entries, bool popover_open) {
  // Stored first because the auto-hide test below reads it. An absent value leaves the pin as it
  // was.
  if (ctl_ && pinned) ctl_->shelf_pinned.store(*pinned);
  const bool was_clothesline = ctl_ && ctl_->shelf_clothesline.load();
  // Any other mode string is handled as the drawer.
  const bool clothesline = mode == "clothesline";
  const bool popover = clothesline && popover_open;
  if (clothesline && ctl_) {
    const bool auto_hide = ctl_->top_edge_reveal.load() && !ctl_->shelf_pinned.load();
    ctl_->shelf_auto_reveal.store(auto_hide);
    // The hold is set only on entering the clothesline. With top_edge on and no pin, going from
    // drawer to clothesline sets it; a repeated clothesline call leaves it as it stands.
    if (auto_hide && !was_clothesline) ctl_->shelf_reveal_hold.store(true);
  }
  if (ctl_) {
    ctl_->shelf_clothesline.store(clothesline);
    ctl_->shelf_popover_open.store(popover);
  }
  // The mode flags above are kept even without a window. The answer is then the size worked out
  // without a monitor, and nothing is applied.
  if (!host_.exists(kShelf)) {
    if (clothesline) {
      const LogicalSize size = clothesline_layout(std::nullopt, entries, popover).size;
      return {size.width, size.height};
    }
    const LogicalSize size = drawer_size(width, height);
    return {size.width, size.height};
  }
  std::pair<int, int> applied;
  if (clothesline) {
    applied = apply_clothesline_layout(entries, popover);
  } else {
    if (ctl_) {
      ctl_->shelf_auto_reveal.store(false);
      ctl_->shelf_reveal_hold.store(false);
      if (ctl_->shelf_click_through_applied.exchange(false)) host_.clear_click_through(kShelf);
    }
    applied = apply_shelf_drawer_size(width, height);
  }
  cache_shelf_window_rect();
  // Only the change from clothesline to drawer moves the shelf; resizing an existing drawer leaves
  // it where it is. The new size must already be applied, as the placement reads it.
  if (was_clothesline && !clothesline) place_shelf_near_pet();
  return applied;
}

// Leaves the mode flags alone. Without a window it still answers the size the drawer rules give
// for the request.
std::pair<int, int> SecondaryWindows::set_shelf_window_size(std::optional<double> width, std::optional<double> height) {
  if (!host_.exists(kShelf)) {
    const LogicalSize size = drawer_size(width, height);
    return {size.width, size.height};
  }
  return apply_shelf_drawer_size(width, height);
}

}  // namespace pawvella
