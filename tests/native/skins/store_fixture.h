// A temporary data folder and an event recorder for the store tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "skins/store_events.h"
#include "support/temp_dir.h"

namespace pawvella::testing {

// Both callbacks hold a pointer to the recorder, so it must outlive the store that is given its
// events. The mutex allows events to arrive from other threads while a test reads.
class EventRecorder {
 public:
  StoreEvents events() {
    return StoreEvents{[this](const std::string& name, const nlohmann::json& payload) {
                         std::lock_guard lock(mutex_);
                         sent_.emplace_back(name, payload);
                       },
                       [this] {
                         std::lock_guard lock(mutex_);
                         ++tray_refreshes_;
                       }};
  }
  // The copy is made under the lock, so the caller can walk it while more events arrive.
  std::vector<std::pair<std::string, nlohmann::json>> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  int tray_refreshes() const {
    std::lock_guard lock(mutex_);
    return tray_refreshes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> sent_;
  int tray_refreshes_ = 0;
};

inline void set_mtime(const std::filesystem::path& path, int64_t seconds) {
  // The file clock's epoch is not fixed by the standard, so Unix seconds are converted and not
  // used as they are.
  std::filesystem::last_write_time(
      path, std::filesystem::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds))));
}

}  // namespace pawvella::testing
