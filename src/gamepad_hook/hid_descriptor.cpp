#include "gamepad_hook/hid_descriptor.h"

#include <algorithm>
#include <array>
#include <map>

namespace pawvella {
namespace {

constexpr size_t kMaxCollectionDepth = 64;
constexpr size_t kMaxGlobalStack = 16;
constexpr size_t kMaxLocalUsages = 1024;
constexpr uint32_t kMaxUsagesPerField = 4096;
constexpr uint64_t kMaxReportBits = uint64_t(kMaxHidReportBytes) * 8;
constexpr size_t kMaxButtonUsages = 32;

struct Globals {
  uint16_t usage_page = 0;
  int32_t logical_min = 0, logical_max = 0;
  uint32_t report_size = 0;
  uint32_t report_count = 0;
  uint8_t report_id = 0;
};

struct Locals {
  std::vector<uint32_t> usages;
  std::optional<uint32_t> usage_min, usage_max;
};

uint32_t unsigned_data(std::span<const uint8_t> data) {
  uint32_t value = 0;
  for (size_t i = 0; i < data.size(); ++i) value |= uint32_t(data[i]) << (8 * i);
  return value;
}

int32_t signed_data(std::span<const uint8_t> data) {
  const uint32_t value = unsigned_data(data);
  switch (data.size()) {
    case 1: return int8_t(value);
    case 2: return int16_t(value);
    case 4: return int32_t(value);
    default: return 0;
  }
}

// A usage with the page in the high half unless the item gave four bytes.
uint32_t full_usage(std::span<const uint8_t> data, uint16_t page) {
  const uint32_t value = unsigned_data(data);
  return data.size() == 4 ? value : (uint32_t(page) << 16) | (value & 0xFFFF);
}

}  // namespace

std::optional<HidDescriptor> parse_hid_descriptor(std::span<const uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > kMaxHidDescriptorBytes) return std::nullopt;
  HidDescriptor out;
  Globals globals;
  std::vector<Globals> stack;
  Locals locals;
  size_t depth = 0;
  std::map<uint8_t, uint64_t> input_bits;  // per report id

