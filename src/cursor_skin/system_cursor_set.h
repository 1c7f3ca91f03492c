// Installing a pack's cursor files as the system cursors, giving the user's back, and the click bounce.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "cursor_skin/cursor_bounce_plan.h"
#include "platform/system_cursors.h"

namespace pawvella {

// Role name to the bytes of its animated cursor file.
using CursorFileMap = std::map<std::string, std::string>;

inline constexpr uint32_t kMinIconSize = 32;
inline constexpr uint32_t kMaxIconSize = 128;
// Written beside the generation folders while a pack is installed; found at start after a crash.
inline constexpr const char* kAppliedMarkerName = "applied";

class SystemCursorSet {
 public:
  // `cursor_dir` is the "cursor_active" folder; empty when no data folder is known.
  SystemCursorSet(SystemCursors& platform, std::filesystem::path cursor_dir);
  ~SystemCursorSet();
  SystemCursorSet(const SystemCursorSet&) = delete;
  SystemCursorSet& operator=(const SystemCursorSet&) = delete;

  const std::filesystem::path& cursor_dir() const { return cursor_dir_; }

  // Writes the files into a fresh generation folder and installs them. An error text leaves the
  // user's cursors on screen.
  [[nodiscard]] std::optional<std::string> apply(uint64_t generation, const CursorFileMap& normal,
                                                 const CursorFileMap& click, uint32_t size, bool click_bounce);
  // Puts the user's cursors back and forgets the pack; waits for the locks.
  void restore();
  // Puts the user's cursors back without waiting for any lock.
  void restore_nonblocking() noexcept;
  // One mouse click; returns at once.
  void notify_click();

  // For tests: whether the bounce thread was started, and the generation folder name of a pack.
  bool bounce_thread_started() const { return bounce_started_.load(); }
  static std::string generation_folder_name(uint64_t generation);

 private:
  enum class Mode { kPlain = 0, kBounce = 1, kNone = 2 };
  enum class Variant { kNormal, kClick };

  CursorHandle make_cursor(const std::string& bytes, const std::filesystem::path& file);
  bool install_role(const std::string& role, const std::string& bytes, const std::filesystem::path& file);
  void install_from_state(const std::string& role, Variant variant);  // needs main_mutex_
  void wake_bounce(bool click);
  void start_bounce_thread();
  void bounce_loop();
  void remove_marker() noexcept;

  SystemCursors& platform_;
  const std::filesystem::path cursor_dir_;

  std::mutex main_mutex_;
  std::map<std::string, std::filesystem::path> normal_files_;
  std::map<std::string, std::filesystem::path> click_files_;
  CursorFileMap normal_bytes_;
  CursorFileMap click_bytes_;
  uint64_t generation_ = 0;
  uint32_t icon_size_ = 48;
  Mode mode_ = Mode::kNone;
  std::atomic<bool> used_{false};  // a pack was applied once in this run

  std::mutex backup_mutex_;
  std::map<std::string, CursorHandle> backup_;

  std::mutex click_mutex_;
  std::condition_variable click_signal_;
  bool click_pending_ = false;
  bool reset_ = false;
  bool stopping_ = false;

  std::once_flag bounce_once_;
  std::atomic<bool> bounce_started_{false};
  std::thread bounce_thread_;
};

}  // namespace pawvella
