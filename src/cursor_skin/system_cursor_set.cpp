/*
 * Writes a pack's files, installs them role by role and runs a thread that swaps in click cursors
 * for a moment after each handled click. apply and restore change the installed pack under
 * main_mutex_, and the bounce thread takes the same lock before it touches a cursor, so it works
 * on one whole pack. Clicks and resets reach that thread through flags under click_mutex_, which
 * is not held while cursors are installed. The user's cursors are copied before the first pack
 * goes on, and restore installs copies of those copies.
 */
#include "cursor_skin/system_cursor_set.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "cursor_ani/ani_reader.h"
#include "cursor_skin/cursor_roles.h"
#include "util/atomic_file.h"
#include "util/log.h"
#include "util/paths.h"
#include "util/thread.h"

namespace pawvella {
namespace {

constexpr size_t kMaxCursorFileBytes = 16 * 270'398 + 4096;

// Bytes that do not decode give an empty list, which make_cursor treats as a failure.
std::vector<CursorImage> cursor_images(std::string_view bytes) {
  auto decoded = decode_ani_cursor(bytes);
  std::vector<CursorImage> images;
  auto* cursor = std::get_if<AniCursor>(&decoded);
  if (!cursor) return images;
  for (size_t i = 0; i < cursor->frames.size(); ++i) {
    CursorFrame& frame = cursor->frames[i];
    // Frame times are in sixtieths of a second and become rounded milliseconds: 10 gives 166.67,
    // so 167.
    images.push_back(CursorImage{std::move(frame.pixels), frame.width, frame.height, frame.hotspot_x, frame.hotspot_y,
                                 static_cast<uint32_t>(std::lround(cursor->jifs[i] * 1000.0 / 60.0))});
  }
  return images;
}

// Cursor files go into a folder made for this apply and are a fallback for bytes kept in memory, so they
// are written in place and not flushed to disk; a crash leaves at most a folder the next apply removes.
std::optional<std::string> write_cursor_file(const std::filesystem::path& path, const std::string& bytes) {
  // O_NOFOLLOW refuses a symbolic link as the file itself, and mode 0600 keeps a new file private
  // to the user.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::string(std::strerror(errno));
  size_t written = 0;
  // One write may take only part of the data: if 4 of 10 bytes go out, the next call starts at
  // offset 4. A result of zero counts as an error, since retrying it could loop forever.
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string error = n < 0 ? std::strerror(errno) : "short write";
      ::close(fd);
      return error;
    }
    written += static_cast<size_t>(n);
  }
  // Closing can still report a failed write, so its result counts too.
  if (::close(fd) != 0) return std::string(std::strerror(errno));
  return std::nullopt;
}

}  // namespace

SystemCursorSet::SystemCursorSet(SystemCursors& platform, std::filesystem::path cursor_dir)
    : platform_(platform), cursor_dir_(std::move(cursor_dir)) {}

SystemCursorSet::~SystemCursorSet() {
  {
    // Set under the lock so the thread cannot check the flag, miss the change and then sleep
    // through the signal. The join comes before the backups are freed, because the thread uses the
    // platform and the members.
    std::lock_guard lock(click_mutex_);
    stopping_ = true;
  }
  click_signal_.notify_all();
  if (bounce_thread_.joinable()) bounce_thread_.join();
  std::lock_guard lock(backup_mutex_);
  for (auto& [role, cursor] : backup_) platform_.destroy_cursor(cursor);
}

// Generations start again in each process, so the process id keeps runs apart: process 4321 and
// generation 7 give gen_4321_7.
std::string SystemCursorSet::generation_folder_name(uint64_t generation) {
  return "gen_" + std::to_string(::getpid()) + "_" + std::to_string(generation);
}

// Tries the bytes in memory first and falls back to the file when they are empty, do not decode or
// are refused by the platform. Zero means failure; any other handle belongs to the caller.
CursorHandle SystemCursorSet::make_cursor(const std::string& bytes, const std::filesystem::path& file) {
  if (!bytes.empty()) {
    const auto images = cursor_images(bytes);
    if (!images.empty()) {
      if (CursorHandle cursor = platform_.create_cursor(images, icon_size_)) return cursor;
    }
  }
  const auto on_disk = read_file(file, kMaxCursorFileBytes);
  if (!on_disk) return 0;
  const auto images = cursor_images(*on_disk);
  return images.empty() ? 0 : platform_.create_cursor(images, icon_size_);
}

bool SystemCursorSet::install_role(const std::string& role, const std::string& bytes,
                                   const std::filesystem::path& file) {
  const CursorHandle cursor = make_cursor(bytes, file);
  if (!cursor) return false;
  if (platform_.set_system_cursor(role, cursor)) return true;
  // The handle is destroyed here only when the install was refused; after a success it is no
  // longer this class's to free.
  platform_.destroy_cursor(cursor);
  return false;
}

