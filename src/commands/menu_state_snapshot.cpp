#include "commands/menu_state_snapshot.h"

#include <array>
#include <optional>

namespace pawvella {
namespace {

using Field = std::variant<std::string MenuStateSnapshot::*, double MenuStateSnapshot::*, bool MenuStateSnapshot::*,
                           uint32_t MenuStateSnapshot::*, uint64_t MenuStateSnapshot::*>;

struct FieldSpec {
  std::string_view key;
  Field member;
};

using S = MenuStateSnapshot;
// clang-format off
const std::array<FieldSpec, kMenuStateSnapshotFields> kFields = {{
    {"skin", &S::skin},
    {"petScale", &S::pet_scale},
    {"mode", &S::mode},
    {"pomoPhase", &S::pomo_phase},
    {"pomoPaused", &S::pomo_paused},
    {"focusRemainingSec", &S::focus_remaining_sec},
    {"pomoFocusMin", &S::pomo_focus_min},
    {"keySoundEnabled", &S::key_sound_enabled},
    {"mouseSoundEnabled", &S::mouse_sound_enabled},
    {"pomoSoundEnabled", &S::pomo_sound_enabled},
    {"stars", &S::stars},
    {"gamepadMode", &S::gamepad_mode},
    {"gamepadActive", &S::gamepad_active},
    {"gamepadConnected", &S::gamepad_connected},
    {"showcaseMode", &S::showcase_mode},
    {"tabletMode", &S::tablet_mode},
    {"tabletActive", &S::tablet_active},
    {"snowMode", &S::snow_mode},
    {"snowActive", &S::snow_active},
    {"cursorSkinEnabled", &S::cursor_skin_enabled},
    {"cursorSkinLabel", &S::cursor_skin_label},
    {"fishingIdleMode", &S::fishing_idle_mode},
    {"todayKeystrokes", &S::today_keystrokes},
    {"fileShelfCount", &S::file_shelf_count},
    {"fileShelfEnabled", &S::file_shelf_enabled},
    {"fileRecycleEnabled", &S::file_recycle_enabled},
}};
// clang-format on

template <class T>
std::optional<std::string> assign(ReadResult<T> result, T& target) {
  if (auto* failure = std::get_if<ArgFailure>(&result)) return std::move(failure->detail);
  target = std::get<T>(std::move(result));
  return std::nullopt;
}

// Converts one value into its field; the failure detail, if any.
std::optional<std::string> read_field(const FieldSpec& field, const ArgJson& value, S& out) {
  return std::visit(
      [&](auto member) -> std::optional<std::string> {
        using T = std::remove_reference_t<decltype(out.*member)>;
        if constexpr (std::is_same_v<T, std::string>) return assign(read_string(value), out.*member);
        if constexpr (std::is_same_v<T, double>) return assign(read_f64(value), out.*member);
        if constexpr (std::is_same_v<T, bool>) return assign(read_bool(value), out.*member);
        if constexpr (std::is_same_v<T, uint32_t>) return assign(read_u32(value), out.*member);
        if constexpr (std::is_same_v<T, uint64_t>) return assign(read_u64(value), out.*member);
      },
      field.member);
}

const FieldSpec* field_by_key(std::string_view key) {
  for (const FieldSpec& field : kFields) {
    if (field.key == key) return &field;
  }
  return nullptr;
}

}  // namespace

ReadResult<MenuStateSnapshot> read_menu_state_snapshot(const ArgJson& value, const ArgsDocument& document) {
  S snapshot;
  if (value.is_object()) {
    size_t seen = 0;
    for (const auto& item : value.items()) {
      if (const FieldSpec* field = field_by_key(item.key())) {
        if (auto detail = read_field(*field, item.value(), snapshot)) return ArgFailure{std::move(*detail)};
      }
      ++seen;
      if (const auto* duplicate = document.duplicate_in(value, seen); duplicate && field_by_key(duplicate->key))
        return ArgFailure{"duplicate field `" + duplicate->key + "`"};
    }
    return snapshot;
  }
  if (value.is_array()) {
    if (value.size() > kFields.size())
      return ArgFailure{"invalid length " + std::to_string(value.size()) + ", expected fewer elements in array"};
    for (size_t index = 0; index < value.size(); ++index) {
      if (auto detail = read_field(kFields[index], value[index], snapshot)) return ArgFailure{std::move(*detail)};
    }
    return snapshot;
  }
  return ArgFailure{invalid_type_detail(value, "struct MenuStateSnapshot")};
}

ReadResult<MenuStateSnapshot> read_menu_state_snapshot_text(std::string_view text) {
  auto parsed = parse_args_document(text);
  if (auto* error = std::get_if<std::string>(&parsed)) return ArgFailure{std::move(*error)};
  const auto& document = std::get<ArgsDocument>(parsed);
  return read_menu_state_snapshot(document.root, document);
}

nlohmann::ordered_json write_menu_state_snapshot(const MenuStateSnapshot& snapshot) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const FieldSpec& field : kFields) {
    std::visit([&](auto member) { out[std::string(field.key)] = snapshot.*member; }, field.member);
  }
  return out;
}

}  // namespace pawvella
