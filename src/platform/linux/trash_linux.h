// The freedesktop trash: $XDG_DATA_HOME/Trash on the home device, else $topdir/.Trash/$uid or
// $topdir/.Trash-$uid; the .trashinfo is reserved with O_EXCL before the item is renamed in.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/trash.h"

namespace pawvella {

struct MountEntry {
  std::string device;       // "major:minor"
  std::string mount_point;  // unescaped
  std::string fs_type;
  std::string source;
};

// The entries of /proc/self/mountinfo text, in order; malformed lines are skipped.
std::vector<MountEntry> parse_mountinfo(std::string_view text);
// The kind of storage a path lies on: the entry with the longest mount point holding it (the last
// of equals), its file system type, then whether its block device is removable.
StorageKind classify_storage(const std::vector<MountEntry>& mounts, const std::filesystem::path& path,
                             const std::function<bool(const std::string& device)>& removable);
// The Trash's Path= value: bytes outside the unreserved characters and "/" percent-encoded.
std::string trash_info_path(std::string_view path);
// The .trashinfo text for an item, with the deletion time as local time.
std::string trash_info_text(std::string_view path_value, std::string_view deletion_date);

std::unique_ptr<Trash> make_linux_trash(std::filesystem::path data_home);
// Reads /proc/self/mountinfo and /sys/dev/block/<major:minor>/removable.
std::unique_ptr<StorageLocator> make_linux_storage_locator();

}  // namespace pawvella
