// The quick-menu window: opening beside the pet with a ready handshake, resizing, hiding, the
// pre-build and the idle reclaim of its web view.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tray/core/secondary_windows.h"

namespace pawvella {
namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kLabel = "quick-menu";

// The pet rectangle remembered by window control, when it is usable (physical pixels).
std::optional<PhysRect> usable_remembered_rect(const std::optional<WindowRectRecord>& record) {
  if (!record) return std::nullopt;
  const WindowRectRecord& r = *record;
  // One bad number rejects the whole record. The scale is only checked, not applied, because the
  // rectangle is already in physical pixels.
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height) ||
      !std::isfinite(r.scale) || r.scale <= 0.1)
    return std::nullopt;
  const PhysRect rect{round_saturate(r.x), round_saturate(r.y), round_saturate(r.width), round_saturate(r.height)};
  // Too small a rectangle, or one parked far off screen, would give the menu a useless anchor. The
  // position limit has the same value as kParkedBelow of the notes window.
  if (rect.w < 64 || rect.h < 64 || rect.x < -19999 || rect.y < -19999) return std::nullopt;
  return rect;
}

BoxRect box_of(const WorkArea& area) {
  return BoxRect{area.x, area.y, static_cast<int32_t>(int64_t{area.x} + area.w), static_cast<int32_t>(int64_t{area.y} + area.h)};
}

// The placement record of window control holds the anchor box in `pet`, the work area in `menu`,
// inset and spacing in the offsets and the side in `placement`.
QuickMenuPlacement to_placement(const QuickMenuSpot& spot) {
  QuickMenuPlacement p;
  const int32_t anchor[4] = {spot.anchor.left, spot.anchor.top, spot.anchor.right, spot.anchor.bottom};
  const int32_t work[4] = {spot.work.left, spot.work.top, spot.work.right, spot.work.bottom};
  std::copy(anchor, anchor + 4, p.pet);
  std::copy(work, work + 4, p.menu);
  p.offset_x = spot.inset;
  p.offset_y = spot.spacing;
  p.placement = spot.side;
  return p;
}

// Inverse of to_placement; the order of the edges in both arrays must stay the same in the two
// functions. Side 255 means never placed, while 4, placed without a fitting side, is passed on.
std::optional<QuickMenuSpot> from_placement(const std::optional<QuickMenuPlacement>& p) {
  if (!p || p->placement == 255) return std::nullopt;
  QuickMenuSpot spot;
  spot.anchor = BoxRect{p->pet[0], p->pet[1], p->pet[2], p->pet[3]};
  spot.work = BoxRect{p->menu[0], p->menu[1], p->menu[2], p->menu[3]};
  spot.inset = p->offset_x;
  spot.spacing = p->offset_y;
  spot.side = p->placement;
  return spot;
}

std::chrono::seconds quick_menu_reclaim_delay() {
#ifdef PAWVELLA_TEST_HOOKS
  // Test builds only: a short idle reclaim, so that a test of the app sees a lowered menu.
  if (const char* s = std::getenv("PAWVELLA_TEST_QUICK_MENU_RECLAIM_SECONDS"); s && *s)
    return std::chrono::seconds(std::max(1, std::atoi(s)));
#endif
  return kQuickMenuReclaimDelay;
}

}  // namespace

// Feeds may be unset: a missing one yields false, 0 or an empty list, so the page gets the same
// set of keys either way.
Json SecondaryWindows::build_quick_menu_state(const MenuStateSnapshot& snapshot, bool reset_drawer) {
  Json skins = Json::array();
  if (feeds_.custom_skins)
    if (auto list = feeds_.custom_skins())
      for (const CustomSkinEntry& entry : *list) skins.push_back(Json{{"id", entry.id}, {"name", entry.name}});
  return Json{{"edgeDocked", feeds_.edge_docked && feeds_.edge_docked()},
              {"fileShelfOpen", secondary_flags().file_shelf.load()},
              {"fileShelfCount", feeds_.shelf_count ? feeds_.shelf_count() : 0},
              {"snapshot", write_menu_state_snapshot(snapshot)},
              {"customSkins", std::move(skins)},
              {"resetDrawer", reset_drawer}};
}

// Readiness is kept twice: an atomic for a check without the lock and a guarded flag for the
// condition variable. Setting the latter under the mutex ensures that a waiter between its check
// and its sleep cannot miss the notification.
void SecondaryWindows::quick_menu_ready() {
  quick_menu_ready_.store(true);
  {
    std::lock_guard lock(ready_mutex_);
    ready_guarded_ = true;
  }
  ready_cv_.notify_all();
}

