// The user's trash: items are moved there by rename, never copied or deleted; and where a path lives
// (local disk, network, removable medium), which decides whether it may go there at all.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pawvella {

struct TrashMove {
  enum class Status { kMoved, kNotFound, kPermission, kUnsupported, kFailed };
  Status status = Status::kMoved;
  int error_number = 0;             // errno of the failed step
  std::filesystem::path trashed;    // where the item went, when moved
  bool moved() const { return status == Status::kMoved; }
};

class Trash {
 public:
  virtual ~Trash() = default;
  // Moves the item (a link itself, never its target) into the trash of its device, recording where it
  // came from. On failure the item stays where it was and no record is left behind.
  virtual TrashMove move_to_trash(const std::filesystem::path& item) = 0;
};

enum class StorageKind { kLocal, kNetwork, kRemovable, kUnknown };

class StorageLocator {
 public:
  virtual ~StorageLocator() = default;
  // The kind of storage each path lies on, in order, from one look at the mount table.
  virtual std::vector<StorageKind> classify(const std::vector<std::filesystem::path>& paths) = 0;
};

}  // namespace pawvella
