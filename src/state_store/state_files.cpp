#include "state_store/state_files.h"

#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <system_error>

#include "util/atomic_file.h"
#include "util/json_strict.h"
#include "util/log.h"

namespace pawvella {
namespace {

// Larger than every state limit; a bigger file is not one of ours.
constexpr size_t kMaxStateFileBytes = 8 * 1024 * 1024;
constexpr size_t kMaxStateDepth = 128;
constexpr int kBackupRefreshSeconds = 299;
constexpr int kTempNameAttempts = 16;

}  // namespace

std::mutex& persistence_lock() {
  static std::mutex lock;
  return lock;
}

uint64_t next_temp_counter() {
  static std::atomic<uint64_t> counter{1};
  return counter.fetch_add(1);
}

std::filesystem::path backup_path_of(const std::filesystem::path& path) {
  std::filesystem::path backup = path;
  return backup.replace_extension("json.bak");
}

std::filesystem::path temp_path_of(const std::filesystem::path& path, uint64_t counter, std::string_view token) {
  std::filesystem::path temp = path;
  std::string extension = "json." + std::to_string(::getpid()) + "." + std::to_string(counter);
  if (!token.empty()) extension += "." + std::string(token);
  return temp.replace_extension(extension + ".tmp");
}

std::optional<std::string> check_private_folder(const std::filesystem::path& dir) {
  struct stat info {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &info) != 0) return std::nullopt;  // the write reports it
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return std::nullopt;
  if (info.st_uid == ::geteuid() && ::chmod(dir.c_str(), 0700) == 0) {
    log_line("made " + dir.string() + " private (it was writable by other users)");
    return std::nullopt;
  }
  log_line("refusing to save in " + dir.string() + ": it is writable by other users and cannot be made private");
  return describe(FsError{EPERM, "folder is writable by other users", FsStep::kOther});
}

std::variant<nlohmann::json, std::string> parse_state_json(std::string_view text) {
  StrictJsonLimits limits;
  limits.max_bytes = kMaxStateFileBytes;
  limits.max_depth = kMaxStateDepth;
  return parse_json_strict(text, limits);
}

std::optional<JsonObjectFile> read_json_object_file(FileOps& files, const std::filesystem::path& path) {
  std::optional<std::string> text = files.read_file(path, kMaxStateFileBytes);
  if (!text) return std::nullopt;
  auto parsed = parse_state_json(*text);
  auto* value = std::get_if<nlohmann::json>(&parsed);
  if (!value || !value->is_object()) return std::nullopt;
  return JsonObjectFile{std::move(*text), std::move(*value)};
}

std::optional<std::string> write_file_atomic(FileOps& files, const std::filesystem::path& path,
                                             std::string_view bytes, FolderRule folder) {
  const std::filesystem::path dir = path.parent_path();
  if (!dir.empty()) {
    if (FsResult error = files.create_dirs(dir)) return "failed to create data directory: " + describe(*error);
  }
  if (folder == FolderRule::kPrivate) {
    if (auto refused = check_private_folder(dir)) return "failed to create data directory: " + *refused;
  }
  // A random name created exclusively: a file or hard link planted at the name is skipped, never written
  // through. The data reaches the disk before the rename, so a crash never leaves a renamed but empty file.
  std::filesystem::path temp;
  for (int attempt = 0;; ++attempt) {
    temp = temp_path_of(path, next_temp_counter(), random_temp_token());
    const FsResult error = files.write_file(temp, bytes, CreateMode::kExclusive, true);
    if (!error) break;
    const bool taken = error->step == FsStep::kOpen && error->code == EEXIST;
    if (taken && attempt + 1 < kTempNameAttempts) continue;
    if (!taken && error->step != FsStep::kOpen) files.remove(temp);
    return "failed to write temporary file: " + describe(*error);
  }
  const FsResult rename_error = files.rename(temp, path);
  if (!rename_error) {
    files.sync_dir(dir);
    return std::nullopt;
  }
  // A temporary file beside the target can still fail to replace it: a target bind-mounted on its own
  // (EBUSY or EXDEV) cannot be renamed over, only written. So every rename failure gets the direct write;
  // the backup copy covers the non-atomic window.
  const FsResult direct_error = files.write_file(path, bytes, CreateMode::kTruncate, true);
  files.remove(temp);
  if (!direct_error) return std::nullopt;
  const std::string commit_error =
      "rename failed (" + describe(*rename_error) + "); direct write failed (" + describe(*direct_error) + ")";
  // Only a move across file systems earns one more direct write (EXDEV; errno 17 here is EEXIST).
  if (direct_error->code == EXDEV) {
    const FsResult again = files.write_file(path, bytes, CreateMode::kTruncate, true);
    files.remove(temp);
    if (again) return "failed to persist file directly: " + describe(*again);
    return std::nullopt;
  }
  files.remove(temp);
  return "failed to commit file atomically: " + commit_error;
}

std::optional<std::string> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  return write_file_atomic(PosixFileOps::instance(), path, bytes);
}

std::optional<std::string> write_file_locked(FileOps& files, const std::filesystem::path& path,
                                             std::string_view bytes, FolderRule folder) {
  std::lock_guard lock(persistence_lock());
  return write_file_atomic(files, path, bytes, folder);
}

std::optional<std::string> write_file_locked(const std::filesystem::path& path, std::string_view bytes) {
  return write_file_locked(PosixFileOps::instance(), path, bytes);
}

std::optional<std::string> write_state_with_backup(const StateStore& store, const std::filesystem::path& path,
                                                   std::string_view bytes) {
  FileOps& files = store.files();
  const std::optional<std::string> current = files.read_file(path, kMaxStateFileBytes);
  if (current) {
    // Equal bytes mean a valid object: every caller checked the new bytes are one.
    if (*current == bytes) return std::nullopt;
    const std::filesystem::path backup = backup_path_of(path);
    const Clock::time_point now = store.monotonic().now();
    bool due = !files.exists(backup);
    if (!due) {
      const std::optional<Clock::time_point> last = store.backup_refreshed_at(backup);
      due = !last || (now > *last &&
                      std::chrono::duration_cast<std::chrono::seconds>(now - *last).count() > kBackupRefreshSeconds);
    }
    // Only a valid object is worth keeping; the old content goes to the backup, and a failed refresh
    // never fails the write itself. The parse is skipped when no refresh is due (the common case).
    if (due) {
      auto parsed = parse_state_json(*current);
      const auto* value = std::get_if<nlohmann::json>(&parsed);
      if (value && value->is_object() && !write_file_atomic(files, backup, *current)) {
        store.record_backup_refresh(backup, now);
      }
    }
  }
  return write_file_atomic(files, path, bytes);
}

std::variant<bool, std::string> remove_dir_if_present(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
    if (!error || error == std::errc::no_such_file_or_directory) return false;
    return error.message();
  }
  std::filesystem::remove_all(path, error);
  if (error) {
    if (error == std::errc::no_such_file_or_directory) return false;
    return error.message();
  }
  return true;
}

}  // namespace pawvella