// Both copies must be cleared when the page is gone, or the next wait would return at once for a
// page that has not loaded yet.
void SecondaryWindows::clear_quick_menu_ready() {
  quick_menu_ready_.store(false);
  std::lock_guard lock(ready_mutex_);
  ready_guarded_ = false;
}

bool SecondaryWindows::wait_quick_menu_ready(std::chrono::milliseconds timeout) {
  if (quick_menu_ready_.load()) return true;
  std::unique_lock lock(ready_mutex_);
  // Returns the flag's value, so a signal that came before the wait counts and a timeout gives
  // false. The predicate also absorbs spurious wake-ups.
  return ready_cv_.wait_for(lock, timeout, [this] { return ready_guarded_; });
}

void SecondaryWindows::note_quick_menu_action() { quick_menu_last_shown_ms_.store(now_ms(), std::memory_order_release); }

// The generation travels with the deadline, so quick_menu_reclaim can tell an outdated one by
// comparing it with the current value.
void SecondaryWindows::arm_quick_menu_reclaim(uint64_t generation) {
  quick_menu_reclaim_.arm(host_.clock().now() + quick_menu_reclaim_delay(), generation);
}

// Returns an error text, or nothing. Holds quick_menu_lock_ through building and waiting, so
// opening, prewarming and reclaiming cannot interleave; quick_menu_ready does not take that lock
// and can therefore end the wait. A page that is not ready in time is presented all the same.
std::optional<std::string> SecondaryWindows::show_custom_quick_menu(const MenuStateSnapshot& snapshot) {
  if (!host_.exists("pet")) return std::string("pet window not found");
  // Built before the lock is taken, so the feeds are not called while it is held.
  Json payload = build_quick_menu_state(snapshot, true);
  std::lock_guard lock(quick_menu_lock_);
  // Outdates any reclaim already armed, so that it cannot drop the page of a menu about to be
  // shown.
  ++quick_menu_reclaim_generation_;
  if (!host_.exists(kLabel)) clear_quick_menu_ready();
  const BuildOutcome built = build_lazy_secondary_window(kLabel, false);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("Failed to open custom quick-menu window, falling back to native menu: " + *error);
    // Admits one native menu at a time; a further request meanwhile ends quietly. The flag is
    // released by the callback or, if the popup fails, right below. Without both, later fallbacks
    // would be refused.
    if (fallback_busy_.exchange(true)) return std::nullopt;
    const bool docked = feeds_.edge_docked && feeds_.edge_docked();
    auto customs = feeds_.custom_skins ? feeds_.custom_skins() : std::nullopt;
    auto failed = host_.popup_menu(build_pet_context_menu(snapshot, docked, customs), [this] {
      host_.relayer_pet();
      fallback_busy_.store(false);
    });
    if (failed) fallback_busy_.store(false);
    return failed;
  }
  // A lowered menu gets its normal target and its page back first: the page loads again and says it is
  // ready, which the wait below takes.
  if (quick_menu_lowered_.exchange(false)) {
    host_.set_memory_low(kLabel, false);
    (void)host_.discard_page(kLabel, false);
  }
  // True means the window was created just now and has no handler yet. The handler remembers its
  // generation, so the late end of an earlier window is not mistaken for that of this one. An
  // existing window is waited for only if its page has not reported ready.
  if (std::get<bool>(built)) {
    const uint64_t generation = ++quick_menu_handler_generation_;
    host_.attach(kLabel, [this, generation](const SecondaryWindowEvent& event) { on_quick_menu_event(generation, event); });
    (void)wait_quick_menu_ready(kQuickMenuReadyWait);
  } else if (!quick_menu_ready_.load()) {
    (void)wait_quick_menu_ready(kQuickMenuReadyWait);
  }
  // Starts the focus grace period before the work is handed to the main thread, so a focus loss in
  // between does not hide the menu.
  note_quick_menu_action();
  // The payload is moved into the closure, which is mutable so that it can be moved on from there.
  if (!host_.run_on_main([this, payload = std::move(payload)]() mutable { present_quick_menu(std::move(payload)); }))
    return std::nullopt;
  return std::nullopt;
}

