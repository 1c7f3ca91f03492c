// Shared state of the snow overlay: the collector's generation, the page's configuration, the last
// frame and the overlay's flags.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace pawvella {

// A rectangle of the snow page, in its CSS pixels from the window's top-left corner.
struct SnowPageRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const SnowPageRect&) const = default;
};

struct SnowOverlayState {
  std::atomic<uint64_t> generation{0};  // a collector runs only while this equals its start value
  std::mutex config_mutex;
  std::optional<nlohmann::ordered_json> config;  // as the pet page sent it
  std::mutex frame_mutex;
  std::optional<nlohmann::ordered_json> frame;  // the last frame the collector sent
  std::atomic<bool> active{false};
  std::atomic<bool> capture{false};  // the overlay takes the pointer
  std::atomic<bool> paused{false};   // hidden while a full-screen game is in front
  std::mutex region_mutex;
  std::vector<SnowPageRect> region;  // where the page takes presses while not capturing
};

}  // namespace pawvella
