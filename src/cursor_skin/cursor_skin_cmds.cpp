/*
 * Turns a pack into cursor files and hands them to the system cursor set, keeping the shared state
 * in step. An apply validates, takes a new generation number, encodes without a lock, and installs
 * under the apply lock only if its number is still current. A restore raises the same number
 * before it waits for that lock, so it also stops an apply that is still encoding. The pack name
 * has its own mutex, so a status request does not wait for an install.
 */
#include "cursor_skin/cursor_skin_cmds.h"

#include <algorithm>
#include <exception>

#include "cursor_ani/ani_writer.h"
#include "cursor_skin/system_cursor_set.h"

namespace pawvella {
namespace {

constexpr size_t kMinRoles = 1;
constexpr size_t kMaxRoles = 20;
constexpr size_t kMinFrames = 1;
constexpr size_t kMaxFrames = 16;
constexpr const char* kPlatform = "linux";

// One role's normal and click cursor files, or the pack's error.
struct EncodedRole {
  std::string normal;
  std::optional<std::string> click;
};

// Every frame of a role gets the same hotspot, and the first frame or encoder that fails ends the
// role with its error text.
std::variant<EncodedRole, std::string> encode_role(const CursorRolePayload& role, bool click_bounce) {
  std::vector<CursorFrame> frames;
  for (const std::string& text : role.frames_png_b64) {
    auto frame = decode_cursor_frame(text, role.hotspot_x, role.hotspot_y);
    if (auto* error = std::get_if<std::string>(&frame)) return *error;
    frames.push_back(std::move(std::get<CursorFrame>(frame)));
  }
  AniBytes normal = encode_uniform_ani_cursor(frames, role.jif);
  if (auto* error = std::get_if<AniError>(&normal)) return error->text;
  EncodedRole encoded{std::move(std::get<std::string>(normal)), std::nullopt};
  if (click_bounce) {
    // The bounce is built from the first frame alone, even for an animated role. front() needs a
    // non-empty list, which build_cursor_skin has checked against kMinFrames.
    AniBytes click = encode_click_bounce_cursor(frames.front());
    if (auto* error = std::get_if<AniError>(&click)) return error->text;
    encoded.click = std::move(std::get<std::string>(click));
  }
  return encoded;
}

// Takes the state's mutex, which is not recursive, so a caller must not already hold it.
void set_pack_name(CursorSkinState& state, std::string name) {
  std::lock_guard lock(state.mutex);
  state.pack_name = std::move(name);
}

CommandOutcome build_cursor_skin(const ApplyCursorSkinPayload& payload, CursorSkinState& state) {
  if (payload.roles.size() < kMinRoles || payload.roles.size() > kMaxRoles) {
    return CommandOutcome::error("invalid cursor role count");
  }
  bool has_pointer = false;
  for (const CursorRolePayload& role : payload.roles) {
    if (role.frames_png_b64.size() < kMinFrames || role.frames_png_b64.size() > kMaxFrames) {
      return CommandOutcome::error("invalid frame count for role " + role.id);
    }
    has_pointer = has_pointer || role.id == "pointer";
  }
  if (!has_pointer) return CommandOutcome::error("cursor pack must include primary 'pointer' role");

  // Taken only after validation, so a rejected pack does not disturb an apply in progress. If the
  // counter was 4, this apply is 5; a later apply or restore makes it 6 and this one gives up.
  const uint64_t generation = ++state.animation_generation;
  const uint32_t size = std::clamp(payload.size_px, kMinCursorSizePx, kMaxCursorSizePx);
  CursorFileMap normal;
  CursorFileMap click;
  for (const CursorRolePayload& role : payload.roles) {
    // Being overtaken is not an error: the caller gets the present status instead.
    if (state.animation_generation.load() != generation) return CommandOutcome::ok(cursor_skin_status(state));
    auto encoded = encode_role(role, payload.mac_click_bounce);
    if (auto* error = std::get_if<std::string>(&encoded)) return CommandOutcome::error(*error);
    auto& files = std::get<EncodedRole>(encoded);
    // When two roles share an id, the later one replaces the earlier.
    normal[role.id] = std::move(files.normal);
    if (files.click) click[role.id] = std::move(*files.click);
  }

  std::unique_lock apply(state.apply_lock);
  // Checked again because the number may have moved during the last encoding or the wait for the
  // lock.
  if (state.animation_generation.load() != generation) {
    apply.unlock();
    return CommandOutcome::ok(cursor_skin_status(state));
  }
  SystemCursorSet* cursors = state.cursors.load();
  if (!cursors) return CommandOutcome::error("system cursors are not available on this display");
  if (cursors->cursor_dir().empty()) {
    return CommandOutcome::error("resolve cursor data dir failed: no application data folder is known");
  }
  if (auto error = cursors->apply(generation, normal, click, size, payload.mac_click_bounce)) {
    state.animation_active.store(false);
    // A failed apply can leave an earlier pack installed, for example when a file could not be
    // written. The exchange clears the flag and tells whether there was such a pack to undo.
    if (state.applied.exchange(false)) cursors->restore();
    set_pack_name(state, "");
    return CommandOutcome::error(*error);
  }
  state.applied.store(true);
  state.animation_active.store(payload.mac_click_bounce);
  // Trimmed before it is cut, so leading spaces do not use up the 40 characters.
  set_pack_name(state, first_scalars(trim_unicode_space(payload.pack_name), kMaxPackNameScalars));
  return CommandOutcome::ok(cursor_skin_status(state));
}

}  // namespace

nlohmann::ordered_json cursor_skin_status(CursorSkinState& state) {
  std::string name;
  {
    std::lock_guard lock(state.mutex);
    name = state.pack_name;
  }
  nlohmann::ordered_json status;
  status["platform"] = kPlatform;
  status["active"] = state.applied.load();
  status["activePackName"] = name;
  return status;
}

CommandOutcome apply_cursor_skin_frames(const ApplyCursorSkinPayload& payload, CursorSkinState& state) {
  try {
    return build_cursor_skin(payload, state);
  } catch (const std::exception& error) {
    // An exception becomes an ordinary error answer; the apply lock, if held, was released while
    // the stack unwound.
    return CommandOutcome::error(std::string("cursor skin worker task failed: ") + error.what());
  }
}

CommandOutcome disable_cursor_skin(CursorSkinState& state) {
  restore_system_cursors(state);
  return CommandOutcome::ok(cursor_skin_status(state));
}

CommandOutcome get_cursor_skin_status(CursorSkinState& state) { return CommandOutcome::ok(cursor_skin_status(state)); }

void restore_system_cursors(CursorSkinState& state) {
  // Raised before waiting for apply_lock, so an apply that has not passed its last check stops
  // instead of installing after this restore.
  ++state.animation_generation;
  state.animation_active.store(false);
  state.applied.store(false);
  std::lock_guard apply(state.apply_lock);
  // Cleared a second time because an apply that held the lock may have set both flags while this
  // call waited.
  state.animation_active.store(false);
  state.applied.store(false);
  set_pack_name(state, "");
  if (SystemCursorSet* cursors = state.cursors.load()) cursors->restore();
}

void restore_system_cursors_nonblocking(CursorSkinState& state) noexcept {
  state.animation_active.store(false);
  if (SystemCursorSet* cursors = state.cursors.load()) cursors->restore_nonblocking();
}

}  // namespace pawvella
