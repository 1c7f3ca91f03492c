/*
 * Keeps the open state of the secondary windows as process-wide atomic booleans and turns them
 * into a JSON record. A table pairs each key and window label with a pointer to its flag, and both
 * record builders walk it, so table order is output order. One builder reads the flags alone; the
 * other also asks the caller's callbacks about the window itself.
 */
#include "tray/core/secondary_state.h"

namespace pawvella {

std::string_view minigame_label(MinigameKind kind) {
  switch (kind) {
    case MinigameKind::kFishing: return "fishing";
    case MinigameKind::kRestaurant: return "restaurant";
    case MinigameKind::kRhythm: return "rhythm";
  }
  // Reached when kind holds a value outside the three enumerators; minigame_flag falls back to
  // fishing too, so label and flag still agree.
  return "fishing";
}

SecondaryFlags& secondary_flags() {
  static SecondaryFlags flags;
  return flags;
}

std::atomic<bool>& minigame_flag(MinigameKind kind) {
  MinigameOpenFlags& open = minigame_open_flags();
  switch (kind) {
    case MinigameKind::kFishing: return open.fishing;
    case MinigameKind::kRestaurant: return open.restaurant;
    case MinigameKind::kRhythm: return open.rhythm;
  }
  return open.fishing;
}

std::array<SecondaryMember, 9> secondary_members() {
  SecondaryFlags& f = secondary_flags();
  // The file shelf is the one row whose key and window label differ.
  return {{{"settings", "settings", &f.settings},
           {"shop", "shop", &f.shop},
           {"fishing", "fishing", &minigame_flag(MinigameKind::kFishing)},
           {"restaurant", "restaurant", &minigame_flag(MinigameKind::kRestaurant)},
           {"rhythm", "rhythm", &minigame_flag(MinigameKind::kRhythm)},
           {"aquarium", "aquarium", &f.aquarium},
           {"notes", "notes", &f.notes},
           {"recap", "recap", &f.recap},
           {"fileShelf", "file-shelf", &f.file_shelf}}};
}

nlohmann::ordered_json secondary_windows_from_flags() {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const SecondaryMember& member : secondary_members()) out[std::string(member.key)] = member.flag->load();
  return out;
}

nlohmann::ordered_json snapshot_secondary_windows(const std::function<bool(std::string_view)>& exists,
                                                  const std::function<bool(std::string_view)>& visible) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const SecondaryMember& member : secondary_members()) {
    bool on = exists(member.label) && member.flag->load();
    // A settings window can stay alive while hidden, so existence and flag are not enough for it.
    if (on && member.key == "settings") on = visible(member.label);
    out[std::string(member.key)] = on;
  }
  return out;
}

}  // namespace pawvella
