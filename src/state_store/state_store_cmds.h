// The page commands of the state store: loads and saves of the page-owned states, and the user backup.
// Each runs its file work where it is called (the blocking route) and reports a failed task with the
// command's own text.
#pragma once

#include <string>
#include <string_view>

#include "commands/command_outcome.h"
#include "state_store/state_store.h"

namespace pawvella {

// "message" + "：" + detail; no colon when the message already ends with ": " or "：".
std::string append_error_detail(std::string_view message, std::string_view detail);

// Loads answer the stored text as a JSON string, or null.
CommandOutcome load_user_settings(const StateStore& store);
CommandOutcome load_shop_state(const StateStore& store);
CommandOutcome load_fishing_state(const StateStore& store);
CommandOutcome load_restaurant_state(const StateStore& store);
CommandOutcome load_rhythm_state(const StateStore& store);
CommandOutcome load_notes_state(const StateStore& store);
CommandOutcome load_activity_state(const StateStore& store);

// Saves answer null, or the store's refusal or write error.
CommandOutcome save_user_settings(const StateStore& store, const std::string& payload);
CommandOutcome save_shop_state(const StateStore& store, const std::string& payload);
CommandOutcome save_fishing_state(const StateStore& store, const std::string& payload);
CommandOutcome save_restaurant_state(const StateStore& store, const std::string& payload);
CommandOutcome save_rhythm_state(const StateStore& store, const std::string& payload);
CommandOutcome save_notes_state(const StateStore& store, const std::string& payload);
CommandOutcome save_activity_state(const StateStore& store, const std::string& payload);

// Answers the written backup file's path.
CommandOutcome export_user_backup(const StateStore& store, const std::string& payload);
CommandOutcome export_notes_markdown(const StateStore& store, const std::string& markdown);
CommandOutcome export_recap_png(const StateStore& store, const std::string& date_label, const std::string& png_base64);

}  // namespace pawvella
