// Shared state of cursor skins: the applied pack's name and the flags the restore paths read.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace pawvella {

struct CursorSkinState {
  std::mutex mutex;
  std::string pack_name;  // guarded by mutex; empty while no pack is applied
  std::atomic<uint64_t> animation_generation{0};
  std::atomic<bool> applied{false};
  std::atomic<bool> animation_active{false};
};

}  // namespace pawvella
