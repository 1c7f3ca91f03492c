/*
 * Runs the page's custom skin requests against the store and packs each result as a command
 * outcome. The store functions hand back a failure as a message string, which becomes an error
 * outcome, while an exception becomes a fixed text or, for the list, an empty array. Import and
 * delete also start a cloud request, but only once the store call has succeeded and while an
 * account is signed in.
 */
#include "skins/skin_cmds.h"

#include "skins/package_codec.h"
#include "skins/skin_store_ops.h"

namespace pawvella {
namespace {

// Catches everything, so an exception thrown in the body, by the store as well as by JSON
// building, ends as `interrupted` and never leaves the command.
template <class Body>
CommandOutcome guarded(const char* interrupted, Body&& body) {
  try {
    return body();
  } catch (...) {
    return CommandOutcome::error(interrupted);
  }
}

}  // namespace

CommandOutcome list_custom_skins_cmd(CustomSkinStore& state) {
  try {
    return CommandOutcome::ok(nlohmann::ordered_json(build_custom_skin_list(state)));
  } catch (...) {
    // The page gets no error here: an exception looks the same as an empty store.
    return CommandOutcome::ok(nlohmann::ordered_json::array());
  }
}

CommandOutcome inspect_custom_skin_cmd(CustomSkinStore& state, const std::string& file_b64) {
  return guarded("校验自定义皮肤任务中断", [&] {
    auto result = inspect_skin_package(state, file_b64);
    if (auto* problem = std::get_if<std::string>(&result)) return CommandOutcome::error(*problem);
    return CommandOutcome::ok(nlohmann::ordered_json(std::get<nlohmann::ordered_json>(result)));
  });
}

CommandOutcome import_custom_skin_cmd(CustomSkinStore& state, const StoreEvents& events, SkinCloudGateway& account,
                                      const std::string& file_b64) {
  return guarded("导入自定义皮肤任务中断", [&] {
    auto result = import_skin_package(state, events, file_b64);
    if (auto* problem = std::get_if<std::string>(&result)) return CommandOutcome::error(*problem);
    auto& outcome = std::get<SkinStoreOutcome>(result);
    // The store has finished the import by now, so being signed out only skips the upload.
    if (outcome.upload_request && account.signed_in_user_id())
      account.start_skin_upload(outcome.upload_request->first,
                                packages::encode_base64_standard(outcome.upload_request->second));
    nlohmann::ordered_json answer;
    answer["skin"] = std::move(outcome.skin);
    answer["replaced"] = outcome.replaced;
    answer["previousVersion"] =
        outcome.previous_version ? nlohmann::ordered_json(*outcome.previous_version) : nlohmann::ordered_json(nullptr);
    return CommandOutcome::ok(nlohmann::ordered_json(answer));
  });
}

CommandOutcome delete_custom_skin_cmd(CustomSkinStore& state, const StoreEvents& events, SkinCloudGateway& account,
                                      const std::string& skin_id) {
  return guarded("删除自定义皮肤任务中断", [&] {
    auto result = remove_custom_skin(state, events, skin_id);
    if (auto* problem = std::get_if<std::string>(&result)) return CommandOutcome::error(*problem);
    const auto& outcome = std::get<SkinDeleteOutcome>(result);
    if (account.signed_in_user_id()) {
      // A tombstoned skin gets the delete request and no unpin, even when it has a marketplace id.
      // With neither, nothing is sent.
      if (outcome.tombstoned)
        account.start_skin_delete(outcome.id);
      else if (outcome.marketplace_skin_id)
        account.start_library_unpin(*outcome.marketplace_skin_id);
    }
    return CommandOutcome::ok(nullptr);
  });
}

CommandOutcome open_custom_skins_dir_cmd(CustomSkinStore& state, FolderOpener& opener) {
  return guarded("打开皮肤目录任务中断", [&] {
    if (auto problem = reveal_custom_skins_dir(state, opener)) return CommandOutcome::error(*problem);
    return CommandOutcome::ok(nullptr);
  });
}

}  // namespace pawvella
