#include "state_store/state_store_cmds.h"

#include <exception>
#include <functional>

#include "state_store/best_copy.h"
#include "state_store/guarded_save.h"
#include "state_store/settings_access.h"
#include "state_store/notes_export.h"
#include "state_store/user_export.h"

namespace pawvella {
namespace {

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Runs the work; an escaping failure becomes the command's task-failure text.
CommandOutcome guarded_task(std::string_view failure_text, const std::function<CommandOutcome()>& work) {
  try {
    return work();
  } catch (const std::exception& error) {
    return CommandOutcome::error(append_error_detail(failure_text, error.what()));
  } catch (...) {
    return CommandOutcome::error(append_error_detail(failure_text, "unknown failure"));
  }
}

CommandOutcome load_with(std::string_view failure_text, const StateStore& store,
                         std::optional<std::string> (*read)(const StateStore&)) {
  return guarded_task(failure_text, [&] {
    std::optional<std::string> text = read(store);
    return text ? CommandOutcome::ok(std::move(*text)) : CommandOutcome::ok(nullptr);
  });
}

CommandOutcome save_with(std::string_view failure_text, const StateStore& store, const std::string& payload,
                         SaveResult (*write)(const StateStore&, std::string_view)) {
  return guarded_task(failure_text, [&] {
    SaveResult error = write(store, payload);
    return error ? CommandOutcome::error(std::move(*error)) : CommandOutcome::ok(nullptr);
  });
}

}  // namespace

std::string append_error_detail(std::string_view message, std::string_view detail) {
  std::string out(message);
  if (!ends_with(message, ": ") && !ends_with(message, "：")) out += "：";
  out += detail;
  return out;
}

CommandOutcome load_user_settings(const StateStore& store) {
  return load_with("读取设置任务中断", store, read_settings_json);
}
CommandOutcome load_shop_state(const StateStore& store) {
  return load_with("读取商店状态任务中断", store, read_shop_state);
}
CommandOutcome load_fishing_state(const StateStore& store) {
  return load_with("读取钓鱼状态任务中断", store, read_fishing_state);
}
CommandOutcome load_restaurant_state(const StateStore& store) {
  return load_with("读取小馆状态任务中断", store, read_restaurant_state);
}
CommandOutcome load_rhythm_state(const StateStore& store) {
  return load_with("读取音游状态任务中断", store, read_rhythm_state);
}
CommandOutcome load_notes_state(const StateStore& store) {
  return load_with("读取便签状态任务中断", store, read_notes_state);
}
CommandOutcome load_activity_state(const StateStore& store) {
  return load_with("读取活动记录任务中断", store, read_activity_state);
}

CommandOutcome save_user_settings(const StateStore& store, const std::string& payload) {
  return save_with("保存设置任务中断", store, payload, write_settings_json_from_page);
}
CommandOutcome save_shop_state(const StateStore& store, const std::string& payload) {
  return save_with("保存商店状态任务中断", store, payload, write_shop_state);
}
CommandOutcome save_fishing_state(const StateStore& store, const std::string& payload) {
  return save_with("保存钓鱼状态任务中断", store, payload, write_fishing_state);
}
CommandOutcome save_restaurant_state(const StateStore& store, const std::string& payload) {
  return save_with("保存小馆状态任务中断", store, payload, write_restaurant_state);
}
CommandOutcome save_rhythm_state(const StateStore& store, const std::string& payload) {
  return save_with("保存音游状态任务中断", store, payload, write_rhythm_state);
}
CommandOutcome save_notes_state(const StateStore& store, const std::string& payload) {
  return save_with("保存便签状态任务中断", store, payload, write_notes_state);
}
CommandOutcome save_activity_state(const StateStore& store, const std::string& payload) {
  return save_with("保存活动记录任务中断", store, payload, write_activity_state);
}

namespace {

CommandOutcome path_outcome(std::variant<std::filesystem::path, std::string> written) {
  if (auto* error = std::get_if<std::string>(&written)) return CommandOutcome::error(std::move(*error));
  return CommandOutcome::ok(std::get<std::filesystem::path>(written).string());
}

}  // namespace

CommandOutcome export_user_backup(const StateStore& store, const std::string& payload) {
  return guarded_task("导出备份任务中断", [&] { return path_outcome(write_user_backup_export(store, payload)); });
}

CommandOutcome export_notes_markdown(const StateStore& store, const std::string& markdown) {
  return guarded_task("导出便签任务中断", [&] { return path_outcome(write_notes_markdown_export(store, markdown)); });
}

CommandOutcome export_recap_png(const StateStore& store, const std::string& date_label, const std::string& png_base64) {
  return guarded_task("导出日报图片任务中断",
                      [&] { return path_outcome(write_recap_png_export(store, date_label, png_base64)); });
}

}  // namespace pawvella
