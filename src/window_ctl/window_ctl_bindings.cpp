/*
 * Connects the page's command names to the pet-window functions and turns JSON arguments into
 * their record types. The record readers accept an object or a positional array and answer either
 * the record or a failure text for the first problem met. The command bodies read their arguments,
 * find the host through window_ctl_for where they need one, call the plain function and wrap its
 * answer. Bodies that answer ordered JSON use ok_ordered.
 */
#include "window_ctl/window_ctl_bindings.h"

#include <array>

#include "input_hook/input_hook_state.h"
#include "window_ctl/drag_dock/dock.h"
#include "window_ctl/drag_dock/drag.h"
#include "window_ctl/passthrough.h"
#include "window_ctl/pet_geometry.h"
#include "window_ctl/rescue.h"
#include "window_ctl/viewport_insets.h"
#include "window_ctl/window_ctl_cmds.h"
#include "window_ctl/window_ctl_setup.h"

namespace pawvella {
namespace {

// The order is shared by three places: the indices of hit_rect_field, the positions of the array
// form and the order in which missing fields are reported. Changing it here alone would put
// numbers into the wrong members.
constexpr std::array<const char*, 4> kHitRectFields = {"x", "y", "w", "h"};

// The index must be below 4; it isn't checked here, and the callers loop over kHitRectFields.
double* hit_rect_field(HitRect& r, size_t index) {
  double* fields[] = {&r.x, &r.y, &r.w, &r.h};
  return fields[index];
}

// The answer is the failure text, so none means success. On failure `out` keeps its former value.
std::optional<std::string> read_number(const ArgJson& value, double& out) {
  auto read = read_f64(value);
  if (auto* failure = std::get_if<ArgFailure>(&read)) return failure->detail;
  out = std::get<double>(read);
  return std::nullopt;
}

// A JSON null is a successful read of an empty optional, which the caller can tell apart from a
// failure.
ReadResult<std::optional<HitRect>> read_optional_hit_rect(const ArgJson& value, const ArgsDocument& document) {
  if (value.is_null()) return std::optional<HitRect>{};
  auto read = read_hit_rect(value, document);
  if (auto* failure = std::get_if<ArgFailure>(&read)) return std::move(*failure);
  return std::optional<HitRect>(std::get<HitRect>(read));
}

// Wraps a reader's record in std::any so that readers of different records fit the same registry
// signature. It takes the result's alternative 0, so the record must stay the first alternative of
// ReadResult.
ReadResult<std::any> as_any(auto read) {
  if (auto* failure = std::get_if<ArgFailure>(&read)) return std::move(*failure);
  return std::any(std::get<0>(std::move(read)));
}

}  // namespace

// All four numbers are required in either form, but their ranges aren't checked. Keys other than
// the four are passed over in the object form.
ReadResult<HitRect> read_hit_rect(const ArgJson& value, const ArgsDocument& document) {
  HitRect rect;
  if (value.is_object()) {
    std::array<bool, 4> seen{};
    size_t items = 0;
    for (const auto& item : value.items()) {
      ++items;
      for (size_t i = 0; i < kHitRectFields.size(); ++i) {
        if (item.key() != kHitRectFields[i]) continue;
        if (auto detail = read_number(item.value(), *hit_rect_field(rect, i))) return ArgFailure{*detail};
        seen[i] = true;
      }
      // Asked after each item with the count of items read so far, so an unreadable number in this
      // or an earlier item is reported ahead of a duplicate. A duplicate of an unknown key is no
      // failure.
      if (const auto* duplicate = document.duplicate_in(value, items))
        for (const char* field : kHitRectFields)
          if (duplicate->key == field) return ArgFailure{"duplicate field `" + duplicate->key + "`"};
    }
    // Looked at only after the whole object was read, in field order: {"y": 1} fails over `x`,
    // although `w` and `h` are missing too.
    for (size_t i = 0; i < kHitRectFields.size(); ++i)
      if (!seen[i]) return ArgFailure{std::string("missing field `") + kHitRectFields[i] + "`"};
    return rect;
  }
  if (value.is_array()) {
    // The length is checked before any element is read, so [0.1, 0.2, 0.5] fails with "invalid
    // length 3" whatever its elements hold.
    if (value.size() != kHitRectFields.size())
      return ArgFailure{"invalid length " + std::to_string(value.size()) + ", expected struct HitRect with 4 elements"};
    for (size_t i = 0; i < kHitRectFields.size(); ++i)
      if (auto detail = read_number(value[i], *hit_rect_field(rect, i))) return ArgFailure{*detail};
    return rect;
  }
  return ArgFailure{invalid_type_detail(value, "struct HitRect")};
}

// Unlike a hit rectangle's fields, both members may be left out of the object form: an absent key
// and a null both leave the member empty, so {} is a valid record.
ReadResult<LockButtonRects> read_lock_button_rects(const ArgJson& value, const ArgsDocument& document) {
  LockButtonRects rects;
  // Reads one rectangle or null into `out` and answers the failure, if there was one; the object
  // and array forms share it.
  const auto take = [&](const ArgJson& item, std::optional<HitRect>& out) -> std::optional<ArgFailure> {
    auto read = read_optional_hit_rect(item, document);
    if (auto* failure = std::get_if<ArgFailure>(&read)) return *failure;
    out = std::get<std::optional<HitRect>>(read);
    return std::nullopt;
  };
  if (value.is_object()) {
    size_t items = 0;
    for (const auto& item : value.items()) {
      ++items;
      if (item.key() == "collapsed") {
        if (auto failure = take(item.value(), rects.collapsed)) return *failure;
      } else if (item.key() == "expanded") {
        if (auto failure = take(item.value(), rects.expanded)) return *failure;
      }
      // Only duplicates of the two known keys fail, and only after the current item was read, as
      // in read_hit_rect.
      if (const auto* duplicate = document.duplicate_in(value, items);
          duplicate && (duplicate->key == "collapsed" || duplicate->key == "expanded"))
        return ArgFailure{"duplicate field `" + duplicate->key + "`"};
    }
    return rects;
  }
  if (value.is_array()) {
    // The array form can't leave a member out; an empty one is written as null. [null, [0, 0, 0.1,
    // 0.1]] sets only `expanded`.
    if (value.size() != 2)
      return ArgFailure{"invalid length " + std::to_string(value.size()) + ", expected struct LockButtonRects with 2 elements"};
    if (auto failure = take(value[0], rects.collapsed)) return *failure;
    if (auto failure = take(value[1], rects.expanded)) return *failure;
    return rects;
  }
  return ArgFailure{invalid_type_detail(value, "struct LockButtonRects")};
}

// The names given to provide_record and bind are what callers outside use, and the argument names
// in the bodies must match the page's keys, so renaming a C++ function leaves the command as it
// was.
void bind_window_ctl_commands(CommandRegistry& registry) {
  registry.provide_record("HitRect", [](const ArgJson& v, const ArgsDocument& d) { return as_any(read_hit_rect(v, d)); });
  registry.provide_record("LockButtonRects",
                          [](const ArgJson& v, const ArgsDocument& d) { return as_any(read_lock_button_rects(v, d)); });
  using S = WindowCtlState;
  // Neither helper captures anything, and the bodies copy them with [=], because the bodies run
  // long after this function has returned.
  const auto ctl = [](const CommandInput& in, S& state) { return window_ctl_for(in.app(), state); };
  const auto ok = [] { return CommandOutcome::ok(); };

  registry.bind<S>("update_hit_rects", [=](const CommandInput& in, S& s) {
    update_hit_rects(s, in.record_list<HitRect>("rects"));
    return ok();
  });
  registry.bind<S>("update_lock_button_rects", [=](const CommandInput& in, S& s) {
    update_lock_button_rects(s, in.record<LockButtonRects>("rects"));
    return ok();
  });
  registry.bind<S>("set_always_on_top", [=](const CommandInput& in, S& s) {
    set_always_on_top(ctl(in, s), in.get<bool>("enabled"));
    return ok();
  });
  // Takes the input hook's state as well, since the mode is handed on together with the address of
  // the hook's own flag.
  registry.bind<S, InputHookState>("set_game_safe_mode", [=](const CommandInput& in, S& s, InputHookState& input) {
    set_game_safe_mode(ctl(in, s), &input.game_safe_mode, in.get<bool>("enabled"));
    return ok();
  });
  registry.bind<S>("get_game_passthrough_state",
                   [](const CommandInput&, S& s) { return CommandOutcome::ok(get_game_passthrough_state(s)); });
  registry.bind<S>("set_file_drop_flags", [=](const CommandInput& in, S& s) {
    set_file_drop_flags(s, in.get<bool>("recycleEnabled"), in.get<bool>("shelfEnabled"), in.get_optional<bool>("topEdgeReveal"));
    return ok();
  });
  registry.bind<S>("set_stream_capture_mode", [=](const CommandInput& in, S& s) {
    set_stream_capture_mode(ctl(in, s), in.get<bool>("enabled"));
    return ok();
  });
  registry.bind<S>("set_passthrough_hover_drag", [=](const CommandInput& in, S& s) {
    // One pair serves the whole body, so the operation and its window system come from the same
    // host, and the shared pointer keeps a host made for this call alive until the end.
    const WindowCtl c = ctl(in, s);
    set_passthrough_hover_drag(c, c.host->main_windows(), in.get<bool>("enabled"));
    return ok();
  });
  registry.bind<S>("set_pointer_pressed", [=](const CommandInput& in, S& s) {
    const WindowCtl c = ctl(in, s);
    set_pointer_pressed(c, c.host->main_windows(), in.get<bool>("pressed"));
    return ok();
  });
  registry.bind<S>("set_lock_click_through", [=](const CommandInput& in, S& s) {
    const WindowCtl c = ctl(in, s);
    set_lock_click_through(c, c.host->main_windows(), in.get<bool>("locked"));
    return ok();
  });
  registry.bind<S>("set_pet_scale", [=](const CommandInput& in, S& s) {
    const WindowCtl c = ctl(in, s);
    // An answer from set_pet_scale is an error text and fails the command; none means success.
    if (auto error = set_pet_scale(c, c.host->main_windows(), in.get<double>("scale"))) return CommandOutcome::error(*error);
    return ok();
  });
  // Bound without a state type and looking the state up itself, so that it can answer the default
  // insets when no state is registered.
  registry.bind("get_pet_viewport_insets", [](const CommandInput& in) {
    auto state = in.app().try_state<S>();
    if (!state) return CommandOutcome::ok_ordered(to_json(PetViewportInsets{}));
    const WindowCtl c = window_ctl_for(in.app(), *state);
    return CommandOutcome::ok_ordered(to_json(pet_viewport_insets(*c.host, c.host->main_windows())));
  });
  registry.bind<S>("begin_pet_drag", [=](const CommandInput& in, S& s) {
    const WindowCtl c = ctl(in, s);
    begin_pet_drag(c, c.host->main_windows(), in.get<double>("grabNx"), in.get<double>("grabNy"),
                   in.get_optional<uint64_t>("sessionId"));
    return ok();
  });
  // The session id is optional here as in begin_pet_drag and is passed on as it came, none
  // included.
  registry.bind<S>("end_pet_drag", [=](const CommandInput& in, S& s) {
    const WindowCtl c = ctl(in, s);
    return CommandOutcome::ok_ordered(to_json(end_pet_drag(c, c.host->main_windows(), in.get_optional<uint64_t>("sessionId"))));
  });
  registry.bind<S>("reset_pet_drag_sessions", [=](const CommandInput&, S& s) {
    reset_pet_drag_sessions(s);
    return ok();
  });
  registry.bind<S>("get_dock_state", [](const CommandInput&, S& s) { return CommandOutcome::ok_ordered(current_dock_state(s)); });
  registry.bind<S>("toggle_edge_dock", [=](const CommandInput& in, S& s) {
    const WindowCtl c = ctl(in, s);
    return CommandOutcome::ok_ordered(toggle_edge_dock(c, c.host->main_windows(), in.get_optional<std::string>("edge")));
  });
  registry.bind<S>("undock_pet", [=](const CommandInput& in, S& s) {
    const WindowCtl c = ctl(in, s);
    return CommandOutcome::ok_ordered(undock_pet_window(c, c.host->main_windows()));
  });
  registry.bind<S>("reset_pet_position", [=](const CommandInput& in, S& s) {
    reset_pet_position(ctl(in, s));
    return ok();
  });
}

}  // namespace pawvella
