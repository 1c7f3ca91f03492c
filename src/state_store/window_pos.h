// Saved window positions: the record of "window_pos.json" and "notes_window_pos.json".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "state_store/state_store.h"

namespace pawvella {

struct SavedWindowPos {
  int32_t x = 0;  // outer frame, physical screen pixels
  int32_t y = 0;
  double dpi = 1.0;        // display scale factor when the position was taken
  uint64_t updatedAt = 0;  // Unix milliseconds at saving
};

// Compact, members in the order x, y, dpi, updatedAt.
std::string serialize_saved_window_pos(const SavedWindowPos& pos);
// The object form or the array form [x, y, dpi?, updatedAt?]; none for a duplicate member, a wrong type
// or a missing x or y.
std::optional<SavedWindowPos> parse_saved_window_pos(std::string_view text);

// Saves the pet window's position in both folders; a failure is dropped.
void save_window_pos(const StateStore& store, int32_t x, int32_t y, double dpi);
// The best saved pet-window position, none when there is none or its dpi is not above 0.1.
std::optional<SavedWindowPos> load_window_pos(const StateStore& store);

// Milliseconds since the Unix epoch by the system clock; 0 before the epoch.
uint64_t unix_now_ms();

}  // namespace pawvella
