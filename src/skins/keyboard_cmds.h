// Page command bodies of the keyboard store; an exception inside a body answers its fixed text.
#pragma once

#include <string>

#include "commands/command_outcome.h"
#include "skins/keyboard_store.h"
#include "skins/skin_cloud_gateway.h"
#include "skins/store_events.h"

namespace pawvella {

CommandOutcome list_custom_keyboards_cmd(CustomKeyboardStore& state);
CommandOutcome import_custom_keyboard_cmd(CustomKeyboardStore& state, const StoreEvents& events,
                                          const std::string& file_b64);
CommandOutcome delete_custom_keyboard_cmd(CustomKeyboardStore& state, const StoreEvents& events,
                                          SkinCloudGateway& account, const std::string& keyboard_id);

}  // namespace pawvella