// The order matters: size and position come first, then the state, so the page has its data on the
// way before the window shows. Raising and focusing come last.
void SecondaryWindows::present_quick_menu(std::optional<Json> payload) {
  // The live frame first: on X11 it is exact, while the remembered rectangle can lag behind a move
  // the window manager made. The remembered one stands in when the window cannot be read.
  std::optional<PhysRect> pet = host_.outer_rect("pet");
  // A frame under 64 px is no usable anchor, so it is treated like an unreadable one and the
  // remembered rectangle gets its turn.
  if (pet && (pet->w < 64 || pet->h < 64)) pet.reset();
  if (!pet && ctl_) pet = usable_remembered_rect(ctl_->pet_window_rect.get());
  if (!pet) pet = PhysRect{100, 100, 420, 330};
  std::vector<FractionRect> hits;
  if (ctl_)
    for (const HitRect& r : ctl_->hit_rects.get()) hits.push_back(FractionRect{r.x, r.y, r.w, r.h});
  // This point only picks the monitor: the cursor's, or that of the pet's centre if the cursor is
  // unknown. The menu itself is placed against the pet's box.
  const IntPos anchor = host_.cursor().value_or(
      IntPos{static_cast<int32_t>(pet->x + pet->w / 2), static_cast<int32_t>(pet->y + pet->h / 2)});
  // Stays empty when no monitor is found; the menu is then sized but not moved, and the stored
  // placement is left alone.
  std::optional<IntPos> target;
  if (const auto area = host_.monitor_at(anchor)) {
    const double limit = quick_menu_height_limit(area->h, area->scale);
    const double height = quick_menu_height(kQuickMenuHeight, limit);
    (void)host_.set_logical_size(kLabel, kQuickMenuWidth, height);
    const BoxRect work = box_of(*area);
    const BoxRect box = quick_menu_anchor_box(pet->x, pet->y, pet->w, pet->h, hits, work);
    const double s = area->scale;
    const int32_t inset = round_saturate(10 * s), spacing = round_saturate(12 * s);
    // Side selection works in physical pixels: at scale 1.5 the width of 336 becomes 504, the
    // inset 15 and the spacing 18.
    const SideChoice choice = choose_quick_menu_side(box, round_saturate(kQuickMenuWidth * s), round_saturate(height * s),
                                                     work, inset, spacing);
    // Stored so that apply_quick_menu_height can later keep the menu on the same side of the same
    // box.
    if (ctl_) ctl_->quick_menu_placement.set(to_placement(QuickMenuSpot{box, work, inset, spacing, choice.side}));
    (void)host_.set_outer_position(kLabel, choice.position);
    target = choice.position;
  } else {
    (void)host_.set_logical_size(kLabel, kQuickMenuWidth, std::min(std::max(kQuickMenuHeight, 140.0), 680.0));
  }
  if (payload) host_.emit_to(kLabel, "quick-menu-state", std::move(*payload));
  // Renews the time stamp, as reaching the main thread may have used up part of the grace period.
  note_quick_menu_action();
  (void)host_.unminimize(kLabel);
  (void)host_.show(kLabel);
  // A window manager may place a window mapped for the first time by its own rule: move it again.
  if (target) (void)host_.set_outer_position(kLabel, *target);
  (void)host_.set_always_on_top(kLabel, true);
  (void)host_.focus(kLabel);
}

void SecondaryWindows::resize_quick_menu(double height) {
  // A non-finite height is dropped here; further down, quick_menu_height would turn it into 438.
  if (!std::isfinite(height) || !host_.exists(kLabel)) return;
  apply_quick_menu_height(height);
}

void SecondaryWindows::apply_quick_menu_height(double requested) {
  const std::optional<QuickMenuSpot> spot = ctl_ ? from_placement(ctl_->quick_menu_placement.get()) : std::nullopt;
  const double s = std::max(0.5, host_.scale_factor(kLabel).value_or(1.0));
  const auto rect = host_.outer_rect(kLabel);
  double limit = 680;
  std::optional<BoxRect> work;
  // The work area of the last placement comes first. Without one, the monitor under the centre of
  // the window at its requested height decides, and failing that, the limit stays at 680.
  if (spot) {
    limit = quick_menu_height_limit(static_cast<int32_t>(int64_t{spot->work.bottom} - spot->work.top), s);
  } else if (rect) {
    const int32_t w0 = round_saturate(kQuickMenuWidth * s);
    const int32_t h0 = round_saturate(quick_menu_height(requested, 680) * s);
    if (const auto area = host_.monitor_at(IntPos{rect->x + w0 / 2, rect->y + h0 / 2})) {
      limit = quick_menu_height_limit(area->h, s);
      work = box_of(*area);
    }
  }
  const double applied = quick_menu_height(requested, limit);
  (void)host_.set_logical_size(kLabel, kQuickMenuWidth, applied);
  // The new size is already applied; without a known frame there is no position to correct.
  if (!rect) return;
  const IntPos current{rect->x, rect->y};
  // Above a box with top 700, inset 10 and spacing 12, growing from 300 to 400 px moves y from 398
  // to 298, so the lower edge stays at 698.
  const IntPos next = quick_menu_resized_position(spot, work, current, round_saturate(kQuickMenuWidth * s),
                                                  round_saturate(applied * s));
  if (next != current) (void)host_.set_outer_position(kLabel, next);
}

