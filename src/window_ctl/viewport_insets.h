// How much of the pet window lies outside its monitor's work area, and how near it is to the left and
// right work-area edges, in logical pixels for the pet page's layout.
#pragma once

#include <nlohmann/json.hpp>

#include "window_ctl/host.h"
#include "window_ctl/pet_window.h"

namespace pawvella {

struct PetViewportInsets {
  double clip_left = 0;
  double clip_right = 0;
  double clip_top = 0;
  double clip_bottom = 0;
  double win_w = kPetDesignWidth;
  double win_h = kPetDesignHeight;
  double dist_left = 9999;
  double dist_right = 9999;
  bool near_left = false;
  bool near_right = false;
  bool operator==(const PetViewportInsets&) const = default;
};

// Keys in the order the page reads them.
nlohmann::ordered_json to_json(const PetViewportInsets& insets);

PetViewportInsets compute_pet_viewport_insets(const PetGeometry& geometry);
// The insets of the pet window now (the defaults without one).
PetViewportInsets pet_viewport_insets(WindowCtlHost& host, WindowSystem& windows);
// Emits "pet-viewport-insets" unless the window is minimised, unreadable, parked or not laid out.
void emit_pet_viewport_insets(WindowCtlHost& host, WindowSystem& windows);

}  // namespace pawvella
