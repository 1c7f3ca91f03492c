#include "skins/keyboard_cmds.h"

namespace pawvella {

CommandOutcome list_custom_keyboards_cmd(CustomKeyboardStore& state, const SkinCloudGateway& account) {
  try {
    return CommandOutcome::ok(nlohmann::ordered_json(snapshot_custom_keyboards(state, account.signed_in_user_id())));
  } catch (...) {
    return CommandOutcome::ok(nlohmann::ordered_json::array());
  }
}

CommandOutcome import_custom_keyboard_cmd(CustomKeyboardStore& state, const StoreEvents& events,
                                          const SkinCloudGateway& account, const std::string& file_b64) {
  try {
    auto result = import_keyboard_package(state, events, file_b64, account.signed_in_user_id());
    if (auto* problem = std::get_if<std::string>(&result)) return CommandOutcome::error(*problem);
    return CommandOutcome::ok(nlohmann::ordered_json(std::get<nlohmann::ordered_json>(result)));
  } catch (...) {
    return CommandOutcome::error("导入键盘皮肤任务中断");
  }
}

CommandOutcome delete_custom_keyboard_cmd(CustomKeyboardStore& state, const StoreEvents& events,
                                          SkinCloudGateway& account, const std::string& keyboard_id) {
  try {
    const auto viewer = account.signed_in_user_id();
    auto result = remove_custom_keyboard(state, events, keyboard_id, viewer);
    if (auto* problem = std::get_if<std::string>(&result)) return CommandOutcome::error(*problem);
    if (const auto& market = std::get<std::optional<std::string>>(result); market && viewer)
      account.start_library_unpin(*market);
    return CommandOutcome::ok(nullptr);
  } catch (...) {
    return CommandOutcome::error("删除键盘皮肤任务中断");
  }
}

}  // namespace pawvella
