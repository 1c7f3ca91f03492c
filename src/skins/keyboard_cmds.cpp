/*
 * Turns keyboard store calls into command outcomes for the page. Import and delete map the string
 * alternative of the store's result to an error outcome. A throw becomes a fixed answer: an empty
 * list when listing, an error text otherwise. Delete also asks the account gateway to unpin the
 * work, once the local removal has succeeded.
 */
#include "skins/keyboard_cmds.h"

namespace pawvella {

CommandOutcome list_custom_keyboards_cmd(CustomKeyboardStore& state) {
  try {
    return CommandOutcome::ok(nlohmann::ordered_json(snapshot_custom_keyboards(state)));
  } catch (...) {
    return CommandOutcome::ok(nlohmann::ordered_json::array());
  }
}

CommandOutcome import_custom_keyboard_cmd(CustomKeyboardStore& state, const StoreEvents& events,
                                          const std::string& file_b64) {
  try {
    auto result = import_keyboard_package(state, events, file_b64);
    if (auto* problem = std::get_if<std::string>(&result)) return CommandOutcome::error(*problem);
    return CommandOutcome::ok(nlohmann::ordered_json(std::get<nlohmann::ordered_json>(result)));
  } catch (...) {
    return CommandOutcome::error("导入键盘皮肤任务中断");
  }
}

CommandOutcome delete_custom_keyboard_cmd(CustomKeyboardStore& state, const StoreEvents& events,
                                          SkinCloudGateway& account, const std::string& keyboard_id) {
  try {
    // Read before the removal, so a throw here leaves the keyboard in place.
    const auto user = account.signed_in_user_id();
    auto result = remove_custom_keyboard(state, events, keyboard_id);
    if (auto* problem = std::get_if<std::string>(&result)) return CommandOutcome::error(*problem);
    // Signed out, the delete stays local. A copy installed for another account is not in this one's library.
    const auto& removed = std::get<RemovedKeyboard>(result);
    // A keyboard with no recorded owner unpins too, so a signed package imported by hand counts
    // for whichever account is signed in.
    if (removed.marketplace_id && user && (!removed.owner_account_id || removed.owner_account_id == user))
      account.start_library_unpin(*removed.marketplace_id);
    return CommandOutcome::ok(nullptr);
  } catch (...) {
    return CommandOutcome::error("删除键盘皮肤任务中断");
  }
}

}  // namespace pawvella