  size_t pos = 0;
  while (pos < bytes.size()) {
    const uint8_t prefix = bytes[pos++];
    if (prefix == 0xFE) {  // long item: size, tag, data; nothing we read
      if (bytes.size() - pos < 2) return std::nullopt;
      const size_t size = bytes[pos];
      pos += 2;
      if (bytes.size() - pos < size) return std::nullopt;
      pos += size;
      continue;
    }
    static constexpr std::array<size_t, 4> kSizes{0, 1, 2, 4};
    const size_t size = kSizes[prefix & 0x03];
    if (bytes.size() - pos < size) return std::nullopt;
    const std::span<const uint8_t> data = bytes.subspan(pos, size);
    pos += size;
    const uint8_t type = (prefix >> 2) & 0x03, tag = prefix >> 4;

    if (type == 1) {  // global
      switch (tag) {
        case 0x0: globals.usage_page = uint16_t(unsigned_data(data)); break;
        case 0x1: globals.logical_min = signed_data(data); break;
        case 0x2: globals.logical_max = signed_data(data); break;
        case 0x7: globals.report_size = unsigned_data(data); break;
        case 0x8: {
          const uint32_t id = unsigned_data(data);
          if (id == 0 || id > 255) return std::nullopt;
          globals.report_id = uint8_t(id);
          out.report_ids = true;
          break;
        }
        case 0x9: globals.report_count = unsigned_data(data); break;
        case 0xA:
          if (stack.size() >= kMaxGlobalStack) return std::nullopt;
          stack.push_back(globals);
          break;
        case 0xB:
          if (stack.empty()) return std::nullopt;
          globals = stack.back();
          stack.pop_back();
          break;
        default: break;
      }
      continue;
    }
    if (type == 2) {  // local
      switch (tag) {
        case 0x0:
          if (locals.usages.size() >= kMaxLocalUsages) return std::nullopt;
          locals.usages.push_back(full_usage(data, globals.usage_page));
          break;
        case 0x1: locals.usage_min = full_usage(data, globals.usage_page); break;
        case 0x2: locals.usage_max = full_usage(data, globals.usage_page); break;
        default: break;
      }
      continue;
    }
    if (type != 0) return std::nullopt;  // reserved item type

    switch (tag) {
      case 0xA: {  // collection
        if (depth >= kMaxCollectionDepth) return std::nullopt;
        const uint32_t usage = !locals.usages.empty() ? locals.usages.front() : locals.usage_min.value_or(0);
        if (depth == 0 && unsigned_data(data) == 0x01)
          out.applications.push_back({uint16_t(usage >> 16), uint16_t(usage & 0xFFFF)});
        ++depth;
        break;
      }
      case 0xC:
        if (depth == 0) return std::nullopt;
        --depth;
        break;
      case 0x8: {  // input
        const uint32_t flags = unsigned_data(data);
        const uint64_t bits = uint64_t(globals.report_size) * uint64_t(globals.report_count);
        uint64_t& offset = input_bits[globals.report_id];
        if (globals.report_size > 0xFFFF || globals.report_count > 0xFFFF || offset + bits > kMaxReportBits)
          return std::nullopt;
        if (out.inputs.size() >= kMaxHidFields) return std::nullopt;
        HidField field;
        field.report_id = globals.report_id;
        field.bit_offset = uint32_t(offset);
        field.bit_size = uint16_t(globals.report_size);
        field.count = uint16_t(globals.report_count);
        field.constant = flags & 0x01;
        field.variable = flags & 0x02;
        field.logical_min = globals.logical_min;
        field.logical_max = globals.logical_max;
        field.usage_page = globals.usage_page;
        if (locals.usage_min && locals.usage_max) {
          field.usage_min = *locals.usage_min;
          field.usage_max = std::max(*locals.usage_min, *locals.usage_max);
        } else if (!locals.usages.empty()) {
          field.usage_min = locals.usages.front();
          field.usage_max = locals.usages.back();
        }
        if (!locals.usages.empty()) field.usage_page = uint16_t(locals.usages.front() >> 16);
        else if (locals.usage_min) field.usage_page = uint16_t(*locals.usage_min >> 16);
        if (field.variable && !field.constant) {
          const uint32_t n = std::min<uint32_t>(field.count, kMaxUsagesPerField);
          field.usages.reserve(n);
          for (uint32_t i = 0; i < n; ++i) {
            if (!locals.usages.empty()) {
              field.usages.push_back(locals.usages[std::min<size_t>(i, locals.usages.size() - 1)]);
            } else if (locals.usage_min && locals.usage_max) {
              field.usages.push_back(std::min<uint64_t>(uint64_t(*locals.usage_min) + i, field.usage_max));
            } else {
              field.usages.push_back(0);
            }
          }
        } else if (!field.variable && !locals.usages.empty()) {
          field.usages = locals.usages;  // array: value - logical minimum indexes this list
        }
        offset += bits;
        if (!field.constant) out.inputs.push_back(std::move(field));
        break;
      }
      case 0x9:  // output and feature reports are not read
      case 0xB: break;
      default: return std::nullopt;
    }
    locals = Locals{};
  }
  if (depth != 0) return std::nullopt;
  return out;
}

