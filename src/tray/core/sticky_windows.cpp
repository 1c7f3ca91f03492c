/*
 * Keeps six numbered card windows in step with a list of specs, and runs the cursor drag that
 * tears a card off. The slot mutex serialises opening, closing and prewarming, while window events
 * and worker threads go without it and work through the atomics and the small note mutex.
 * Generation counters tie those threads together: a worker or handler remembers the number it
 * started with and gives up, or does less, once the slot has moved past it. State changes end in a
 * call to publish, which passes the slot's current flags on. Positions are physical pixels, while
 * the size rules work in logical ones.
 */
#include "tray/core/sticky_windows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pawvella {
namespace {

constexpr auto kTearoffStep = std::chrono::milliseconds(8);
constexpr auto kTearoffLimit = std::chrono::seconds(60);
// Shrinks the drop zone on every side for a button that was already up at the first sample, so a
// quick click near the edge still places the card.
constexpr double kTearoffCancelMargin = 12;
constexpr double kTearoffCardW = 236;
constexpr double kTearoffCardH = 220;

using Json = nlohmann::ordered_json;
// Together with the step below this caps the wait for a closing window at 34 × 15 = 510 ms.
constexpr int kCloseWaitChecks = 34;
constexpr auto kCloseWaitStep = std::chrono::milliseconds(15);
// The order is fixed: the position here is the index that read_field switches on and also the
// element position in the array form. A reordered name would fill the wrong field.
constexpr const char* kSpecFields[] = {"slot", "noteId", "topmost", "x", "y", "dpi", "w", "h", "followCursor"};
// A coordinate below this counts as parked off screen and is neither stored, applied nor reported.
// The limit itself still passes: -19999 is accepted, -20000 is not.
constexpr int32_t kParked = -19999;

// Rounds before clamping. Absent, infinite and NaN values take the fallback, so NaN never reaches
// std::clamp.
double clamp_side(std::optional<double> v, double fallback, double lo, double hi) {
  if (!v || !std::isfinite(*v)) return fallback;
  return std::clamp(std::round(*v), lo, hi);
}

// If lo exceeds hi the result is hi, a case in which std::clamp would be undefined.
int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// Reads one value into the field at that index of kSpecFields and returns a failure, or nothing on
// success. Null leaves noteId and the optional numbers at their defaults.
std::optional<ArgFailure> read_field(size_t index, const ArgJson& v, StickyWindowSpec& spec) {
  const auto fail = [&](std::string_view wanted) { return ArgFailure{invalid_type_detail(v, wanted)}; };
  const auto optional_number = [&](std::optional<double>& out) -> std::optional<ArgFailure> {
    if (v.is_null()) return std::nullopt;
    if (!v.is_number()) return fail("f64");
    out = v.get<double>();
    return std::nullopt;
  };
  const auto optional_i32 = [&](std::optional<int32_t>& out) -> std::optional<ArgFailure> {
    if (v.is_null()) return std::nullopt;
    if (!v.is_number_integer()) return fail("i32");
    // Unsigned values are capped at INT64_MAX before the cast so that they fail the range check
    // below. Without the cap 18446744073709551615 would turn into -1 and pass as a valid i32.
    const auto n = v.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(v.get<uint64_t>(), INT64_MAX)) : v.get<int64_t>();
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
      return ArgFailure{invalid_value_detail(v, "i32")};
    out = static_cast<int32_t>(n);
    return std::nullopt;
  };
  switch (index) {
    case 0: {
      auto slot = read_u8(v);
      if (auto* failure = std::get_if<ArgFailure>(&slot)) return *failure;
      spec.slot = std::get<uint8_t>(slot);
      return std::nullopt;
    }
    case 1:
      if (v.is_null()) return std::nullopt;
      if (!v.is_string()) return fail("a string");
      spec.note_id = v.get<std::string>();
      return std::nullopt;
    case 2:
    case 8: {
      auto flag = read_bool(v);
      if (auto* failure = std::get_if<ArgFailure>(&flag)) return *failure;
      (index == 2 ? spec.topmost : spec.follow_cursor) = std::get<bool>(flag);
      return std::nullopt;
    }
    case 3: return optional_i32(spec.x);
    case 4: return optional_i32(spec.y);
    case 5: return optional_number(spec.dpi);
    case 6: return optional_number(spec.w);
    case 7: return optional_number(spec.h);
    default: return std::nullopt;
  }
}

}  // namespace

