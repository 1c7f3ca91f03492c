// The device hash the product API identifies this computer by; only the hash is kept, never the identifier.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/machine_id.h"
#include "state_store/state_store.h"

namespace pawvella {

// Domain separation for the hash; the server side knows the same value.
inline constexpr std::string_view kDeviceHashPrefix = "lorbanix:signet:q4:";
inline constexpr const char* kDeviceIdFileName = ".device_id";

// The shared state: 64 lower-case hex digits, built once at setup.
struct DeviceIdentity {
  std::string deviceHash;
};

// SHA-256 of the prefix and the identifier with surrounding white space removed, in lower-case hex.
std::string device_hash_of(std::string_view identifier);

// The machine identifier, else ".device_id" of the state folders (copied to those without one), else a
// new "fallback-" identifier stored in them, else "ephemeral-<pid>". Never fails.
std::shared_ptr<DeviceIdentity> derive_device_hash(const StateStore& store, MachineIdSource& machine);

}  // namespace pawvella
