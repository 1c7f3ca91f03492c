// The menu snapshot's store: compare on the six fields the tray shows, replace in every case.
#pragma once

#include "tray/tray_menu_state.h"

namespace pawvella {

// True when a field the tray shows differs; the stored snapshot becomes `incoming` either way.
bool tray_fields_changed(TrayMenuState& state, const MenuStateSnapshot& incoming);
MenuStateSnapshot snapshot_tray_menu_state(TrayMenuState* state);

}  // namespace pawvella
