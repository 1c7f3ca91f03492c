#include "platform/screen_scales.h"

#include <cmath>
#include <mutex>

namespace pawvella {
namespace {

std::mutex& scales_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<std::pair<std::string, double>>& scales() {
  static std::vector<std::pair<std::string, double>> table;
  return table;
}

}  // namespace

void publish_screen_scales(std::vector<std::pair<std::string, double>> table) {
  std::lock_guard lock(scales_mutex());
  scales() = std::move(table);
}

double published_screen_scale(const std::string& name) {
  std::lock_guard lock(scales_mutex());
  const auto& table = scales();
  for (const auto& [monitor, scale] : table)
    if (monitor == name && std::isfinite(scale) && scale > 0) return scale;
  if (table.size() == 1 && std::isfinite(table[0].second) && table[0].second > 0) return table[0].second;
  return 1.0;
}

}  // namespace pawvella
