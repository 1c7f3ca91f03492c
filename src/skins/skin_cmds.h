// Page command bodies of the skin store. Each runs on a blocking worker; an exception inside a body is
// the worker failing and answers that command's fixed text.
#pragma once

#include <string>

#include "commands/command_outcome.h"
#include "platform/folder_opener.h"
#include "skins/skin_cloud_gateway.h"
#include "skins/skin_store.h"
#include "skins/store_events.h"

namespace pawvella {

CommandOutcome list_custom_skins_cmd(CustomSkinStore& state);
CommandOutcome inspect_custom_skin_cmd(CustomSkinStore& state, const std::string& file_b64);
CommandOutcome import_custom_skin_cmd(CustomSkinStore& state, const StoreEvents& events, SkinCloudGateway& account,
                                      const std::string& file_b64);
CommandOutcome delete_custom_skin_cmd(CustomSkinStore& state, const StoreEvents& events, SkinCloudGateway& account,
                                      const std::string& skin_id);
CommandOutcome open_custom_skins_dir_cmd(CustomSkinStore& state, FolderOpener& opener);

}  // namespace pawvella