ReadResult<StickyWindowSpec> read_sticky_window_spec(const ArgJson& value, const ArgsDocument& document) {
  StickyWindowSpec spec;
  if (value.is_object()) {
    bool slot_seen = false;
    size_t items = 0;
    for (const auto& item : value.items()) {
      ++items;
      for (size_t i = 0; i < std::size(kSpecFields); ++i) {
        if (item.key() != kSpecFields[i]) continue;
        if (auto failure = read_field(i, item.value(), spec)) return *failure;
        slot_seen = slot_seen || i == 0;
      }
      // Only a repeat of one of the nine known names is refused; a duplicate of an ignored key
      // passes here.
      if (const auto* duplicate = document.duplicate_in(value, items))
        for (const char* field : kSpecFields)
          if (duplicate->key == field) return ArgFailure{"duplicate field `" + duplicate->key + "`"};
    }
    if (!slot_seen) return ArgFailure{"missing field `slot`"};
    return spec;
  }
  if (value.is_array()) {
    // Slot is the first element, so any non-empty array has it and no missing-field check is
    // needed. [3] alone gives slot 3 with defaults for the rest.
    if (value.empty() || value.size() > std::size(kSpecFields))
      return ArgFailure{"invalid length " + std::to_string(value.size()) +
                        ", expected struct StickyWindowSpec with 9 elements"};
    for (size_t i = 0; i < value.size(); ++i)
      if (auto failure = read_field(i, value[i], spec)) return *failure;
    return spec;
  }
  return ArgFailure{invalid_type_detail(value, "struct StickyWindowSpec")};
}

std::pair<double, double> sticky_window_size(std::optional<double> w, std::optional<double> h) {
  return {clamp_side(w, 256, 180, 520), clamp_side(h, 252, 160, 560)};
}

// Fills two columns of three rows, right column first. With s = 1, a 1920 wide area at 0,0 and a
// 256 × 250 card, index 1 lands at (1640, 24). Index 5 is the middle row of the left column: x =
// 1640 - 274 - 10 = 1356, y = 24 + 215 = 239.
IntPos sticky_layout_position(const WorkArea& area, int index, int32_t wpx, int32_t hpx) {
  const double s = layout_unit(area.scale);
  const int i = std::clamp(index, 1, kStickySlots);
  const int row = (i - 1) % 3;
  const int64_t margin = round_saturate(24 * s), gap = round_saturate(18 * s);
  const int64_t stagger = row == 1 ? round_saturate(-10 * s) : 0;
  // Rows advance by less than a card's height, so neighbours in a column overlap by about 14
  // percent.
  const int64_t step = round_saturate(0.86 * hpx);
  // The upper bounds never fall below the lower ones: in an area too small for the card it sits at
  // the left or top margin. The sums are 64-bit so that extreme coordinates don't overflow.
  const int64_t min_x = int64_t{area.x} + margin, max_x = std::max(min_x, int64_t{area.x} + area.w - wpx - margin);
  const int64_t min_y = int64_t{area.y} + margin, max_y = std::max(min_y, int64_t{area.y} + area.h - hpx - margin);
  const int64_t x = max_x - (i >= 4 ? wpx + gap : 0) + stagger;
  const int64_t y = min_y + row * step;
  return IntPos{static_cast<int32_t>(clamp64(x, min_x, max_x)), static_cast<int32_t>(clamp64(y, min_y, max_y))};
}

bool sticky_stored_position_usable(int32_t x, int32_t y, int32_t wpx, int32_t hpx, const std::vector<PhysRect>& monitors) {
  if (x < kParked || y < kParked) return false;
  if (monitors.empty()) return true;
  // Sides under 64 px count as 64, since a smaller window could otherwise never reach the required
  // overlap. On a 1920 px wide monitor at 0, x = 1856 overlaps by 64 and passes, 1857 fails.
  // Overlap isn't added up across monitors, so 40 px on each of two is not enough.
  const int64_t right = int64_t{x} + std::max(64, wpx), bottom = int64_t{y} + std::max(64, hpx);
  for (const PhysRect& m : monitors) {
    const int64_t ox = std::min<int64_t>(right, int64_t{m.x} + m.w) - std::max<int64_t>(x, m.x);
    const int64_t oy = std::min<int64_t>(bottom, int64_t{m.y} + m.h) - std::max<int64_t>(y, m.y);
    if (ox >= 64 && oy >= 64) return true;
  }
  return false;
}

StickyWindows::StickyWindows(WindowsHost& host, SecondaryWindows& windows, StickyWindowsDeps deps)
    : host_(host), windows_(windows), deps_(std::move(deps)) {}

