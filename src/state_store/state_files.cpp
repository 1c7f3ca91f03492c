#include "state_store/state_files.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <system_error>

#include <set>
#include <vector>

namespace pawvella {
namespace {

// Larger than every state limit; a bigger file is not one of ours.
constexpr size_t kMaxStateFileBytes = 8 * 1024 * 1024;
constexpr size_t kMaxStateDepth = 128;
constexpr int kBackupRefreshSeconds = 299;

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

std::filesystem::path temp_path_of(const std::filesystem::path& path, uint64_t counter) {
  std::filesystem::path temp = path;
  return temp.replace_extension("json." + std::to_string(::getpid()) + "." + std::to_string(counter) + ".tmp");
}

// One pass (the strict reader of util parses twice, which doubles the cost of every save): a parser
// callback tracks the keys of each open object and the depth.
std::variant<nlohmann::json, std::string> parse_state_json(std::string_view text) {
  using nlohmann::json;
  if (text.size() > kMaxStateFileBytes) return "larger than " + std::to_string(kMaxStateFileBytes) + " bytes";
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF) {
    return std::string("byte-order mark");
  }
  std::vector<std::set<std::string>> open_keys;
  std::string error;
  const json::parser_callback_t check = [&](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        open_keys.emplace_back();
        if (static_cast<size_t>(depth) >= kMaxStateDepth && error.empty()) {
          error = "nesting deeper than " + std::to_string(kMaxStateDepth);
        }
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!open_keys.empty()) open_keys.pop_back();
        break;
      case json::parse_event_t::key:
        if (!open_keys.empty() && !open_keys.back().insert(parsed.get<std::string>()).second && error.empty()) {
          error = "duplicate key \"" + parsed.get<std::string>() + "\"";
        }
        break;
      case json::parse_event_t::value:
        break;
    }
    return true;
  };
  try {
    json value = json::parse(text.begin(), text.end(), check, true, false);
    if (!error.empty()) return error;
    return value;
  } catch (const json::parse_error& failure) {
    return std::string(failure.what());
  }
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
                                             std::string_view bytes) {
  const std::filesystem::path dir = path.parent_path();
  if (!dir.empty()) {
    if (FsResult error = files.create_dirs(dir)) return "failed to create data directory: " + describe(*error);
  }
  const std::filesystem::path temp = temp_path_of(path, next_temp_counter());
  // The data reaches the disk before the rename, so a crash never leaves a renamed but empty file.
  if (FsResult error = files.write_file(temp, bytes, CreateMode::kTruncate, true)) {
    files.remove(temp);
    return "failed to write temporary file: " + describe(*error);
  }
  const FsResult rename_error = files.rename(temp, path);
  if (!rename_error) {
    files.sync_dir(dir);
    return std::nullopt;
  }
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
                                             std::string_view bytes) {
  std::lock_guard lock(persistence_lock());
  return write_file_atomic(files, path, bytes);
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