void SecondaryWindows::hide_quick_menu() {
  // A menu already hidden, or of unknown visibility, returns early; otherwise repeated calls would
  // keep pushing the reclaim deadline back.
  if (!host_.exists(kLabel) || !host_.visible(kLabel).value_or(false)) return;
  (void)host_.hide(kLabel);
  arm_quick_menu_reclaim(++quick_menu_reclaim_generation_);
}

void SecondaryWindows::on_quick_menu_event(uint64_t generation, const SecondaryWindowEvent& event) {
  using Kind = SecondaryWindowEvent::Kind;
  if (event.kind == Kind::kFocusLost) {
    const uint64_t shown = quick_menu_last_shown_ms_.load(std::memory_order_acquire);
    const uint64_t now = now_ms();
    // Guards the unsigned subtraction: a stamp later than now would wrap to a huge value and hide
    // the menu at once.
    const uint64_t elapsed = now > shown ? now - shown : 0;
    // A focus loss within the grace period is dropped, not postponed, so the menu stays open until
    // something else hides it.
    if (elapsed >= static_cast<uint64_t>(kQuickMenuFocusGrace.count())) hide_quick_menu();
  } else if (event.kind == Kind::kDestroyed && quick_menu_handler_generation_.load() == generation) {
    // Reached only for the current window. Outdates its pending reclaim and resets the flags, so
    // the next window starts with a page not yet ready.
    ++quick_menu_reclaim_generation_;
    quick_menu_lowered_.store(false);
    clear_quick_menu_ready();
  }
}

void SecondaryWindows::quick_menu_reclaim(uint64_t generation) {
  if (quick_menu_reclaim_generation_.load() != generation) return;
  std::lock_guard lock(quick_menu_lock_);
  // Checked again under the lock, because an open may have raised the generation while this call
  // waited for it.
  if (quick_menu_reclaim_generation_.load() != generation || !host_.exists(kLabel)) return;
  if (host_.visible(kLabel).value_or(false)) return;
  host_.set_memory_low(kLabel, true);
  // The engine has no lower memory target for a page; a hidden menu that was not used for so long lets its
  // page go (its page process ends) and loads it again on the next open. Its state comes with every open.
  if (host_.discard_page(kLabel, true)) clear_quick_menu_ready();
  // Set even if the page was not discarded, since the memory target was lowered in any case; the
  // next open undoes both.
  quick_menu_lowered_.store(true);
}

// Builds the window without showing it or waiting for its page; an open that comes too early does
// the waiting. A failure is only logged, as the next open tries again.
void SecondaryWindows::prewarm_quick_menu_window(bool quitting) {
  if (quitting) return;
  std::lock_guard lock(quick_menu_lock_);
  if (!host_.exists(kLabel)) clear_quick_menu_ready();
  const BuildOutcome built = build_lazy_secondary_window(kLabel, false);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("Failed to prewarm quick-menu window: " + *error);
    return;
  }
  // A window that already existed keeps its handler and its reclaim deadline.
  if (!std::get<bool>(built)) return;
  const uint64_t generation = ++quick_menu_handler_generation_;
  host_.attach(kLabel, [this, generation](const SecondaryWindowEvent& event) { on_quick_menu_event(generation, event); });
  // Armed at once, so a prewarmed menu that is never opened also gives up its page.
  arm_quick_menu_reclaim(++quick_menu_reclaim_generation_);
}

void SecondaryWindows::push_quick_menu_state(bool reset_drawer) {
  // A hidden menu needs no update, because show_custom_quick_menu sends a fresh state with each
  // open.
  if (!host_.exists(kLabel) || !host_.visible(kLabel).value_or(false)) return;
  const MenuStateSnapshot snapshot = feeds_.stored_snapshot ? feeds_.stored_snapshot() : MenuStateSnapshot{};
  host_.emit_to(kLabel, "quick-menu-state", build_quick_menu_state(snapshot, reset_drawer));
}

}  // namespace pawvella
