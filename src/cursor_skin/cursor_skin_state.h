// Shared state of cursor skins: the applied pack's name and the flags the restore paths read.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace pawvella {

class SystemCursorSet;

struct CursorSkinState {
  std::mutex mutex;
  std::string pack_name;  // guarded by mutex; empty while no pack is applied; at most 40 characters
  // Raised by every apply that passes validation and by every restore; an apply whose number is no
  // longer current stops.
  std::atomic<uint64_t> animation_generation{0};
  std::atomic<bool> applied{false};           // a pack is installed as the system cursors
  std::atomic<bool> animation_active{false};  // the installed pack bounces on clicks
  std::mutex apply_lock;                      // held while the system cursors are installed or restored
  // The system cursors this process drives; set once by install_cursor_skin and kept for the process.
  std::atomic<SystemCursorSet*> cursors{nullptr};
};

}  // namespace pawvella
