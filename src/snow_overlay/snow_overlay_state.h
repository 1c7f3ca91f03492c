// Shared state of the snow overlay.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace pawvella {

struct SnowOverlayState {
  std::atomic<uint64_t> generation{0};  // bumped to stop the collector
  std::mutex mutex;
  std::optional<nlohmann::json> config;          // sent by the pet page
  std::optional<nlohmann::json> collected_frame;  // the last collected window surfaces
  std::atomic<bool> active{false};
  std::atomic<bool> capture{false};
  std::atomic<bool> collector_running{false};
};

}  // namespace pawvella
