/*
 * Turns a client address into a text key and counts requests per key in one mutex-guarded map,
 * which holds a single time window.
 */
#include "http/client_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace pawvella::server {

std::string address_group(const std::string& address) {
  in6_addr v6{};
  // Text that does not parse as IPv6 is its own key, unchanged.
  if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &v6) != 1) return address;
  std::memset(&v6.s6_addr[8], 0, 8);
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, &v6, text, sizeof text);
  return std::string(text) + "/64";
}

bool AddressWindows::hit(const std::string& address, uint64_t limit, uint64_t window, uint64_t now) {
  // Avoids a modulo by zero; window 60 and now 130 give start 120.
  window = std::max<uint64_t>(window, 1);
  const uint64_t start = now - now % window;
  std::string group = address_group(address);
  std::lock_guard lock(mutex_);
  if (start != window_start_) {
    counts_.clear();
    window_start_ = start;
  }
  auto it = counts_.find(group);
  if (it == counts_.end()) {
    // An evicted group counts from zero if it returns.
    if (counts_.size() >= max_groups_) counts_.erase(counts_.begin());
    it = counts_.emplace(std::move(group), 0).first;
  }
  // Refused requests count too.
  return ++it->second <= limit;
}

size_t AddressWindows::groups() const {
  std::lock_guard lock(mutex_);
  return counts_.size();
}

}  // namespace pawvella::server