// A prewarmed or closing slot counts as empty whatever its note says. This locks note_mutex, which
// is not recursive, so callers (publish included) must have released it.
bool StickyWindows::holds_note(int slot) {
  Slot& s = at(slot);
  if (s.pending.load() || s.closing.load()) return false;
  std::lock_guard lock(s.note_mutex);
  return !s.note.empty();
}

void StickyWindows::publish(int slot) {
  if (!deps_.publish) return;
  Slot& s = at(slot);
  deps_.publish(slot, holds_note(slot), s.topmost.load(), s.tearing.load());
}

// The caller holds the slot lock. The bumped counters make a running tear-off, a move report and a
// queued lowering drop out, and stop the window's own close event from being handled as if the
// user had closed it.
void StickyWindows::close_slot(int slot) {
  Slot& s = at(slot);
  ++s.generation;
  ++s.moves;
  ++s.layer_generation;
  s.topmost.store(false);
  s.pending.store(false);
  // The exchange decides who ends a drag: either this call or the worker's cancel sees true and
  // sends the done event, not both.
  const bool was_tearing = s.tearing.exchange(false);
  std::string note;
  {
    std::lock_guard lock(s.note_mutex);
    note.swap(s.note);
  }
  if (was_tearing) host_.emit_to("notes", "sticky-tearoff-done", Json{{"slot", slot}, {"noteId", note}, {"cancelled", true}});
  if (host_.exists(label(slot))) {
    // Stays set until the destroyed event, or the wait in open, clears it. With no window there
    // would be no such event, hence the reset in the other branch.
    s.closing.store(true);
    (void)host_.hide(label(slot));
    windows_.close_window(label(slot), false);
  } else {
    s.closing.store(false);
  }
  publish(slot);
}

// Opens or refreshes the listed slots, closes the others and returns the opened ones in ascending
// order. Slots outside 1..6 are dropped, and when a slot is listed twice the last entry wins.
std::vector<int> StickyWindows::sync(const std::vector<StickyWindowSpec>& items) {
  std::array<std::optional<StickyWindowSpec>, kStickySlots> table;
  for (const StickyWindowSpec& item : items)
    if (item.slot >= 1 && item.slot <= kStickySlots) table[static_cast<size_t>(item.slot - 1)] = item;
  // Slots that follow the cursor go first, so a card in mid-drag doesn't wait while the other
  // windows are built.
  std::vector<int> order;
  for (int slot = 1; slot <= kStickySlots; ++slot)
    if (table[slot - 1] && table[slot - 1]->follow_cursor) order.push_back(slot);
  for (int slot = 1; slot <= kStickySlots; ++slot)
    if (!(table[slot - 1] && table[slot - 1]->follow_cursor)) order.push_back(slot);
  const bool notes_visible = deps_.notes_visible && deps_.notes_visible();
  std::vector<int> opened;
  for (const int slot : order) {
    Slot& s = at(slot);
    std::lock_guard lock(s.lock);
    const auto& entry = table[slot - 1];
    if (!entry) {
      // A prewarmed window is in no list yet, so while the notes window is visible an empty
      // pending slot is kept instead of being closed as unlisted.
      bool empty_pending = false;
      if (notes_visible && s.pending.load()) {
        std::lock_guard note_lock(s.note_mutex);
        empty_pending = s.note.empty();
      }
      if (!empty_pending) close_slot(slot);
      continue;
    }
    if (open(*entry)) opened.push_back(slot);
  }
  std::sort(opened.begin(), opened.end());
  return opened;
}

