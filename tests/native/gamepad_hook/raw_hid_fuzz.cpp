// libFuzzer target: a report descriptor and reports from the fuzzer's bytes, through the parser, the
// field reader, the vendor decoders and the whole raw HID path.
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "gamepad_hook/hid_descriptor.h"
#include "gamepad_hook/raw_hid_path.h"

namespace {

using namespace pawvella;

class StillClock final : public Clock {
 public:
  time_point now() override { return t_ += std::chrono::milliseconds(7); }
  void sleep_for(std::chrono::milliseconds) override {}

 private:
  time_point t_{};
};

class NullPublisher final : public EventPublisher {
 public:
  // Adding up the sizes makes use of each payload without storing it.
  void emit_to(const std::string&, const std::string&, const nlohmann::ordered_json& payload) override { sink += payload.size(); }
  void emit_all(const std::string&, const nlohmann::ordered_json& payload) override { sink += payload.size(); }
  void refresh_tray() override {}
  size_t sink = 0;
};

class OneDevice final : public RawHidSource {
 public:
  RawHidInfo info;
  bool start() override { return true; }
  std::vector<RawHidHandle> enumerate() override { return {"/dev/hidraw0"}; }
  std::optional<RawHidInfo> open(const RawHidHandle&) override { return info; }
  void close(const RawHidHandle&) override {}
  std::optional<RawHidHappening> wait(std::optional<std::chrono::milliseconds>) override { return std::nullopt; }
  void interrupt() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint16_t descriptor_size = uint16_t(data[0] | (data[1] << 8));
  const uint16_t vendor = uint16_t(data[2] | (data[3] << 8));
  // The multipliers reach sizes and counts whose product passes 32 bits. The size itself still
  // fits: 65535 * 65537 = 4294967295.
  const uint32_t report_size = uint32_t(data[4] | (data[5] << 8)) * (data[6] & 0x80 ? 65537u : 1u);
  const uint32_t report_count = uint32_t(data[6] & 0x7F) + (data[7] & 0x80 ? 65536u : 0u);
  data += 8, size -= 8;
  // A descriptor length past the end takes all the remaining bytes and leaves the reports empty.
  const size_t d = std::min<size_t>(descriptor_size, size);
  const std::vector<uint8_t> descriptor(data, data + d);
  const std::vector<uint8_t> reports(data + d, data + size);

  if (auto parsed = parse_hid_descriptor(descriptor)) {
    for (const HidValueInput& input : pad_value_inputs(*parsed)) (void)hid_read_value(input, reports);
    (void)hid_button_usages(*parsed, reports);
  }
  (void)parse_vendor_report(vendor, reports);
  (void)last_hid_report(reports, 32, report_size, report_count);

  GamepadHookState state;
  state.enabled.store(true);
  NullPublisher publisher;
  OneDevice source;
  source.info = {"fuzz", vendor, 0x0001, descriptor};
  StillClock clock;
  RawHidPath path(state, publisher, source, clock);
  path.enumerate();
  // The first pass hands over the block as one report, the second with the fuzzer's size and
  // count. Privacy flips after each pass, so the second runs with it on.
  for (uint32_t n : {1u, report_count}) {
    path.handle({RawHidHappening::Kind::kReport, "/dev/hidraw0", reports, n == 1 ? reports.size() : report_size, n});
    state.privacy.store(!state.privacy.load());
  }
  return 0;
}
