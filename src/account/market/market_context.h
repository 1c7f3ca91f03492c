// What the library sync, the pins and the keyboard plaza work with; the app fills it from its shared
// states, tests from their own parts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "account/account_manager.h"
#include "account/api_client.h"
#include "skins/store_events.h"

namespace pawvella {

class CustomSkinStore;
class CustomKeyboardStore;

struct MarketContext {
  const ApiClient& client;
  AccountManager& manager;
  CustomSkinStore* skins = nullptr;          // none: the skin phase is skipped
  CustomKeyboardStore* keyboards = nullptr;  // none: the keyboard phase is skipped (and nothing installs)
  StoreEvents events;                        // the two list events and the tray rebuild
  // Writes one diagnostic line (with its line break) to the error stream; stderr when empty.
  std::function<void(std::string_view)> error_line;

  void write_error_line(std::string_view line) const;
};

// Library ids and work ids entering a path: 1 to 64 ASCII letters, digits, "-" and "_".
bool is_library_id(std::string_view id);

}  // namespace pawvella
