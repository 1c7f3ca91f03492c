/*
 * Inspects given paths and moves them into the trash, with one bounded size walk serving both.
 * Both passes send each non-blank path through the guard, drop repeats by resolved path, and share
 * one entry counter and one deadline over the whole request, so the budget does not grow with the
 * number of paths. Inspection skips missing paths and lists blocked ones, while the move refuses
 * the request at the first of either. Guarding, measuring and the storage check are finished for
 * the whole batch before the first item is moved.
 */
#include "file_recycle/recycle_ops.h"

#include <sys/stat.h>

#include <cstdio>
#include <limits>
#include <set>
#include <unordered_set>

#include "util/utf8_text.h"

namespace pawvella {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kGone = "文件已不存在或已被移动";
constexpr const char* kNothing = "没有可回收的文件";
constexpr const char* kGoneOrInvalid = "文件已不存在或路径无效";
constexpr const char* kNetworkShare = "该网络共享盘不支持系统回收站，为防误删已拦截";
constexpr const char* kExternal = "外接存储或映射网络盘不支持系统回收站，为防误删已拦截";
constexpr const char* kUnknownPlace = "该存储位置不支持系统回收站，为防误删已拦截";
constexpr const char* kNoTrash = "该磁盘不支持系统回收站或文件超出回收站上限，为防误删已拦截";
constexpr const char* kDenied = "没有权限移入回收站，文件可能正在被占用";

uint64_t saturating_add(uint64_t a, uint64_t b) {
  // Comparing with the room left avoids a wrap: with a one below the maximum, adding 5 finds room
  // for 1 and returns the maximum.
  return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

// The size fields keep their zero defaults on failure; moved tells how many items had already gone
// into the trash.
RecycleResult failed(std::string code, std::string message, uint64_t moved = 0) {
  RecycleResult result;
  result.code = std::move(code);
  result.message = std::move(message);
  result.recycled_count = moved;
  return result;
}

std::string hex_code(int value) {
  char text[16];
  // 13 becomes "0000000d". The cast prints a negative number as its bit pattern, so -1 becomes
  // "ffffffff".
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
  return text;
}

// The final component of the text, or the whole text when it has none.
std::string display_name(const std::string& text) {
  fs::path path(text);
  fs::path name = path.filename();
  // A trailing slash leaves the filename empty, so "/a/docs/" takes "docs" from its parent path.
  // "/" yields no name there either and is returned as given.
  if (name.empty()) name = path.parent_path().filename();
  if (name.empty() || name == "/") return text;
  return replace_invalid_utf8(name.native());
}

// The texts that are not blank, in order, exactly as given: a name may begin or end with spaces.
std::vector<std::string> given_texts(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  out.reserve(paths.size());
  for (const std::string& text : paths)
    if (!trim_unicode(text).empty()) out.push_back(text);
  return out;
}

bool is_dir_no_follow(const fs::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

SizeEstimate estimate_path_size(const fs::path& path, uint64_t& counter, Clock::time_point deadline) {
  SizeEstimate estimate;
  struct stat own{};
  // A path that cannot be examined yields zero bytes, not marked as estimated.
  if (::lstat(path.c_str(), &own) != 0) return estimate;
  if (!S_ISDIR(own.st_mode)) {
    estimate.bytes = static_cast<uint64_t>(own.st_size);
    return estimate;
  }
  estimate.is_dir = true;
  std::vector<fs::path> stack{path};
  while (!stack.empty()) {
    const fs::path folder = std::move(stack.back());
    stack.pop_back();
    // The limit is tested with > here but >= below. At exactly 1999 counted entries the folders
    // still on the stack are opened, and only a further entry marks the size as estimated. A tree
    // of exactly 1999 entries, read in time, thus keeps an exact size.
    if (counter > kSizeWalkEntryLimit || Clock::now() >= deadline) {
      estimate.estimated = true;
      return estimate;
    }
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
      // An unreadable folder makes the total a lower bound, but the walk goes on with the other
      // folders.
      estimate.estimated = true;
      continue;
    }
    for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
      if (error) {
        estimate.estimated = true;
        break;
      }
      struct stat st{};
      // An entry that cannot be examined, for instance one deleted since it was listed, is skipped
      // without using up the limit.
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      if (counter >= kSizeWalkEntryLimit || Clock::now() >= deadline) {
        estimate.estimated = true;
        return estimate;
      }
      ++counter;
      // Only entries that are not folders add bytes. Because of lstat a link adds its own size and
      // is never entered, so a link back to an ancestor cannot make the walk loop.
      if (S_ISDIR(st.st_mode)) stack.push_back(it->path());
      else estimate.bytes = saturating_add(estimate.bytes, static_cast<uint64_t>(st.st_size));
    }
  }
  return estimate;
}

RecycleInspection inspect_recycle_paths(const std::vector<std::string>& paths, const RecycleGuardKeys& guard) {
  RecycleInspection inspection;
  const auto deadline = Clock::now() + kSizeWalkBudget;
  uint64_t counter = 0;
  std::unordered_set<std::string> seen_blocked;
  std::set<fs::path> seen_resolved;
  for (const std::string& text : given_texts(paths)) {
    const RecycleGuardOutcome outcome = check_recycle_path_allowed(fs::path(text), guard);
    if (std::holds_alternative<RecycleMissing>(outcome)) continue;
    RecycleInspectItem item{text, display_name(text), false, 0};
    if (const auto* blocked = std::get_if<RecycleBlocked>(&outcome)) {
      // A blocked outcome carries no resolved path, so repeats are found by the key of the given
      // text. "/usr" and "/usr/" are listed once, under the first spelling.
      if (!seen_blocked.insert(normalize_path_separators(text)).second) continue;
      item.is_dir = is_dir_no_follow(text);
      inspection.blocked = true;
      inspection.has_dir = inspection.has_dir || item.is_dir;
      // The first reason in input order stands for the whole request. Blocked items are listed
      // with size zero and are not measured.
      if (!inspection.block_reason) inspection.block_reason = blocked->message;
    } else {
      const fs::path& resolved = std::get<RecycleAllowed>(outcome).resolved;
      // Different spellings of one real path count once, so its size is not added twice; the item
      // keeps the text that came first.
      if (!seen_resolved.insert(resolved).second) continue;
      const SizeEstimate size = estimate_path_size(resolved, counter, deadline);
      item.is_dir = size.is_dir;
      item.size_bytes = size.bytes;
      inspection.total_bytes = saturating_add(inspection.total_bytes, size.bytes);
      inspection.size_estimated = inspection.size_estimated || size.estimated;
      inspection.has_dir = inspection.has_dir || size.is_dir;
    }
    inspection.items.push_back(std::move(item));
  }
  return inspection;
}

RecycleResult recycle_paths(const std::vector<std::string>& paths, const RecycleDeps& deps) {
  const auto deadline = Clock::now() + kSizeWalkBudget;
  uint64_t counter = 0;
  std::set<fs::path> seen;
  std::vector<fs::path> batch;
  uint64_t total = 0;
  bool estimated = false;
  for (const std::string& text : given_texts(paths)) {
    const RecycleGuardOutcome outcome = check_recycle_path_allowed(fs::path(text), deps.guard);
    if (std::holds_alternative<RecycleMissing>(outcome)) return failed("not_found", kGone);
    if (const auto* blocked = std::get_if<RecycleBlocked>(&outcome)) return failed("blocked", blocked->message);
    const fs::path& resolved = std::get<RecycleAllowed>(outcome).resolved;
    // A repeat must be dropped, since a second move would look for an item that the first had
    // already taken away.
    if (!seen.insert(resolved).second) continue;
    // Measured before the move, because afterwards this path no longer leads to the item.
    const SizeEstimate size = estimate_path_size(resolved, counter, deadline);
    total = saturating_add(total, size.bytes);
    estimated = estimated || size.estimated;
    batch.push_back(resolved);
  }
  if (batch.empty()) return failed("not_found", kNothing);

  const std::vector<StorageKind> kinds = deps.storage.classify(batch);
  for (size_t i = 0; i < batch.size(); ++i) {
    // A missing answer counts as unknown storage, so a list shorter than the batch refuses the
    // request instead of letting an item through.
    const StorageKind kind = i < kinds.size() ? kinds[i] : StorageKind::kUnknown;
    if (kind == StorageKind::kNetwork) return failed("trash_unsupported", kNetworkShare);
    if (kind == StorageKind::kRemovable) return failed("trash_unsupported", kExternal);
    if (kind == StorageKind::kUnknown) return failed("trash_unsupported", kUnknownPlace);
  }

  uint64_t moved = 0;
  for (const fs::path& item : batch) {
    const TrashMove move = deps.trash.move_to_trash(item);
    switch (move.status) {
      // This continue belongs to the for loop. The other cases return at once and leave earlier
      // items in the trash: if the third of five fails, recycled_count is 2 and the last two are
      // not tried.
      case TrashMove::Status::kMoved: ++moved; continue;
      case TrashMove::Status::kNotFound: return failed("not_found", kGoneOrInvalid, moved);
      case TrashMove::Status::kPermission: return failed("permission_denied", kDenied, moved);
      case TrashMove::Status::kUnsupported: return failed("trash_unsupported", kNoTrash, moved);
      case TrashMove::Status::kFailed:
        return failed("error", "移入系统回收站失败 (0x" + hex_code(move.error_number) + ")", moved);
    }
  }
  RecycleResult result;
  result.ok = true;
  result.code = "ok";
  result.recycled_count = moved;
  result.total_bytes = total;
  result.size_estimated = estimated;
  return result;
}

nlohmann::ordered_json RecycleResult::to_json() const {
  nlohmann::ordered_json out;
  out["ok"] = ok;
  out["code"] = code;
  // An absent message is written as null, so the key is present in success and failure alike.
  out["message"] = message ? nlohmann::ordered_json(*message) : nlohmann::ordered_json(nullptr);
  out["recycledCount"] = recycled_count;
  out["totalBytes"] = total_bytes;
  out["sizeEstimated"] = size_estimated;
  out["undoToken"] = nullptr;
  return out;
}

nlohmann::ordered_json RecycleInspection::to_json() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const RecycleInspectItem& item : items) {
    nlohmann::ordered_json entry;
    entry["path"] = item.path;
    entry["name"] = item.name;
    entry["isDir"] = item.is_dir;
    entry["sizeBytes"] = item.size_bytes;
    list.push_back(std::move(entry));
  }
  nlohmann::ordered_json out;
  out["items"] = std::move(list);
  out["totalBytes"] = total_bytes;
  out["sizeEstimated"] = size_estimated;
  out["hasDir"] = has_dir;
  out["blocked"] = blocked;
  out["blockReason"] = block_reason ? nlohmann::ordered_json(*block_reason) : nlohmann::ordered_json(nullptr);
  return out;
}

// Restores nothing: the answer is fixed and points the user to the system trash, which fits the
// null undoToken in each recycle result.
nlohmann::ordered_json undo_recycle_answer() {
  nlohmann::ordered_json out;
  out["ok"] = false;
  out["code"] = "unsupported";
  out["message"] = "请直接从系统回收站还原文件";
  out["restoredCount"] = 0;
  return out;
}

}  // namespace pawvella
