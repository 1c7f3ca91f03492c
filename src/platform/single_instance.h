// The OS facility behind the single-instance guard: a per-user lock and a private message channel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace pawvella {

// The two messages a running instance accepts, with their two 32-bit parameters.
inline constexpr uint32_t kShowInstanceMessage = 0x8037;
inline constexpr uint32_t kInstallerQuitMessage = 0x8038;
inline constexpr uint32_t kQuitTagFirst = 0x5041564F;
inline constexpr uint32_t kQuitTagSecond = 0x51554954;

struct InstanceMessage {
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
  bool operator==(const InstanceMessage&) const = default;
};

// Fixed 12-byte frame on the channel: the three values as little-endian 32-bit words.
inline constexpr size_t kInstanceFrameBytes = 12;
void encode_instance_frame(const InstanceMessage& message, unsigned char (&frame)[kInstanceFrameBytes]);
InstanceMessage decode_instance_frame(const unsigned char (&frame)[kInstanceFrameBytes]);

// Held while this process is the instance; dropping it releases the lock.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
};

// The receiving end of the channel, served by one thread.
class InstanceListener {
 public:
  virtual ~InstanceListener() = default;
  // Blocks until a message from this user arrives (answers it) or the listener is closed (none).
  virtual std::optional<InstanceMessage> wait() = 0;
  // Wakes wait() for good; safe from any thread, more than once.
  virtual void close() = 0;
};

enum class LockOutcome {
  kAcquired,  // this process is the instance
  kBusy,      // another instance holds the lock
  kFailed,    // the lock could not be tried: run without single-instance protection
};

struct LockAttempt {
  LockOutcome outcome = LockOutcome::kFailed;
  std::unique_ptr<InstanceLock> lock;  // set only with kAcquired
};

class SingleInstancePlatform {
 public:
  virtual ~SingleInstancePlatform() = default;
  virtual LockAttempt try_lock() = 0;
  // Delivers a message to the running instance; false when no instance listens.
  virtual bool post_to_running(const InstanceMessage& message) = 0;
  // Opens the channel for this instance; none (with an error text) when it cannot.
  virtual std::unique_ptr<InstanceListener> listen(std::string& error) = 0;
};

}  // namespace pawvella
