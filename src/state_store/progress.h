// How far along a stored state is: the progress predicates the guards use and the ranking keys of loads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pawvella {

// A non-negative JSON integer, else none.
std::optional<uint64_t> json_count(const nlohmann::json& object, std::string_view key);
// json_count, or 0.
uint64_t json_count_or_zero(const nlohmann::json& object, std::string_view key);
// Items of a list, or 0 when it is missing or not a list.
uint64_t json_list_size(const nlohmann::json& object, std::string_view key);
// Members of a map, or 0 when it is missing or not a map.
uint64_t json_map_size(const nlohmann::json& object, std::string_view key);

uint64_t saturating_add(uint64_t a, uint64_t b);
uint64_t saturating_mul(uint64_t a, uint64_t b);

bool shop_state_is_progressed(const nlohmann::json& state);
bool shop_state_is_customized(const nlohmann::json& state);
bool shop_equipment_is_customized(const nlohmann::json& state);
bool shop_scene_outfits_are_customized(const nlohmann::json& state);
std::string_view default_mouse_of_species(std::string_view species);
bool fishing_state_is_progressed(const nlohmann::json& state);
bool restaurant_state_is_progressed(const nlohmann::json& state);
bool rhythm_state_is_progressed(const nlohmann::json& state);

struct FishingWorkshop {
  uint64_t upgrade_levels = 0;
  uint64_t upgrade_failures = 0;
  uint64_t scales = 0;
  uint64_t scales_earned = 0;
  uint64_t fish_exchanged = 0;
  uint64_t basket_total = 0;
};
FishingWorkshop fishing_workshop_progress(const nlohmann::json& state);

// Compared component by component; unused trailing components stay 0.
using ProgressKey = std::array<uint64_t, 3>;

enum class KeyKind {
  kUpdatedAt,  // settings and window positions
  kNotes,
  kActivity,
  kShelf,
  kShop,
  kFishing,
  kRestaurant,
  kRhythm,
};

ProgressKey progress_key(KeyKind kind, const nlohmann::json& state);
// The kind a state file's copies are ranked by.
KeyKind key_kind_of_file(std::string_view file_name);

}  // namespace pawvella
