// Which secondary windows show: nine process-wide flags, their record in page order, and the three
// minigame kinds.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tray/minigame_flags.h"

namespace pawvella {

enum class MinigameKind : uint8_t { kFishing = 0, kRestaurant = 1, kRhythm = 2 };
inline constexpr std::array<MinigameKind, 3> kMinigameKinds = {MinigameKind::kFishing, MinigameKind::kRestaurant,
                                                               MinigameKind::kRhythm};
std::string_view minigame_label(MinigameKind kind);

struct SecondaryFlags {
  std::atomic<bool> settings{false};
  std::atomic<bool> shop{false};
  std::atomic<bool> aquarium{false};
  std::atomic<bool> notes{false};
  std::atomic<bool> recap{false};
  std::atomic<bool> file_shelf{false};
};
SecondaryFlags& secondary_flags();
// The minigame flags are the ones the bring-forward reads.
std::atomic<bool>& minigame_flag(MinigameKind kind);

// The nine members in record order: key, window label, flag.
struct SecondaryMember {
  std::string_view key;
  std::string_view label;
  std::atomic<bool>* flag;
};
std::array<SecondaryMember, 9> secondary_members();

// From the raw flags (the event's payload).
nlohmann::ordered_json secondary_windows_from_flags();
// Each member only when its window exists; settings also only when visible.
nlohmann::ordered_json snapshot_secondary_windows(const std::function<bool(std::string_view)>& exists,
                                                  const std::function<bool(std::string_view)>& visible);

}  // namespace pawvella
