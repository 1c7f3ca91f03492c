// Reports the cost of reading a state file per KiB, from 16 KiB to 2 MiB of many small objects, as a
// ratio against nlohmann's plain parser on the same text: a flat ratio and a flat cost per KiB mean
// the checked reader stays linear.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "state_store/state_files.h"

namespace {

using Clock = std::chrono::steady_clock;

// {"items":[{"id":"i0","n":0},…],"byId":{"i0":{"n":0},…}} of about `bytes`.
std::string state_of(size_t bytes) {
  std::string items = "[";
  std::string by_id = "{";
  for (size_t i = 0; items.size() + by_id.size() < bytes; ++i) {
    const std::string id = "i" + std::to_string(i);
    if (i) {
      items += ',';
      by_id += ',';
    }
    items += "{\"id\":\"" + id + "\",\"n\":" + std::to_string(i) + "}";
    by_id += "\"" + id + "\":{\"n\":" + std::to_string(i) + "}";
  }
  return "{\"items\":" + items + "],\"byId\":" + by_id + "}}";
}

template <class F>
double median_us(int rounds, F&& run) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    run();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  std::printf("%10s %14s %14s %8s\n", "size", "ours us/KiB", "plain us/KiB", "ratio");
  for (size_t kib = 16; kib <= 2048; kib *= 2) {
    const std::string text = state_of(kib * 1024);
    const int rounds = kib <= 256 ? 21 : 7;
    const double ours = median_us(rounds, [&] {
      if (!std::holds_alternative<nlohmann::json>(pawvella::parse_state_json(text))) std::abort();
    });
    const double plain = median_us(rounds, [&] {
      if (nlohmann::json::parse(text).is_discarded()) std::abort();
    });
    const double size = static_cast<double>(text.size()) / 1024.0;
    std::printf("%8zuKiB %14.2f %14.2f %8.2f\n", kib, ours / size, plain / size, ours / plain);
  }
  return 0;
}