// The caller holds the slot lock. Returns true when the window is up, whether it was built or
// reused.
bool StickyWindows::open(const StickyWindowSpec& spec) {
  const int slot = spec.slot;
  if (slot < 1 || slot > kStickySlots) return false;
  Slot& s = at(slot);
  const std::string name = label(slot);
  if (s.closing.load()) {
    // Lets the old window of the same name go before a new one is built. After the time limit
    // opening goes on regardless.
    for (int i = 0; i < kCloseWaitChecks && host_.exists(name); ++i) host_.clock().sleep_for(kCloseWaitStep);
    s.closing.store(false);
  }
  bool note_changed = false;
  {
    std::lock_guard lock(s.note_mutex);
    // An empty id is stored but doesn't count as a change, so it won't make the card jump to a new
    // place.
    note_changed = !spec.note_id.empty() && spec.note_id != s.note;
    s.note = spec.note_id;
  }
  // A sync during a drag that keeps the slot's note leaves the card following the cursor.
  if (s.tearing.load() && !note_changed && host_.exists(name)) {
    s.pending.store(false);
    publish(slot);
    return true;
  }
  s.pending.store(false);
  s.topmost.store(spec.topmost);
  s.tearing.store(spec.follow_cursor);

  const BuildOutcome built = windows_.build_sticky_window(slot);
  if (const auto* error = std::get_if<std::string>(&built)) {
    host_.log("[tray] Failed to open sticky-" + std::to_string(slot) + " window: " + *error);
    if (spec.follow_cursor) {
      const Json done{{"slot", slot}, {"noteId", spec.note_id}, {"cancelled", true}};
      host_.emit_to("pet", "sticky-tearoff-done", done);
      host_.emit_to("notes", "sticky-tearoff-done", done);
    }
    publish(slot);
    return false;
  }
  const bool created = std::get<bool>(built);
  // A card that keeps its note also keeps the spot the user gave it. For a new window placing
  // comes before attaching, so that this first move doesn't reach the move reports.
  if (note_changed || created) place(slot, spec);
  if (created) attach(slot);
  const bool was_visible = host_.visible(name).value_or(false);
  host_.resume_webview(name);
  if (!was_visible || created) {
    (void)host_.unminimize(name);
    (void)host_.set_zoom(name, 1.0);
    (void)host_.show(name);
  }
  host_.set_memory_low(name, false);
  if (spec.follow_cursor) {
    (void)move_under_cursor(slot);
    host_.set_tool_layer(name, true);
    host_.emit_to(name, "sticky-tearoff-state", Json{{"dragging", true}});
    publish(slot);
    // Read after attach, which raises the number; an earlier value would make the worker quit on
    // its first pass.
    const uint64_t generation = s.generation.load();
    // The note is copied because spec may be gone by the time the thread runs. The worker also
    // holds this, so the object has to outlive it.
    if (deps_.spawn) deps_.spawn([this, slot, generation, note = spec.note_id] { tearoff_worker(slot, generation, note); });
    return true;
  }
  host_.set_tool_layer(name, spec.topmost);
  // A re-sync of an ordinary window clears any stale drag look on the page.
  host_.emit_to(name, "sticky-tearoff-state", Json{{"dragging", false}});
  publish(slot);
  return true;
}

// --- tear-off ---

IntPos sticky_card_under_cursor(double cx, double cy, double w, double h) {
  // A 256 × 250 card with the cursor at (1000, 500) gets its corner at (872, 460).
  return IntPos{round_saturate(cx - 0.5 * w), round_saturate(cy - 0.16 * h)};
}

// Returns the corner it asked for, without reading it back. With no cursor, no rectangle or a
// parked target it moves nothing and returns none.
std::optional<StickyGeometry> StickyWindows::move_under_cursor(int slot) {
  const std::string name = label(slot);
  const auto cursor = host_.cursor();
  const auto rect = host_.outer_rect(name);
  if (!cursor || !rect) return std::nullopt;
  const IntPos at = sticky_card_under_cursor(cursor->x, cursor->y, rect->w, rect->h);
  if (at.x < kParked || at.y < kParked) return std::nullopt;
  (void)host_.set_outer_position(name, at);
  return StickyGeometry{at.x, at.y, host_.scale_factor(name).value_or(1.0)};
}

std::optional<StickyGeometry> StickyWindows::press(int slot, bool topmost) {
  if (slot < 1 || slot > kStickySlots) return std::nullopt;
  Slot& s = at(slot);
  const std::string name = label(slot);
  // Cleared before anything can fail, so the worker stops even if the window is gone. From here
  // move events count again, so the move below can lead to a position report.
  s.tearing.store(false);
  s.topmost.store(topmost);
  if (!host_.exists(name)) return std::nullopt;
  if (!host_.visible(name).value_or(false)) (void)host_.show(name);
  (void)move_under_cursor(slot);
  // Read back after the move, so the result is where the window really stands.
  const auto rect = host_.outer_rect(name);
  if (!rect) return std::nullopt;
  const double dpi = host_.scale_factor(name).value_or(1.0);
  host_.set_tool_layer(name, topmost);
  host_.emit_to(name, "sticky-tearoff-state", Json{{"dragging", false}});
  host_.emit_to(name, "sticky-press-in", Json{{"slot", slot}});
  host_.set_memory_low(name, false);
  publish(slot);
  if (rect->x < kParked || rect->y < kParked) return std::nullopt;
  return StickyGeometry{static_cast<int32_t>(rect->x), static_cast<int32_t>(rect->y), dpi};
}

