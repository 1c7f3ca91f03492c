/*
 * Turns the events of a controller library into events for "pet": button and trigger edges go out
 * as the queue is drained, while stick and trigger positions gather per pad and follow at a
 * limited rate. pass() is one turn of the thread: it creates the library when there is reason to,
 * drains it through handle(), flushes the pads listed in touched_ and sleeps. pad_states_ holds
 * raw sticks and shaped triggers; touched_ maps a pad whose axes may need sending to its layout.
 * drop_instance() clears both maps, and the next pass then decides whether to wait or create
 * again.
 */
#include "gamepad_hook/library_path.h"

#include <algorithm>

namespace pawvella {
namespace {

using std::chrono::milliseconds;

// Caps the doubling of retry_delay_: failed creations wait 2, 4, 8 and then 10 seconds.
constexpr std::chrono::seconds kMaxRetry{10};
constexpr std::chrono::seconds kIdleDrop{15};
// The busy sleep is shorter than kAxisGap, so axes held back by the gap are retried soon after it
// ends.
constexpr milliseconds kBusySleep{8}, kIdleSleep{80}, kNoPadSleep{250};
constexpr milliseconds kBusyWindow{3000};

const char* kPlainPadName = "Xbox Controller";

// Inputs outside the switch fall back on the native code, so the result is never empty: code 13
// gives entry 1, East. kMode has no button of its own and counts as Start.
std::optional<PadButton> mapped_button(PadLogical input, uint8_t native_code) {
  const auto& b = pad_buttons();
  switch (input) {
    case PadLogical::kSouth: return b[kSouth];
    case PadLogical::kEast: return b[kEast];
    case PadLogical::kNorth: return b[kNorth];
    case PadLogical::kWest: return b[kWest];
    case PadLogical::kLeftBumper: return b[kLB];
    case PadLogical::kRightBumper: return b[kRB];
    case PadLogical::kLeftTrigger: return b[kLT];
    case PadLogical::kRightTrigger: return b[kRT];
    case PadLogical::kSelect: return b[kSelect];
    case PadLogical::kStart:
    case PadLogical::kMode: return b[kStart];
    case PadLogical::kLeftStick: return b[kL3];
    case PadLogical::kRightStick: return b[kR3];
    case PadLogical::kDPadUp: return b[kDPadUp];
    case PadLogical::kDPadDown: return b[kDPadDown];
    case PadLogical::kDPadLeft: return b[kDPadLeft];
    case PadLogical::kDPadRight: return b[kDPadRight];
    default: return fallback_button(native_code);
  }
}

}  // namespace

LibraryPath::LibraryPath(GamepadHookState& state, EventPublisher& publisher, GamepadLibraryFactory factory,
                         std::function<bool()> probe, Clock& clock)
    : state_(state),
      publisher_(publisher),
      factory_(std::move(factory)),
      probe_(std::move(probe)),
      clock_(clock),
      last_event_time_(clock.now()) {}

void LibraryPath::send(const GamepadEvent& event) { publisher_.emit_to("pet", kGlobalGamepadEvent, event.to_json()); }

// Name and layout come from the first connected pad, the count from all connected ones. With none,
// the name stays unset.
GamepadSourceSummary LibraryPath::summary() {
  GamepadSourceSummary out;
  for (const PadListing& pad : instance_->pads()) {
    if (!pad.connected) continue;
    if (out.count++ == 0) {
      out.name = pad.name.value_or(kPlainPadName);
      out.layout = classify_pad_family(std::nullopt, *out.name);
    }
  }
  if (out.count == 0) out.layout = "xbox";
  return out;
}

// State tied to the old instance's pad ids must go with it. The published summary returns to zero
// pads, but no "disconnected" event is sent.
void LibraryPath::drop_instance() {
  instance_.reset();
  pad_states_.clear();
  touched_.clear();
  state_.set_library_summary({"xbox", std::nullopt, 0});
  has_pads_ = false;
  idle_since_.reset();
}

// Shares the pressed flag with trigger_value(), so a trigger reported both as a button and as a
// value is announced once: after a value of 0.4 has sent the press, a button press adds nothing.
void LibraryPath::trigger_button(PadState& pad, bool left, bool down, const std::string& layout, bool privacy) {
  if (!press_trigger_button(down, left ? pad.lt : pad.rt, left ? pad.lt_pressed : pad.rt_pressed)) return;
  send(button_event(down, pad_buttons()[left ? kLT : kRT], layout, privacy));
}

void LibraryPath::trigger_value(PadState& pad, bool left, float value, const std::string& layout, bool privacy) {
  const TriggerEdge edge = update_analog_trigger(value, left ? pad.lt : pad.rt, left ? pad.lt_pressed : pad.rt_pressed);
  if (edge != TriggerEdge::kNone) send(button_event(edge == TriggerEdge::kDown, pad_buttons()[left ? kLT : kRT], layout, privacy));
}

// Layout is worked out from the name for each event, with no vendor id to help; a nameless pad
// gets the plain name and so counts as "xbox".
void LibraryPath::handle(const PadLibraryEvent& e, bool privacy) {
  last_event_time_ = clock_.now();
  const std::string name = instance_->pad_name(e.pad).value_or(kPlainPadName);
  const std::string layout = classify_pad_family(std::nullopt, name);
  const bool trigger = e.input == PadLogical::kLeftTrigger || e.input == PadLogical::kRightTrigger;
  const bool left = e.input == PadLogical::kLeftTrigger;
  // Called for buttons, values and axes only, so plugging a pad in or out does not count as input.
  auto stamp = [&] { state_.library_input_stamp.store(gamepad_stamp(clock_.now())); };
  switch (e.kind) {
    case PadInputKind::kButtonPressed:
    case PadInputKind::kButtonReleased: {
      stamp();
      const bool down = e.kind == PadInputKind::kButtonPressed;
      if (trigger) {
        trigger_button(pad_states_[e.pad], left, down, layout, privacy);
        // Marks the pad for the flush in pass(), as the press or release has also moved the
        // trigger's axis value.
        touched_[e.pad] = layout;
      } else if (auto button = mapped_button(e.input, e.native_code)) {
        send(button_event(down, *button, layout, privacy));
      }
      break;
    }
    case PadInputKind::kButtonValue:
      stamp();
      if (trigger) {
        trigger_value(pad_states_[e.pad], left, e.value, layout, privacy);
        touched_[e.pad] = layout;
      }
      break;
    case PadInputKind::kAxis: {
      stamp();
      PadState& pad = pad_states_[e.pad];
      const bool ps = layout == "playstation";
      // Maps an axis running from -1 to 1 onto the trigger range: -1 gives 0, 0 gives 0.5, 1 gives
      // 1. The named Z axes below are passed on unscaled.
      const float half = (e.value + 1) / 2;
      switch (e.input) {
        case PadLogical::kLeftX: pad.lx = e.value; break;
        case PadLogical::kLeftY: pad.ly = e.value; break;
        case PadLogical::kRightX: pad.rx = e.value; break;
        case PadLogical::kRightY: pad.ry = e.value; break;
        case PadLogical::kLeftZ: trigger_value(pad, true, e.value, layout, privacy); break;
        case PadLogical::kRightZ: trigger_value(pad, false, e.value, layout, privacy); break;
        case PadLogical::kUnnamed:
          switch (e.native_code) {
            case 0x30: pad.lx = e.value; break;
            case 0x31: pad.ly = e.value; break;
            // The same native code is a stick on one family and a trigger on another, hence the
            // layout test. The void casts give both arms of the conditional the same type.
            case 0x32: ps ? void(pad.rx = e.value) : trigger_value(pad, true, half, layout, privacy); break;
            case 0x33: ps ? trigger_value(pad, true, half, layout, privacy) : void(pad.rx = e.value); break;
            case 0x34: ps ? trigger_value(pad, false, half, layout, privacy) : void(pad.ry = e.value); break;
            case 0x35: ps ? void(pad.ry = e.value) : trigger_value(pad, false, half, layout, privacy); break;
            default: break;
          }
          break;
        default: break;
      }
      touched_[e.pad] = layout;
      break;
    }
    case PadInputKind::kConnected: {
      // The summary is stored before the event is built, so connected_count already includes this
      // pad.
      const GamepadStatus status = state_.set_library_summary(summary());
      has_pads_ = state_.library_count() > 0;
      GamepadEvent event;
      event.kind = "connected";
      event.name = name;
      event.layout = layout;
      event.connected_count = status.count;
      send(event);
      break;
    }
    case PadInputKind::kDisconnected: {
      // Both entries go before the summary is rebuilt, so a later pad with the same id starts from
      // a fresh state.
      pad_states_.erase(e.pad);
      touched_.erase(e.pad);
      const GamepadStatus status = state_.set_library_summary(summary());
      has_pads_ = state_.library_count() > 0;
      GamepadEvent event;
      event.kind = "disconnected";
      // Describes the status that remains after the removal, not the pad that left.
      event.name = status.name;
      event.layout = normalize_layout(status.layout);
      event.connected_count = status.count;
      send(event);
      break;
    }
    default: break;
  }
}

bool LibraryPath::pass(const std::atomic<bool>& stop) {
  if (stop.load()) return false;
  if (!instance_) {
    if (!state_.enabled.load()) {
      state_.wait_until_enabled(&stop);
      return !stop.load();
    }
    // Read before the checks: a change made while they run leaves this number out of date, which
    // lets the wait notice it.
    const uint64_t generation = state_.generation.load();
    // Either a raw pad or a successful probe is enough to create the library; an empty probe
    // counts as no device.
    if (state_.raw_count() == 0 && !(probe_ && probe_())) {
      state_.wait_for_generation_change(generation, &stop);
      return !stop.load();
    }
    instance_ = factory_ ? factory_() : nullptr;
    if (!instance_) {
      clock_.sleep_for(retry_delay_);
      retry_delay_ = std::min(retry_delay_ * 2, kMaxRetry);
      return true;
    }
    // Pads present from the start are announced by one event that names the first and carries the
    // total count.
    const GamepadSourceSummary first = summary();
    const GamepadStatus status = state_.set_library_summary(first);
    has_pads_ = first.count > 0;
    if (has_pads_) {
      GamepadEvent event;
      event.kind = "connected";
      event.name = first.name;
      event.layout = first.layout;
      event.connected_count = status.count;
      send(event);
    }
    retry_delay_ = std::chrono::seconds(2);
    active_ = true;
  }
  const bool enabled = state_.enabled.load();
  // Switching off discards unsent axes and the rate limit's time; the instance itself goes a few
  // lines below.
  if (!enabled && active_) {
    pad_states_.clear();
    touched_.clear();
    last_axis_time_.reset();
  }
  active_ = enabled;
  const PadTime now = clock_.now();
  const uint32_t raw = state_.raw_count();
  // Times how long neither the library nor the raw count has shown a pad. One seen by either
  // restarts the 15 seconds.
  if (!has_pads_) {
    if (raw == 0 && !idle_since_) idle_since_ = now;
    if (raw > 0) idle_since_.reset();
  } else {
    idle_since_.reset();
  }
  // Returns without sleeping, because the next pass does its waiting in the branch for a missing
  // instance.
  if (!active_ || (idle_since_ && now - *idle_since_ >= kIdleDrop && !has_pads_ && raw == 0)) {
    drop_instance();
    return true;
  }

  // Read once, so all events drained in this pass get the same privacy setting.
  const bool privacy = state_.privacy.load();
  while (auto event = instance_->next_event()) handle(*event, privacy);

  bool sent_axis = false;
  // Sends at most one axis event per touched pad, however many stick events were drained. Entries
  // are erased inside the loop, so the iterator moves on by erase() or by the final increment.
  for (auto it = touched_.begin(); it != touched_.end();) {
    auto pad = pad_states_.find(it->first);
    if (pad == pad_states_.end()) {
      it = touched_.erase(it);
      continue;
    }
    PadState& p = pad->second;
    const PadAxes values = shape_pad_axes(p.lx, p.ly, p.rx, p.ry, p.lt, p.rt);
    if (!axes_changed(values, p.sent)) {
      it = touched_.erase(it);
      continue;
    }
    // A value back at zero skips the gap, so a released stick is not shown deflected for longer. A
    // pad that must wait stays in touched_: sent at 0 ms, it is held at 8 ms and goes out at 16
    // ms.
    if (!last_axis_time_ || now - *last_axis_time_ >= kAxisGap || axes_returned_to_zero(values, p.sent)) {
      send(axis_event(values, it->second));
      p.sent = values;
      sent_axis = true;
      it = touched_.erase(it);
      continue;
    }
    ++it;
  }
  // Set after the loop because the gap is shared by all pads; setting it inside would make the
  // first pad hold back the others.
  if (sent_axis) last_axis_time_ = now;

  // An event handled in this pass may be later than now; the difference is then negative and still
  // counts as busy.
  const milliseconds sleep = !has_pads_ ? kNoPadSleep : (now - last_event_time_ < kBusyWindow ? kBusySleep : kIdleSleep);
  clock_.sleep_for(sleep);
  return true;
}

void LibraryPath::run(const std::atomic<bool>& stop) {
  while (pass(stop)) {
  }
  // Releases the library on the thread that ran it, without waiting for the destructor.
  instance_.reset();
}

}  // namespace pawvella
