// Raw HID devices (joysticks, gamepads, multi-axis controllers): arrival, removal and input reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pawvella {

using RawHidHandle = std::string;  // the device node

struct RawHidInfo {
  std::string name;  // the product name the device reports
  uint16_t vendor = 0, product = 0;
  std::vector<uint8_t> descriptor;  // the report descriptor
};

struct RawHidHappening {
  // kJoystickChange: a joystick input device came or went (pads without a raw HID node, too).
  enum class Kind { kArrival, kRemoval, kReport, kJoystickChange } kind = Kind::kReport;
  RawHidHandle handle;
  std::vector<uint8_t> data;  // reports: `count` reports of `size` bytes each
  uint64_t size = 0;
  uint64_t count = 0;
};

class RawHidSource {
 public:
  virtual ~RawHidSource() = default;
  // Starts watching for devices; false when that is not possible here.
  virtual bool start() = 0;
  virtual std::vector<RawHidHandle> enumerate() = 0;
  // Opens the device and reads what describes it; its reports flow until close(). None when the device
  // cannot be opened (no access) or read.
  virtual std::optional<RawHidInfo> open(const RawHidHandle& handle) = 0;
  virtual void close(const RawHidHandle& handle) = 0;
  // The next arrival, removal or report; none after `timeout` (none: no limit) or when interrupted.
  virtual std::optional<RawHidHappening> wait(std::optional<std::chrono::milliseconds> timeout) = 0;
  virtual void interrupt() = 0;
};

}  // namespace pawvella