// Tells the pet and notes pages even for a slot out of range; the card itself is told only for a
// valid one. Position fields are left out on a cancel and also when a placed card's geometry is
// unknown.
void StickyWindows::finish_tearoff(int slot, const std::string& note, bool cancelled, const std::optional<StickyGeometry>& geometry) {
  Json done{{"slot", slot}, {"noteId", note}, {"cancelled", cancelled}};
  if (!cancelled && geometry) {
    done["x"] = geometry->x;
    done["y"] = geometry->y;
    done["dpi"] = geometry->dpi;
  }
  host_.emit_to("pet", "sticky-tearoff-done", done);
  host_.emit_to("notes", "sticky-tearoff-done", done);
  if (slot < 1 || slot > kStickySlots) return;
  host_.emit_to(label(slot), "sticky-tearoff-state", Json{{"dragging", false}});
  host_.emit_to(label(slot), "sticky-tearoff-done", done);
}

void StickyWindows::tearoff_worker(int slot, uint64_t generation, const std::string& note) {
  Slot& s = at(slot);
  const std::string name = label(slot);
  Clock& clock = host_.clock();
  // Taken once at the start, so the zone doesn't follow a notes window that moves during the drag.
  const auto zone = deps_.drop_zone ? deps_.drop_zone() : std::nullopt;
  auto size = host_.outer_rect(name);
  const auto started = clock.now();
  // Tells a release at the end of a drag from a button that was already up at the first sample.
  bool seen_held = false;
  bool hidden = false;
  std::optional<IntPos> last_sent;
  const auto inside = [](const std::array<double, 4>& z, double x, double y, double margin) {
    const double l = z[0] + margin, t = z[1] + margin, r = z[2] - margin, b = z[3] - margin;
    return l <= r && t <= b && l <= x && x <= r && t <= y && y <= b;
  };
  // Press shows a hidden card again, so this also works when the time limit hits while the card is
  // over the drop zone.
  const auto place = [&] {
    const auto geometry = press(slot, false);
    finish_tearoff(slot, note, false, geometry);
  };
  const auto cancel = [&] {
    if (!s.tearing.exchange(false)) return;
    (void)host_.hide(name);
    publish(slot);
    finish_tearoff(slot, note, true, std::nullopt);
  };
  for (;;) {
    // Checked first, so a drag whose pointer reads keep failing ends too.
    if (clock.now() - started >= kTearoffLimit) {
      if (s.tearing.load()) place();
      return;
    }
    // Whoever cleared the flag or raised the generation has taken over the slot, so the worker
    // leaves without an event of its own.
    if (!s.tearing.load() || s.generation.load() != generation || (deps_.quitting && deps_.quitting())) return;
    if (!host_.exists(name)) {
      s.tearing.store(false);
      publish(slot);
      finish_tearoff(slot, note, true, std::nullopt);
      return;
    }
    const auto pointer = host_.pointer_sample();
    // A read that fails mid-drag says nothing about the button: read again, the card stays where it is.
    if (!pointer && seen_held) {
      clock.sleep_for(kTearoffStep);
      continue;
    }
    const bool over = zone && pointer && inside(*zone, pointer->x, pointer->y, 0);
    if (pointer && pointer->left) {
      seen_held = true;
      // The card disappears over the drop zone and returns when it leaves; letting go there
      // cancels the tear-off.
      if (over) {
        if (!hidden) (void)host_.hide(name);
        hidden = true;
      } else {
        if (hidden) (void)host_.show(name);
        hidden = false;
        if (!size) size = host_.outer_rect(name);
        const double w = size ? size->w : kTearoffCardW;
        const double h = size ? size->h : kTearoffCardH;
        const IntPos at = sticky_card_under_cursor(pointer->x, pointer->y, w, h);
        if (at != last_sent && at.x >= kParked && at.y >= kParked) {
          (void)host_.set_outer_position(name, at);
          last_sent = at;
        }
      }
      clock.sleep_for(kTearoffStep);
      continue;
    }
    // The full zone decides here. With its left edge at 100, a release at x = 105 cancels after a
    // real drag, while the case below places the card there and cancels only from 112.
    if (seen_held) {
      if (over) cancel();
      else place();
      return;
    }
    // Released before the first step: placed unless well inside the notes window.
    if (!zone || !pointer || !inside(*zone, pointer->x, pointer->y, kTearoffCancelMargin)) place();
    else cancel();
    return;
  }
}

void StickyWindows::attach(int slot) {
  // A new number per attached window makes events and workers of its predecessor recognisable as
  // stale.
  const uint64_t generation = ++at(slot).generation;
  host_.attach(label(slot), [this, slot, generation](const SecondaryWindowEvent& event) { on_event(slot, generation, event); });
}

