// How the limits per client count a client's address.
#pragma once

#include <string>

namespace pawvella::server {

// What the per-address limits count a client address under: an IPv4 address as it is, an IPv6 one by its
// /64 network (one subscriber's usual share).
[[nodiscard]] std::string address_group(const std::string& address);

}  // namespace pawvella::server
