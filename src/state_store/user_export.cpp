#include "state_store/user_export.h"

#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "state_store/state_files.h"

namespace pawvella {
namespace {

using nlohmann::json;

constexpr int kTempNameAttempts = 32;

std::filesystem::path numbered_name(const std::filesystem::path& folder, std::string_view stem,
                                    std::string_view extension, size_t index) {
  std::string name(stem);
  if (index > 1) name += "-" + std::to_string(index);
  name += ".";
  name += extension;
  return folder / name;
}

}  // namespace

std::optional<std::filesystem::path> user_export_folder(const StoreFolders& folders, std::string_view legacy_sub) {
  if (folders.downloads) return *folders.downloads;
  if (folders.desktop) return *folders.desktop;
  if (folders.legacy) return *folders.legacy / legacy_sub;
  return std::nullopt;
}

std::string user_backup_file_name(int64_t unix_seconds) {
  const std::time_t at = static_cast<std::time_t>(unix_seconds < 0 ? 0 : unix_seconds);
  std::tm utc{};
  ::gmtime_r(&at, &utc);
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d-%02d%02d%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec);
  return std::string("Pawvella-Backup-") + stamp + ".json";
}

std::variant<std::filesystem::path, std::string> write_user_backup_export(const StateStore& store,
                                                                          std::string_view text) {
  const std::optional<std::filesystem::path> found = user_export_folder(store.folders(), "backups");
  if (!found) return std::string("无法定位导出目录");
  const std::filesystem::path& folder = *found;
  if (text.size() > kUserBackupLimit) return std::string("备份数据体积超出限制");
  auto parsed = parse_state_json(text);
  if (const auto* error = std::get_if<std::string>(&parsed)) return "备份 JSON 格式异常：" + *error;
  const json& value = std::get<json>(parsed);
  if (!value.is_object()) return std::string("备份数据必须为 JSON 对象");
  std::string pretty;
  try {
    pretty = value.dump(2);
  } catch (const json::exception& error) {
    return std::string("格式化备份失败：") + error.what();
  }
  if (FsResult error = store.files().create_dirs(folder)) return "创建备份目录失败：" + describe(*error);
  const auto now = store.unix_now();
  const int64_t seconds = now ? std::chrono::duration_cast<std::chrono::seconds>(*now).count() : 0;
  const std::filesystem::path path = folder / user_backup_file_name(seconds);
  if (auto error = write_file_locked(store.files(), path, pretty, FolderRule::kAsIs)) return *error;
  return path;
}

std::variant<std::filesystem::path, std::string> create_export_file(FileOps& files, const std::filesystem::path& folder,
                                                                    std::string_view stem, std::string_view extension,
                                                                    std::string_view bytes, size_t name_limit) {
  if (FsResult error = files.create_dirs(folder)) return "创建导出目录失败: " + describe(*error);
  std::filesystem::path temp;
  bool created = false;
  for (int attempt = 0; attempt < kTempNameAttempts && !created; ++attempt) {
    temp = folder / (".Pawvella-export-" + std::to_string(::getpid()) + "-" + std::to_string(next_temp_counter()) +
                     "." + std::string(extension) + ".tmp");
    const FsResult error = files.write_file(temp, bytes, CreateMode::kExclusive, true);
    if (!error || error->step == FsStep::kFlush) {
      created = true;
    } else if (error->step == FsStep::kOpen && error->code == EEXIST) {
      continue;
    } else if (error->step == FsStep::kOpen) {
      return "创建临时导出文件失败: " + describe(*error);
    } else {
      files.remove(temp);
      return "写入导出文件失败: " + describe(*error);
    }
  }
  if (!created) return std::string("创建临时导出文件失败: 无法分配唯一临时文件名");

  const size_t limit = name_limit == 0 ? 1 : name_limit;
  std::variant<std::filesystem::path, std::string> answer =
      "导出文件数量已达上限（" + std::to_string(limit) + "），请清理导出目录后重试";
  for (size_t index = 1; index <= limit; ++index) {
    const std::filesystem::path name = numbered_name(folder, stem, extension, index);
    const FsResult link_error = files.link(temp, name);
    if (!link_error) {
      answer = name;
      break;
    }
    if (link_error->code == EEXIST) continue;
    // No hard links here: create the named file itself, still only when absent.
    const FsResult error = files.write_file(name, bytes, CreateMode::kExclusive, true);
    if (!error || error->step == FsStep::kFlush) {
      answer = name;
      break;
    }
    if (error->step == FsStep::kOpen && error->code == EEXIST) continue;
    if (error->step == FsStep::kOpen) {
      answer = "提交导出文件失败: " + describe(*error);
    } else {
      files.remove(name);
      answer = "写入导出文件失败: " + describe(*error);
    }
    break;
  }
  files.remove(temp);
  return answer;
}

}  // namespace pawvella
