// A QMenu filled from the menu model: plain items whose data is their id, separators and submenus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tray/core/menu_model.h"

class QMenu;

namespace pawvella {

// "&" is doubled so that Qt shows it instead of taking it as a mnemonic.
void fill_qmenu(QMenu& menu, const std::vector<MenuEntry>& entries, const std::function<void(const std::string&)>& choose);

}  // namespace pawvella