// Uses the stored corner if it is still on screen, otherwise the default layout on the pet's
// monitor. If no monitor is found, only the size has been set.
void StickyWindows::place(int slot, const StickyWindowSpec& spec) {
  const std::string name = label(slot);
  const auto [w, h] = sticky_window_size(spec.w, spec.h);
  (void)host_.set_logical_size(name, w, h);
  if (spec.x && spec.y) {
    const double stored = spec.dpi.value_or(1.0);
    // The stored dpi is a scale factor, believed only from 0.5 to 4; otherwise the window's
    // present scale is used. At 1.5 a width of 256 is checked as 384 px.
    const double scale = std::isfinite(stored) && stored >= 0.5 && stored <= 4 ? stored : host_.scale_factor(name).value_or(1.0);
    if (sticky_stored_position_usable(*spec.x, *spec.y, round_saturate(w * scale), round_saturate(h * scale),
                                      host_.monitor_rects())) {
      (void)host_.set_outer_position(name, IntPos{*spec.x, *spec.y});
      return;
    }
  }
  const auto area = host_.monitor_at(anchor_centre("pet"));
  if (!area) return;
  const double s = layout_unit(area->scale);
  (void)host_.set_outer_position(name, sticky_layout_position(*area, slot, round_saturate(w * s), round_saturate(h * s)));
}

IntPos StickyWindows::anchor_centre(const std::string& anchor) {
  const auto rect = host_.exists(anchor) ? host_.outer_rect(anchor) : std::nullopt;
  if (!rect) return IntPos{120, 120};
  return IntPos{static_cast<int32_t>(rect->x + rect->w / 2), static_cast<int32_t>(rect->y + rect->h / 2)};
}

// Builds a hidden, suspended window ahead of its note, so that open only has to resume and show
// it. Pending marks this state.
bool StickyWindows::prewarm(int slot) {
  if (slot < 1 || slot > kStickySlots) return false;
  const auto notes_visible = [this] { return deps_.notes_visible && deps_.notes_visible(); };
  const auto quitting = [this] { return deps_.quitting && deps_.quitting(); };
  if (!notes_visible() || quitting()) return false;
  // Keeps at most one empty prewarmed window by closing the others. Each lock is released before
  // the next is taken, so two prewarms never hold one slot while waiting for another.
  for (int other = 1; other <= kStickySlots; ++other) {
    if (other == slot || !at(other).pending.load()) continue;
    Slot& o = at(other);
    std::lock_guard lock(o.lock);
    bool empty;
    {
      std::lock_guard note_lock(o.note_mutex);
      empty = o.note.empty();
    }
    if (empty && o.pending.load()) close_slot(other);
  }
  Slot& s = at(slot);
  std::lock_guard lock(s.lock);
  // Checked under the lock, since a sync may have filled the slot while this call waited.
  if (!notes_visible() || s.tearing.load() || s.closing.load() || holds_note(slot)) return false;
  // Set before the build so that the slot reads as empty and its moves go unreported from the
  // start.
  s.pending.store(true);
  const BuildOutcome built = windows_.build_sticky_window(slot);
  if (const auto* error = std::get_if<std::string>(&built)) {
    s.pending.store(false);
    host_.log("[tray] Failed to prewarm sticky-" + std::to_string(slot) + " window: " + *error);
    return false;
  }
  if (std::get<bool>(built)) attach(slot);
  bool empty;
  {
    std::lock_guard note_lock(s.note_mutex);
    empty = s.note.empty();
  }
  // Events and mark_closing change the slot without its lock, so everything is checked again after
  // the build. A slot that has a note keeps its window and only loses the pending mark.
  if (!notes_visible() || quitting() || s.tearing.load() || s.closing.load() || !empty) {
    if (!empty) s.pending.store(false);
    else if (!s.tearing.load()) close_slot(slot);
    return false;
  }
  (void)host_.hide(label(slot));
  host_.suspend_webview(label(slot));
  return true;
}

void StickyWindows::close_slot_locked_by_command(int slot) {
  if (slot < 1 || slot > kStickySlots) return;
  std::lock_guard lock(at(slot).lock);
  close_slot(slot);
}

void StickyWindows::sweep_pending() {
  for (int slot = 1; slot <= kStickySlots; ++slot) {
    Slot& s = at(slot);
    if (!s.pending.load()) continue;
    std::lock_guard lock(s.lock);
    // The note is read under the lock because open may have given the slot one since the check
    // above.
    bool empty;
    {
      std::lock_guard note_lock(s.note_mutex);
      empty = s.note.empty();
    }
    if (empty) close_slot(slot);
  }
}