std::optional<std::string> SystemCursorSet::apply(uint64_t generation, const CursorFileMap& normal,
                                                  const CursorFileMap& click, uint32_t size, bool click_bounce) {
  // All files are written before any cursor changes, so an error up to the pointer check leaves
  // the screen as it was and removes at most the new folder.
  if (auto error = ensure_private_dir(cursor_dir_)) return "create cursor dir failed: " + *error;
  const std::filesystem::path folder = cursor_dir_ / generation_folder_name(generation);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "create cursor dir failed: " + ec.message();
  auto fail_and_remove = [&](std::string text) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return std::optional<std::string>(std::move(text));
  };

  // File names come only from the role table; other ids in the maps never reach a path.
  std::map<std::string, std::filesystem::path> normal_files;
  std::map<std::string, std::filesystem::path> click_files;
  CursorFileMap normal_bytes;
  CursorFileMap click_bytes;
  for (const CursorRole& entry : kCursorRoles) {
    const std::string role(entry.name);
    if (auto found = normal.find(role); found != normal.end()) {
      const auto path = folder / (role + ".ani");
      if (auto error = write_cursor_file(path, found->second)) {
        return fail_and_remove("write " + role + ".ani failed: " + *error);
      }
      normal_files[role] = path;
      normal_bytes[role] = found->second;
    }
    if (auto found = click.find(role); click_bounce && found != click.end()) {
      const auto path = folder / (role + "_click.ani");
      if (auto error = write_cursor_file(path, found->second)) {
        return fail_and_remove("write " + role + "_click.ani failed: " + *error);
      }
      click_files[role] = path;
      click_bytes[role] = found->second;
    }
  }
  // Tested on the files written, not on the map passed in, because ids outside the role table were
  // skipped.
  if (!normal_files.count("pointer")) return fail_and_remove("missing primary pointer role");

  {
    std::lock_guard main(main_mutex_);
    // Set before the first install, so a restore that sees it waits for main_mutex_ and then
    // undoes the whole pack.
    used_.store(true);
    icon_size_ = std::clamp(size, kMinIconSize, kMaxIconSize);
    // Copies are taken only while no pack is installed; otherwise they would pick up the pack's
    // own cursors. Once filled, the backup is reused by later applies.
    if (mode_ == Mode::kNone) {
      std::lock_guard backup(backup_mutex_);
      if (backup_.empty()) {
        for (const CursorRole& entry : kCursorRoles) {
          if (CursorHandle copy = platform_.copy_user_cursor(entry.name)) backup_[std::string(entry.name)] = copy;
        }
      }
    }
    // The table begins with the pointer, so if that role fails, no other role has been replaced
    // yet by this pack.
    for (const CursorRole& entry : kCursorRoles) {
      const std::string role(entry.name);
      auto file = normal_files.find(role);
      if (file == normal_files.end()) continue;
      if (install_role(role, normal_bytes[role], file->second)) continue;
      if (role != "pointer") continue;  // another role keeps whatever cursor it had
      normal_files_.clear();
      click_files_.clear();
      normal_bytes_.clear();
      click_bytes_.clear();
      mode_ = Mode::kNone;
      // restore() would lock main_mutex_ again and deadlock here, so the variant without locks is
      // used.
      restore_nonblocking();
      remove_marker();
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
      return std::string("Win32 CreateIconFromResourceEx/LoadImageW/SetSystemCursor failed for pointer");
    }
    // Files, bytes, generation and mode change under one lock, so the bounce thread cannot pair
    // one pack's files with another's number.
    normal_files_ = std::move(normal_files);
    click_files_ = std::move(click_files);
    normal_bytes_ = std::move(normal_bytes);
    click_bytes_ = std::move(click_bytes);
    generation_ = generation;
    // Follows the click files really written: a bounce request whose click map has no known role
    // gives a plain pack.
    mode_ = click_files_.empty() ? Mode::kPlain : Mode::kBounce;
  }
  if (click_bounce) start_bounce_thread();
  // Drops a click meant for the previous pack and makes the thread look at the new generation.
  wake_bounce(false);

  // The marker lets the next start give the user's cursors back after a crash.
  if (auto error = write_file_atomically(cursor_dir_ / kAppliedMarkerName,
                                         std::to_string(::getpid()) + " " + std::to_string(generation) + "\n")) {
    log_line("the cursor skin is on, but a crash could leave it on screen: " + *error);
  }
  // Older folders go only now, when the new pack has its own files to fall back on. The marker
  // stays because its name lacks the gen_ prefix.
  const std::string keep = folder.filename().string();
  std::error_code list_error;
  for (std::filesystem::directory_iterator it(cursor_dir_, list_error), end; !list_error && it != end;
       it.increment(list_error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("gen_", 0) != 0 || name == keep) continue;
    std::error_code ignored;
    std::filesystem::remove_all(it->path(), ignored);  // does not follow symbolic links
  }
  return std::nullopt;
}

