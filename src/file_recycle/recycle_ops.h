// The recycle workers: inspection while dragging, the move into the trash, the size walk shared with
// the file shelf, and their answer records.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "file_recycle/recycle_guard.h"
#include "platform/trash.h"

namespace pawvella {

struct SizeEstimate {
  uint64_t bytes = 0;
  bool is_dir = false;
  bool estimated = false;
};

inline constexpr uint64_t kSizeWalkEntryLimit = 1999;
inline constexpr auto kSizeWalkBudget = std::chrono::milliseconds(250);

// The size of a file, a link (its own size) or a folder (walked depth-first, links not followed),
// bounded by an entry counter and a deadline the caller shares between paths.
SizeEstimate estimate_path_size(const std::filesystem::path& path, uint64_t& counter,
                                std::chrono::steady_clock::time_point deadline);

struct RecycleResult {
  bool ok = false;
  std::string code;
  std::optional<std::string> message;
  uint64_t recycled_count = 0;
  uint64_t total_bytes = 0;
  bool size_estimated = false;
  nlohmann::ordered_json to_json() const;
};

struct RecycleInspectItem {
  std::string path;
  std::string name;
  bool is_dir = false;
  uint64_t size_bytes = 0;
};

struct RecycleInspection {
  std::vector<RecycleInspectItem> items;
  uint64_t total_bytes = 0;
  bool size_estimated = false;
  bool has_dir = false;
  bool blocked = false;
  std::optional<std::string> block_reason;
  nlohmann::ordered_json to_json() const;
};

struct RecycleDeps {
  RecycleGuardKeys guard;
  Trash& trash;
  StorageLocator& storage;
};

RecycleInspection inspect_recycle_paths(const std::vector<std::string>& paths, const RecycleGuardKeys& guard);
RecycleResult recycle_paths(const std::vector<std::string>& paths, const RecycleDeps& deps);
nlohmann::ordered_json undo_recycle_answer();

}  // namespace pawvella