// With closing already set, the close request handler returns early, so quitting isn't reported to
// the pet page as cards being closed.
void StickyWindows::mark_closing(int slot) {
  if (slot >= 1 && slot <= kStickySlots) at(slot).closing.store(true);
}

// The limited size comes back even when there is no window: 100 × 600 gives 180 × 560.
std::pair<double, double> StickyWindows::resize(int slot, double width, double height) {
  const auto size = sticky_window_size(width, height);
  if (slot >= 1 && slot <= kStickySlots && host_.exists(label(slot)))
    (void)host_.set_logical_size(label(slot), size.first, size.second);
  return size;
}

void StickyWindows::on_event(int slot, uint64_t generation, const SecondaryWindowEvent& event) {
  using Kind = SecondaryWindowEvent::Kind;
  Slot& s = at(slot);
  const std::string name = label(slot);
  switch (event.kind) {
    case Kind::kMoved:
      // Moves made by the drag or during prewarm are not the user's placement and must not be
      // stored.
      if (s.tearing.load() || s.pending.load()) return;
      ++s.moves;
      // One reporter runs per slot; further moves only raise the counter it watches.
      if (!s.reporting.exchange(true)) {
        if (deps_.spawn) deps_.spawn([this, slot, generation] { report_moves(slot, generation); });
        else s.reporting.store(false);
      }
      return;
    case Kind::kCloseRequested: {
      // The stale check comes before the exchange so that an old window can't mark the slot
      // closing. The exchange lets only the first request through.
      if (generation != s.generation.load() || (deps_.quitting && deps_.quitting()) || s.closing.exchange(true)) return;
      const bool was_pending = s.pending.exchange(false);
      ++s.moves;
      s.topmost.store(false);
      {
        std::lock_guard lock(s.note_mutex);
        s.note.clear();
      }
      // The pet page never heard of a prewarmed window, so its closing isn't announced.
      if (!was_pending) host_.emit_to("pet", "sticky-window-closed", Json{{"slot", slot}});
      publish(slot);
      return;
    }
    case Kind::kDestroyed:
      if (generation == s.generation.load()) {
        ++s.moves;
        s.pending.store(false);
      }
      // Cleared whatever the generation, because close_slot raises that number before its window
      // is destroyed.
      s.closing.store(false);
      publish(slot);
      return;
    case Kind::kFocusGained: host_.set_memory_low(name, false); return;
    case Kind::kFocusLost:
      // A prewarmed window goes back to low memory. A card that isn't kept on top gives up the
      // raised layer that rehome may have lent it.
      if (s.pending.load()) host_.set_memory_low(name, true);
      else if (!s.topmost.load()) {
        host_.set_tool_layer(name, false);
        host_.set_memory_low(name, false);
      }
      return;
    case Kind::kScaleChanged: return;
  }
}

// Reports once the card has rested for a full 320 ms. With moves at 0 and 200 ms, the check at 320
// sees a change and waits again, and the one report goes out at 640.
void StickyWindows::report_moves(int slot, uint64_t generation) {
  Slot& s = at(slot);
  const std::string name = label(slot);
  for (;;) {
    const uint64_t before = s.moves.load();
    host_.clock().sleep_for(kStickyMoveSettle);
    if (s.generation.load() != generation) break;
    if (s.moves.load() != before) continue;
    if (host_.minimized(name).value_or(false) || !host_.visible(name).value_or(false)) break;
    const auto rect = host_.outer_rect(name);
    if (!rect || rect->x < kParked || rect->y < kParked) break;
    const double dpi = host_.scale_factor(name).value_or(1.0);
    host_.emit_to("pet", "sticky-pos-moved", Json{{"slot", slot}, {"x", rect->x}, {"y", rect->y}, {"dpi", dpi}});
    break;
  }
  // Every way out of the loop ends here; if the flag stayed set, no later move would be reported.
  s.reporting.store(false);
}

void StickyWindows::set_layer(int slot, bool topmost) {
  if (slot < 1 || slot > kStickySlots) return;
  Slot& s = at(slot);
  // Voids a lowering still waiting from rehome, which would otherwise undo this choice.
  ++s.layer_generation;
  s.topmost.store(topmost);
  if (host_.exists(label(slot))) host_.set_tool_layer(label(slot), topmost);
  publish(slot);
}

