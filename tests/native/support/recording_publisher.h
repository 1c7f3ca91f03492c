// Test support: an event publisher that keeps every event as "target event payload" text.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "util/event_publisher.h"

namespace pawvella::testing {

class RecordingPublisher final : public EventPublisher {
 public:
  void emit_to(const std::string& label, const std::string& event, const nlohmann::ordered_json& payload) override {
    std::lock_guard lock(mutex_);
    sent_.push_back(label + " " + event + " " + payload.dump());
  }
  void emit_all(const std::string& event, const nlohmann::ordered_json& payload) override {
    std::lock_guard lock(mutex_);
    sent_.push_back("* " + event + " " + payload.dump());
  }
  void refresh_tray() override {
    std::lock_guard lock(mutex_);
    ++trays_;
  }
  std::vector<std::string> sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  // The events sent so far, then forgets them.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(sent_, {});
  }
  int trays() const {
    std::lock_guard lock(mutex_);
    return trays_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> sent_;
  int trays_ = 0;
};

}  // namespace pawvella::testing
