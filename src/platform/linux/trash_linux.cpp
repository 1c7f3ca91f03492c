/*
 * Moves items into the freedesktop trash by renaming them, and tells what kind of storage a path
 * lies on. A move picks a trash folder on the item's own device, reserves a name there by creating
 * the info record, and renames the item last, so a failure on the way leaves the item where it
 * was. Failures come back as a TrashMove status with the errno beside it. The storage side reads
 * the mount table anew on each classify call and matches every path against that one snapshot.
 */
#include "platform/linux/trash_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>

namespace pawvella {
namespace {

namespace fs = std::filesystem;

// Compared for equality with the mount's whole type, so a FUSE type needs its "fuse." prefix here
// to match.
constexpr std::array<std::string_view, 14> kNetworkTypes = {
    "nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2",
    "afs", "ceph", "glusterfs", "fuse.glusterfs"};
constexpr int kMaxNameTries = 10000;

// Mount points escape space, tab, newline and backslash as \ooo.
std::string unescape_octal(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // In "/mnt/my\040disk" the digits 040 give 32, a space, and the index skips past them. A
    // backslash without three octal digits after it is copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size()) {
      const std::string_view digits = text.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string_view::npos) {
        out.push_back(static_cast<char>(std::stoi(std::string(digits), nullptr, 8)));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Matches whole path components: "/mnt/a" holds itself and "/mnt/a/b" but not "/mnt/ab", since a
// slash must follow the prefix. "/" is handled apart because it already ends in the slash; in
// "/home" the character after it is 'h'.
bool holds(std::string_view mount_point, std::string_view path) {
  if (mount_point == "/") return !path.empty() && path.front() == '/';
  return path == mount_point ||
         (path.size() > mount_point.size() && path.starts_with(mount_point) && path[mount_point.size()] == '/');
}

// Closes its descriptor when it goes out of scope, on every return and continue. Copying is
// deleted so that one descriptor is not closed twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// EXDEV (rename across file systems) and EROFS mean the trash cannot work at this place, so they
// become kUnsupported instead of kFailed.
TrashMove failure_of(int error) {
  TrashMove move;
  move.error_number = error;
  switch (error) {
    case ENOENT: move.status = TrashMove::Status::kNotFound; break;
    case EACCES:
    case EPERM: move.status = TrashMove::Status::kPermission; break;
    case EXDEV:
    case EROFS: move.status = TrashMove::Status::kUnsupported; break;
    default: move.status = TrashMove::Status::kFailed; break;
  }
  return move;
}

// For places without a usable trash folder; an error of 0 means that no errno goes with the
// answer.
TrashMove unsupported(int error) {
  TrashMove move;
  move.status = TrashMove::Status::kUnsupported;
  move.error_number = error;
  return move;
}

// A real folder (not a link) owned by us, made 0700 when missing.
bool ensure_own_dir(const fs::path& dir) {
  // EEXIST is not yet success: the name may belong to a file, a link or another user's folder.
  // lstat below decides, and it sees a link as a link instead of following it.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st{};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The parent comes first, since mkdir makes one level at a time.
bool ensure_trash_layout(const fs::path& trash) {
  return ensure_own_dir(trash) && ensure_own_dir(trash / "files") && ensure_own_dir(trash / "info");
}

// The mount root holding the item: the highest ancestor on the item's device.
fs::path top_dir_of(const fs::path& item, dev_t device) {
  // For /mnt/usb/a/b.txt with a disk mounted at /mnt/usb, this starts at /mnt/usb/a, climbs to
  // /mnt/usb and stops there because /mnt is on another device. At "/" no relative part is left
  // and the loop ends.
  fs::path current = item.parent_path();
  while (current.has_relative_path()) {
    const fs::path parent = current.parent_path();
    struct stat st{};
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    current = parent;
  }
  return current;
}

std::string local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::localtime_r(&now, &parts);
  std::array<char, 32> text{};
  std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &parts);
  return text.data();
}

// "a.txt", then "a.2.txt", "a.3.txt"...
std::string candidate_name(const fs::path& name, int attempt) {
  if (attempt == 1) return name.string();
  // Only the last extension stays behind the number: on attempt 2 "a.tar.gz" becomes "a.tar.2.gz",
  // and ".profile", which has no extension, becomes ".profile.2".
  const std::string stem = name.stem().string();
  const std::string ext = name.extension().string();
  return stem + "." + std::to_string(attempt) + ext;
}

class LinuxTrash final : public Trash {
 public:
  explicit LinuxTrash(fs::path data_home) : data_home_(std::move(data_home)) {}