std::vector<HidValueInput> pad_value_inputs(const HidDescriptor& descriptor) {
  std::vector<HidValueInput> out;
  for (const HidField& field : descriptor.inputs) {
    if (!field.variable || field.bit_size == 0 || field.bit_size > 32) continue;
    for (size_t i = 0; i < field.usages.size(); ++i) {
      const uint16_t page = uint16_t(field.usages[i] >> 16), usage = uint16_t(field.usages[i] & 0xFFFF);
      const bool wanted = (page == 1 && ((usage >= 0x30 && usage <= 0x35) || usage == 0x39)) ||
                          (page == 2 && (usage == 0xC4 || usage == 0xC5));
      if (!wanted) continue;
      out.push_back({field.report_id, uint32_t(field.bit_offset + uint64_t(i) * field.bit_size), field.bit_size, page,
                     usage, field.logical_min, field.logical_max});
      if (out.size() >= kMaxHidFields) return out;
    }
  }
  return out;
}

namespace {

// Bits [offset, offset + size) of the data after the id byte, least significant first.
std::optional<uint32_t> read_bits(std::span<const uint8_t> report, uint64_t offset, uint32_t size) {
  if (size == 0 || size > 32 || report.empty()) return std::nullopt;
  const uint64_t available = uint64_t(report.size() - 1) * 8;
  if (offset > available || size > available - offset) return std::nullopt;
  uint32_t value = 0;
  for (uint32_t i = 0; i < size; ++i) {
    const uint64_t bit = offset + i;
    if (report[1 + bit / 8] & (1u << (bit % 8))) value |= 1u << i;
  }
  return value;
}

}  // namespace

std::optional<std::vector<uint16_t>> hid_button_usages(const HidDescriptor& descriptor, std::span<const uint8_t> report) {
  if (report.empty()) return std::nullopt;
  const uint8_t id = report[0];
  bool found = false;
  std::vector<uint16_t> pressed;
  auto add = [&](uint32_t usage) {
    if ((usage >> 16) != 9 || (usage & 0xFFFF) == 0 || pressed.size() >= kMaxButtonUsages) return;
    if (std::find(pressed.begin(), pressed.end(), uint16_t(usage)) == pressed.end()) pressed.push_back(uint16_t(usage));
  };
  for (const HidField& field : descriptor.inputs) {
    if (field.report_id != id || field.bit_size == 0 || field.bit_size > 32) continue;
    const bool buttons = field.variable ? std::any_of(field.usages.begin(), field.usages.end(),
                                                      [](uint32_t u) { return (u >> 16) == 9; })
                                        : (field.usage_min >> 16) == 9;
    if (!buttons) continue;
    found = true;
    for (uint32_t i = 0; i < field.count && pressed.size() < kMaxButtonUsages; ++i) {
      const auto value = read_bits(report, uint64_t(field.bit_offset) + uint64_t(i) * field.bit_size, field.bit_size);
      if (!value) break;
      if (field.variable) {
        if (*value != 0 && i < field.usages.size()) add(field.usages[i]);
        continue;
      }
      const int64_t index = int64_t(*value) - field.logical_min;
      if (*value == 0 || index < 0) continue;
      if (!field.usages.empty()) {
        if (uint64_t(index) < field.usages.size()) add(field.usages[size_t(index)]);
      } else if (uint64_t(field.usage_min) + uint64_t(index) <= field.usage_max) {
        add(field.usage_min + uint32_t(index));
      }
    }
  }
  if (!found) return std::nullopt;
  return pressed;
}

std::optional<uint32_t> hid_read_value(const HidValueInput& input, std::span<const uint8_t> report) {
  if (report.empty() || report[0] != input.report_id) return std::nullopt;
  return read_bits(report, input.bit_offset, input.bit_size);
}

std::optional<std::span<const uint8_t>> last_hid_report(std::span<const uint8_t> data, uint64_t header,
                                                        uint64_t size, uint64_t count) {
  if (size == 0 || count == 0 || size > kMaxHidReportBytes || count > kMaxHidReportBytes) return std::nullopt;
  const uint64_t needed = header + size * count;  // at most 2^32 + header: no wrap in 64 bits
  if (header > data.size() || needed > data.size()) return std::nullopt;
  return data.subspan(size_t(header + size * (count - 1)), size_t(size));
}

}  // namespace pawvella
