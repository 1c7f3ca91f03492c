// Our own HID report-descriptor parser and the field reader for input reports. Built for hostile
// input: every size is bounded, every sum is checked in 64 bits, and parsing is one linear pass.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pawvella {

inline constexpr size_t kMaxHidDescriptorBytes = 262144;
inline constexpr size_t kMaxHidFields = 1024;
inline constexpr size_t kMaxHidReportBytes = 65536;

struct HidCollection {
  uint16_t usage_page = 0;
  uint16_t usage = 0;
};

// One Input item: `count` elements of `bit_size` bits each.
struct HidField {
  uint8_t report_id = 0;
  uint32_t bit_offset = 0;  // in the report after its id byte
  uint16_t bit_size = 0;
  uint16_t count = 0;
  uint16_t usage_page = 0;
  bool variable = false;  // else an array of usage indices
  bool constant = false;
  int32_t logical_min = 0, logical_max = 0;
  // Variable fields: the usage of each element (page in the high half). Arrays: usage_min..usage_max.
  std::vector<uint32_t> usages;
  uint32_t usage_min = 0, usage_max = 0;
};

struct HidDescriptor {
  std::vector<HidCollection> applications;  // the top-level collections
  std::vector<HidField> inputs;
  bool report_ids = false;  // reports start with an id byte
};

// None when the descriptor is malformed or exceeds a bound.
std::optional<HidDescriptor> parse_hid_descriptor(std::span<const uint8_t> bytes);

// An axis, trigger or hat input of a pad.
struct HidValueInput {
  uint8_t report_id = 0;
  uint32_t bit_offset = 0;
  uint16_t bit_size = 0;
  uint16_t usage_page = 0, usage = 0;
  int32_t logical_min = 0, logical_max = 0;
};

// The value inputs a pad decoder reads: X, Y, Z, Rx, Ry, Rz and the hat on page 1, accelerator and
// brake on page 2, in descriptor order.
std::vector<HidValueInput> pad_value_inputs(const HidDescriptor& descriptor);

// `report` starts with its id byte (0 when the device uses none). Button usages held (page 9, non-zero,
// at most 32), or none when the report has no button field.
std::optional<std::vector<uint16_t>> hid_button_usages(const HidDescriptor& descriptor, std::span<const uint8_t> report);
// The raw bits of a value input, or none when the report is another one or too short.
std::optional<uint32_t> hid_read_value(const HidValueInput& input, std::span<const uint8_t> report);

// The last of `count` reports of `size` bytes each after a `header` of that many bytes, when all of
// them fit in `data` (sums in 64 bits, so no size or count can wrap the check).
std::optional<std::span<const uint8_t>> last_hid_report(std::span<const uint8_t> data, uint64_t header,
                                                        uint64_t size, uint64_t count);

}  // namespace pawvella