  TrashMove move_to_trash(const fs::path& item) override {
    struct stat own{};
    // lstat makes a link count as the item itself, with the link's own device and not its
    // target's.
    if (::lstat(item.c_str(), &own) != 0) return failure_of(errno);
    const auto place = trash_for(item, own.st_dev);
    if (!place) return unsupported(0);
    const auto& [trash, info_path] = *place;
    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
      const std::string name = candidate_name(item.filename(), attempt);
      const fs::path info = trash / "info" / (name + ".trashinfo");
      const fs::path target = trash / "files" / name;
      // O_EXCL turns creation into the reservation: of two processes after the same name one gets
      // EEXIST and goes on to the next number.
      const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        // ENOENT here is about the trash folder, as the item was found above, so it must not be
        // reported as kNotFound.
        return errno == ENOENT || errno == ENOTDIR ? unsupported(errno) : failure_of(errno);
      }
      Fd info_fd(fd);
      struct stat taken{};
      // rename would replace a file already at the target. The record just made is removed again,
      // or it would describe the older item.
      if (::lstat(target.c_str(), &taken) == 0) {  // an item without its record: keep both, try the next
        ::unlink(info.c_str());
        continue;
      }
      const std::string text = trash_info_text(trash_info_path(info_path), local_now());
      if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) || ::fsync(fd) != 0) {
        // Saved first because unlink may overwrite errno.
        const int error = errno;
        ::unlink(info.c_str());
        return failure_of(error);
      }
      if (::rename(item.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(info.c_str());
        return error == ENOTDIR || error == EISDIR ? unsupported(error) : failure_of(error);
      }
      TrashMove moved;
      moved.trashed = target;
      return moved;
    }
    return failure_of(EEXIST);
  }

 private:
  // The trash folder for an item on this device and the Path= text it records.
  std::optional<std::pair<fs::path, std::string>> trash_for(const fs::path& item, dev_t device) {
    const fs::path home_trash = data_home_ / "Trash";
    std::error_code ignored;
    // On a new account the folder may not exist yet. An error needs no handling here, since the
    // stat below then fails or shows the device.
    fs::create_directories(data_home_, ignored);
    struct stat data{};
    // rename works only within one file system, so the home trash serves only items on its own
    // device. Its records hold the item's path as given, those of the other folders a path
    // relative to the mount root.
    if (::stat(data_home_.c_str(), &data) == 0 && data.st_dev == device) {
      if (!ensure_trash_layout(home_trash)) return std::nullopt;
      return std::pair{home_trash, item.string()};
    }
    const fs::path top = top_dir_of(item, device);
    // /mnt/usb/a/b.txt under /mnt/usb is recorded as a/b.txt, which still holds when the disk is
    // mounted elsewhere.
    const std::string relative = item.lexically_relative(top).string();
    const std::string uid = std::to_string(::getuid());
    struct stat shared{};
    const fs::path shared_dir = top / ".Trash";
    // The sticky bit keeps users from removing each other's entries in the shared folder. Without
    // it, or when our subfolder cannot be set up, the per-user folder below is tried.
    if (::lstat(shared_dir.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) &&
        ensure_trash_layout(shared_dir / uid))
      return std::pair{shared_dir / uid, relative};
    if (ensure_trash_layout(top / (".Trash-" + uid))) return std::pair{top / (".Trash-" + uid), relative};
    return std::nullopt;
  }

  fs::path data_home_;
};

