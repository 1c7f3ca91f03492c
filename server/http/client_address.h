// How the limits per client count a client's address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace pawvella::server {

// What the per-address limits count a client address under: an IPv4 address as it is, an IPv6 one by its
// /64 network (one subscriber's usual share).
[[nodiscard]] std::string address_group(const std::string& address);

// Requests per address group in fixed windows of `window` seconds (starting at multiples of it, as the
// store's limits count), kept in memory: a count costs a map lookup under a short lock, so refusing a
// flood takes nothing that other requests wait for. Addresses of ended windows are forgotten; past
// `max_groups` in one window a newcomer takes the place of another group.
class AddressWindows {
 public:
  explicit AddressWindows(size_t max_groups = 65'536) : max_groups_(max_groups) {}

  // Counts one request of the address at `now` (seconds); false when it is past `limit` in its window.
  [[nodiscard]] bool hit(const std::string& address, uint64_t limit, uint64_t window, uint64_t now);
  [[nodiscard]] size_t groups() const;

 private:
  const size_t max_groups_;
  mutable std::mutex mutex_;
  uint64_t window_start_ = 0;
  std::unordered_map<std::string, uint64_t> counts_;
};

}  // namespace pawvella::server