void SystemCursorSet::restore() {
  // No pack was applied in this run, so there are no backups; reloading the user's scheme is
  // enough, which is also the path of the recovery at start.
  if (!used_.load()) {
    platform_.reload_user_scheme();
    remove_marker();
    return;
  }
  {
    std::lock_guard main(main_mutex_);
    normal_files_.clear();
    click_files_.clear();
    normal_bytes_.clear();
    click_bytes_.clear();
    mode_ = Mode::kNone;
    {
      std::lock_guard backup(backup_mutex_);
      for (const auto& [role, kept] : backup_) {
        // A copy is installed, not the backup itself, so the backup remains for the next restore.
        // A copy that is refused is freed at once.
        if (CursorHandle copy = platform_.copy_cursor(kept); copy && !platform_.set_system_cursor(role, copy)) {
          platform_.destroy_cursor(copy);
        }
      }
    }
    platform_.reload_user_scheme();
  }
  remove_marker();
  wake_bounce(false);
}

void SystemCursorSet::restore_nonblocking() noexcept {
  // The backed-up cursors are the user's scheme itself here, so a scheme reload gives them back; it
  // never waits for the backup or the platform.
  platform_.reload_user_scheme_nonblocking();
}

void SystemCursorSet::remove_marker() noexcept {
  // Without a folder the path would be just the marker's name in the working directory.
  if (cursor_dir_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(cursor_dir_ / kAppliedMarkerName, ignored);
}

void SystemCursorSet::notify_click() {
  if (!used_.load()) return;
  wake_bounce(true);
}

void SystemCursorSet::wake_bounce(bool click) {
  {
    std::lock_guard lock(click_mutex_);
    if (click) {
      // A flag, not a count: several clicks before the thread wakes make one bounce.
      click_pending_ = true;
    } else {
      click_pending_ = false;
      reset_ = true;
    }
  }
  click_signal_.notify_all();
}

void SystemCursorSet::start_bounce_thread() {
  // The exception is caught inside the once-call, so a failed start counts as done and is not
  // tried again.
  std::call_once(bounce_once_, [this] {
    try {
      bounce_thread_ = spawn_named("win-cursor-bounce", [this] { bounce_loop(); });
      bounce_started_.store(true);
    } catch (const std::system_error&) {
      // Without the thread the pack simply does not bounce.
    }
  });
}

void SystemCursorSet::install_from_state(const std::string& role, Variant variant) {
  if (!find_cursor_role(role)) return;
  auto& files = variant == Variant::kNormal ? normal_files_ : click_files_;
  auto& cache = variant == Variant::kNormal ? normal_bytes_ : click_bytes_;
  auto file = files.find(role);
  // A role without a file for this variant keeps its current cursor, as when a pack has no link
  // role.
  if (file == files.end()) return;
  auto bytes = cache.find(role);
  if (bytes == cache.end()) {
    auto on_disk = read_file(file->second, kMaxCursorFileBytes);
    if (!on_disk) return;
    bytes = cache.emplace(role, std::move(*on_disk)).first;
  }
  install_role(role, bytes->second, file->second);
}

void SystemCursorSet::bounce_loop() {
  BouncePlan plan;
  while (true) {
    bool is_click = false;
    {
      std::unique_lock lock(click_mutex_);
      auto woken = [&] { return stopping_ || click_pending_ || reset_; };
      // A click already waiting is handled without sleeping. Otherwise the thread sleeps until a
      // signal or, when a bounce is due to end, until that time.
      if (!click_pending_) {
        if (plan.restore_at) {
          click_signal_.wait_until(lock, *plan.restore_at, woken);
        } else {
          click_signal_.wait(lock, woken);
        }
      }
      if (stopping_) return;
      is_click = click_pending_;
      // Both flags are consumed before the lock is released, so a click that arrives during the
      // work below is kept for the next round.
      click_pending_ = false;
      reset_ = false;
    }
    const BounceClock::time_point now = BounceClock::now();
    std::lock_guard main(main_mutex_);
    if (mode_ == Mode::kNone) {
      plan = BouncePlan{};
      continue;
    }
    // The new pack has installed its own normal cursors, so the plan starts over under its number.
    if (generation_ != plan.generation) {
      plan.generation = generation_;
      plan.clear_roles();
    }
    if (mode_ == Mode::kPlain) {
      plan.clear_roles();
      continue;
    }
    if (is_click) {
      const DisplayedCursor shown = platform_.displayed_cursor();
      std::vector<std::string> roles;
      // A hidden cursor does not bounce. When the displayed role is unknown, both pointer and link
      // are tried.
      if (shown.showing) {
        if (shown.role && find_cursor_role(*shown.role)) {
          roles.push_back(*shown.role);
        } else {
          roles = {"pointer", "link"};
        }
      }
      if (!roles.empty()) {
        const BounceSteps steps = plan_cursor_bounce(plan, now, roles);
        // Restores come first, so a role in both lists ends with its click cursor.
        for (const std::string& role : steps.restore) install_from_state(role, Variant::kNormal);
        for (const std::string& role : steps.bounce) install_from_state(role, Variant::kClick);
      }
    }
    if (plan.restore_at && now >= *plan.restore_at) {
      // Cleared so the next wait has no deadline; one already past would end each wait at once and
      // keep the loop spinning.
      plan.restore_at.reset();
      std::vector<std::string> pending = std::move(plan.pending);
      plan.pending.clear();
      if (plan.generation == generation_) {
        for (const std::string& role : pending) install_from_state(role, Variant::kNormal);
      }
    }
  }
}

}  // namespace pawvella