class LinuxStorageLocator final : public StorageLocator {
 public:
  std::vector<StorageKind> classify(const std::vector<fs::path>& paths) override {
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    const std::vector<MountEntry> mounts = parse_mountinfo(text.str());
    const auto removable = [](const std::string& device) {
      // A partition has no such flag of its own in sysfs; the second path reaches that of the disk
      // it belongs to. The first flag that can be read decides.
      for (const char* at : {"/removable", "/../removable"}) {
        std::ifstream flag("/sys/dev/block/" + device + at);
        char value = 0;
        if (flag.get(value)) return value == '1';
      }
      return false;
    };
    std::vector<StorageKind> kinds;
    kinds.reserve(paths.size());
    for (const fs::path& path : paths) kinds.push_back(classify_storage(mounts, path, removable));
    return kinds;
  }
};

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> entries;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> parts;
    for (std::string part; fields >> part;) parts.push_back(part);
    // Six fixed fields come first, then a varying number of optional ones up to "-". In "36 35 8:1
    // / /mnt/usb rw shared:1 - ext4 /dev/sdb1 rw" the dash is at 7 and the type at 8. As the
    // search starts at 6, 0 can stand for "not found".
    size_t dash = 0;
    for (size_t i = 6; i < parts.size(); ++i)
      if (parts[i] == "-") {
        dash = i;
        break;
      }
    if (dash == 0 || dash + 1 >= parts.size()) continue;
    MountEntry entry;
    entry.device = parts[2];
    entry.mount_point = unescape_octal(parts[4]);
    entry.fs_type = parts[dash + 1];
    entry.source = dash + 2 < parts.size() ? unescape_octal(parts[dash + 2]) : "";
    entries.push_back(std::move(entry));
  }
  return entries;
}

StorageKind classify_storage(const std::vector<MountEntry>& mounts, const fs::path& path,
                             const std::function<bool(const std::string& device)>& removable) {
  const std::string text = path.string();
  const MountEntry* best = nullptr;
  // "/" and "/mnt/usb" both hold "/mnt/usb/a", and the longer one wins. With equal lengths the
  // later entry wins, since a mount placed over another hides it.
  for (const MountEntry& entry : mounts)
    if (holds(entry.mount_point, text) && (!best || entry.mount_point.size() >= best->mount_point.size()))
      best = &entry;
  if (!best) return StorageKind::kUnknown;
  for (std::string_view type : kNetworkTypes)
    if (best->fs_type == type) return StorageKind::kNetwork;
  const std::string& at = best->mount_point;
  // Asked after the network types, so an sshfs mount under /media stays kNetwork. The callback is
  // needed only for mounts elsewhere.
  if (holds("/media", at) || holds("/run/media", at))
    return StorageKind::kRemovable;
  if (removable && removable(best->device)) return StorageKind::kRemovable;
  return StorageKind::kLocal;
}

std::string trash_info_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, so "é" in UTF-8 becomes %C3%A9. They must be unsigned: a negative char shifted
  // by 4 would index outside kHex.
  for (const unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

// Expects a path already encoded by trash_info_path; a raw newline in it would begin a new line of
// the record.
std::string trash_info_text(std::string_view path_value, std::string_view deletion_date) {
  return "[Trash Info]\nPath=" + std::string(path_value) + "\nDeletionDate=" + std::string(deletion_date) + "\n";
}

std::unique_ptr<Trash> make_linux_trash(fs::path data_home) { return std::make_unique<LinuxTrash>(std::move(data_home)); }

std::unique_ptr<StorageLocator> make_linux_storage_locator() { return std::make_unique<LinuxStorageLocator>(); }

}  // namespace pawvella