// Returns the new corner and scale, or none when the card was fine where it stood or no monitor
// was found. Force skips the visibility test.
std::optional<std::array<double, 3>> StickyWindows::move_into_view(int slot, bool force, int index) {
  const std::string name = label(slot);
  const auto monitors = host_.monitor_rects();
  const auto rect = host_.outer_rect(name);
  const double scale = host_.scale_factor(name).value_or(1.0);
  if (!force && rect) {
    const int32_t w = rect->w > 0 ? rect->w : round_saturate(256 * scale);
    const int32_t h = rect->h > 0 ? rect->h : round_saturate(252 * scale);
    if (sticky_stored_position_usable(rect->x, rect->y, w, h, monitors)) return std::nullopt;
  }
  const bool notes_shown = host_.exists("notes") && host_.visible("notes").value_or(false);
  const auto area = host_.monitor_at(anchor_centre(notes_shown ? "notes" : "pet"));
  if (!area) return std::nullopt;
  const double s = area->scale;
  int32_t w = rect ? rect->w : round_saturate(256 * s);
  int32_t h = rect ? rect->h : round_saturate(252 * s);
  // A side of 119 px or less isn't taken as a real card size and the default replaces it, so a
  // scale of 1.5 gives 384 × 378.
  if (w <= 119) w = round_saturate(256 * s);
  if (h <= 119) h = round_saturate(252 * s);
  const IntPos at_pos = sticky_layout_position(*area, std::min(index, kStickySlots), w, h);
  (void)host_.set_outer_position(name, at_pos);
  return std::array<double, 3>{double(at_pos.x), double(at_pos.y), s};
}

// Shows the card, raises it for attention and returns the lowering that is due, or none if it is
// kept on top. With schedule false the caller must see to the lowering.
std::optional<StickyWindows::Lowering> StickyWindows::rehome(int slot, bool force, int index, bool schedule) {
  if (!holds_note(slot) || !host_.exists(label(slot))) return std::nullopt;
  Slot& s = at(slot);
  const std::string name = label(slot);
  const bool was_topmost = s.topmost.load();
  (void)host_.unminimize(name);
  (void)host_.show(name);
  const auto moved = move_into_view(slot, force, index);
  if (moved)
    host_.emit_to("pet", "sticky-pos-moved",
                  Json{{"slot", slot}, {"x", static_cast<int32_t>((*moved)[0])}, {"y", static_cast<int32_t>((*moved)[1])},
                       {"dpi", (*moved)[2]}});
  host_.set_tool_layer(name, true);
  host_.emit_to(name, "sticky-ping", Json{{"slot", slot}, {"rehomed", moved.has_value()}});
  if (was_topmost) return std::nullopt;
  // The number works as a ticket: a second focus within the delay voids the first one and the wait
  // starts over.
  const Lowering due{slot, ++s.layer_generation};
  if (schedule && deps_.spawn)
    deps_.spawn([this, due] {
      host_.clock().sleep_for(kStickyLowerDelay);
      lower({due});
    });
  return due;
}

void StickyWindows::lower(const std::vector<Lowering>& list) {
  for (const Lowering& item : list) {
    Slot& s = at(item.slot);
    const std::string name = label(item.slot);
    if (s.layer_generation.load() != item.layer_generation || s.topmost.load() || s.tearing.load()) continue;
    // A focused card stays raised; the focus-lost event lowers it later.
    if (!host_.exists(name) || host_.focused(name).value_or(false)) continue;
    host_.set_tool_layer(name, false);
  }
}

void StickyWindows::focus(int slot, bool force_rehome) {
  if (slot < 1 || slot > kStickySlots) return;
  (void)rehome(slot, force_rehome, slot, true);
}

void StickyWindows::rehome_all() {
  std::vector<Lowering> due;
  int k = 0;
  for (int slot = 1; slot <= kStickySlots; ++slot) {
    // Tested here as well as in rehome so that k counts only real cards. Cards in slots 2 and 5
    // take layout spots 1 and 2, with no gaps, and one thread lowers them together.
    if (!holds_note(slot) || !host_.exists(label(slot))) continue;
    if (auto item = rehome(slot, true, ++k, false)) due.push_back(*item);
  }
  if (!due.empty() && deps_.spawn)
    deps_.spawn([this, due] {
      host_.clock().sleep_for(kStickyLowerDelay);
      lower(due);
    });
}

void StickyWindows::revive() {
  for (int slot = 1; slot <= kStickySlots; ++slot) {
    Slot& s = at(slot);
    // A card being dragged is left alone, as its layer belongs to the tear-off until it is pressed
    // or cancelled.
    if (s.tearing.load() || !holds_note(slot) || !host_.exists(label(slot))) continue;
    host_.revive_tool_layer(label(slot), s.topmost.load());
  }
}

}  // namespace pawvella
