// The raw HID path on byte fixtures: the descriptor parser's bounds, vendor and generic decoding, and
// the registry's arrivals, removals and announcements.
#include "gamepad_hook/raw_hid_path.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "hid_fixtures.h"
#include "platform/fake/fake_clock.h"
#include "support/recording_publisher.h"

namespace pawvella {
namespace {

namespace fx = hid_fixtures;
using std::chrono::milliseconds;

// These tests drive raw HID decoding with fixed bytes, from the descriptor parser up to the events
// a user would see. The lower tests call the parser, the block check, the vendor decoder and the
// value helpers directly. The RawHidPath tests use the Path fixture, which feeds arrivals,
// removals and reports to handle() and reads back what was published. State carries over between
// those calls, so taking the events after a step keeps them out of the next comparison.
TEST(HidDescriptor, FieldsOffsetsAndValueInputs) {
  const auto d = parse_hid_descriptor(fx::gamepad());
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->report_ids);
  ASSERT_EQ(d->applications.size(), 1u);
  EXPECT_EQ(d->applications[0].usage, 5);
  const auto values = pad_value_inputs(*d);
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0].usage, 0x30);
  // Offsets count from after the report id byte: bit 16 is byte 3 of the report and bit 48 is byte
  // 7.
  EXPECT_EQ(values[0].bit_offset, 16u);
  EXPECT_EQ(values[3].usage, 0x35);
  EXPECT_EQ(values[4].usage, 0x39);
  EXPECT_EQ(values[4].bit_offset, 48u);
  const auto report = fx::gamepad_report(0x0105, 1, 2, 3, 4, 5);
  // 0x0105 has bits 0, 2 and 8 set, and button usages start at 1, which gives 1, 3 and 9.
  EXPECT_EQ(hid_button_usages(*d, report), (std::vector<uint16_t>{1, 3, 9}));
  EXPECT_EQ(hid_read_value(values[2], report), 3u);
  EXPECT_EQ(hid_read_value(values[4], report), 5u);
  // Byte 3 is there to read, but the id 2 differs from the field's id 1, so there is no value.
  EXPECT_FALSE(hid_read_value(values[0], std::vector<uint8_t>{0x02, 0, 0, 9})) << "another report id";
  EXPECT_FALSE(hid_read_value(values[4], std::vector<uint8_t>{0x01, 0, 0, 1, 2})) << "too short";
}

TEST(HidDescriptor, MalformedOrOversizedDescriptorsAreRefused) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> deep;
  for (int i = 0; i < 65; ++i) deep.insert(deep.end(), {0xA1, 0x00});
  std::vector<uint8_t> pushes(17 * 1, 0xA4);
  // Each row breaks one rule of the format or its limits. In the adding-up row one input item is
  // 32768 bits times 8, or 32 KiB, so only the three together, 96 KiB, are too big. In the row
  // after it 65536 bits would fit into a report, but the size itself is out of range. The long
  // item promises five data bytes and brings one.
  const Row rows[] = {
      {"empty", {}},
      {"truncated item data", {0x05, 0x01, 0x26, 0xFF}},
      {"end without collection", {0xC0}},
      {"collection left open", {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01}},
      {"pop without push", {0xB4}},
      {"push beyond the stack", pushes},
      {"collections nested too deep", deep},
      {"report id 0", {0x85, 0x00}},
      // 65535 elements of 65535 bits: far past a 64 KiB report.
      {"report bigger than 64 KiB", {0x76, 0xFF, 0xFF, 0x96, 0xFF, 0xFF, 0x81, 0x02}},
      {"reports adding up past 64 KiB", {0x76, 0x00, 0x80, 0x95, 0x08, 0x81, 0x02, 0x81, 0x02, 0x81, 0x02}},
      {"report size beyond 16 bits", {0x77, 0x00, 0x00, 0x01, 0x00, 0x95, 0x01, 0x81, 0x02}},
      {"long item cut short", {0xFE, 0x05, 0x00, 0x01}},
      {"reserved item type", {0x0C}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(parse_hid_descriptor(row.bytes));
  }
  EXPECT_FALSE(parse_hid_descriptor(std::vector<uint8_t>(kMaxHidDescriptorBytes + 1, 0x00)));
}

TEST(HidReportBlock, SizeTimesCountCannotWrapTheCheck) {
  // 65536 x 65537 wraps to 65536 in 32 bits, which would pass beside a 32-byte header.
  std::vector<uint8_t> data(32 + 65536, 0);
  EXPECT_FALSE(last_hid_report(data, 32, 65536, 65537));
  // This size is 2 to the power of 32, which would become 0 if cut to 32 bits.
  EXPECT_FALSE(last_hid_report(data, 32, 0x100000000ULL, 1));
  EXPECT_FALSE(last_hid_report(data, 32, 0, 1));
  // The header alone is longer than the 65568 bytes of data, so subtracting it from the length
  // first would wrap.
  EXPECT_FALSE(last_hid_report(data, 70000, 1, 1));
  std::vector<uint8_t> three(32 + 3 * 10, 0);
  // The third report starts 20 bytes after the header; the mark shows that the last one is
  // returned, not the first.
  three[32 + 20] = 7;
  const auto last = last_hid_report(three, 32, 10, 3);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->size(), 10u);
  EXPECT_EQ((*last)[0], 7);
}

TEST(VendorReports, SwitchAndPlayStationFormats) {
  std::vector<uint8_t> sw(49, 0);
  sw[0] = 0x30;
  sw[3] = 0x08;
  // Two 12-bit values share three bytes: x is byte 6 plus the low half of byte 7 times 256, 8 *
  // 256 = 2048, and y is the high half of byte 7 plus byte 8 times 16, 128 * 16 = 2048.
  sw[6] = 0x00, sw[7] = 0x08, sw[8] = 0x80;  // left stick 2048, 2048
  // Here x is 0xAA + 0x0D * 256 = 3498, which is 1450 above the centre and reads as fully right.
  sw[9] = 0xAA, sw[10] = 0x0D, sw[11] = 0x80;  // right x 3498
  const auto s = parse_vendor_report(0x057E, sw);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->buttons, pad_buttons()[kEast].mask);
  EXPECT_FLOAT_EQ(s->lx, 0);
  EXPECT_FLOAT_EQ(s->ly, 0);
  EXPECT_FLOAT_EQ(s->rx, 1.0f);

  std::vector<uint8_t> ds4(78, 0);
  ds4[0] = 0x11;
  EXPECT_FALSE(parse_vendor_report(0x054C, ds4)) << "without bit 7 of byte 1: generic";
  ds4[1] = 0x80;
  // The low half of this byte is the hat, where 8 means centred, and the high half holds the face
  // buttons.
  ds4[7] = 0x08 | 0x20;  // hat centred, South
  EXPECT_EQ(parse_vendor_report(0x054C, ds4)->buttons, pad_buttons()[kSouth].mask);

  std::vector<uint8_t> ds(78, 0);
  ds[0] = 0x31;
  ds[2] = ds[3] = ds[4] = ds[5] = 128;
  // The left trigger: 128 / 255 = 0.502.
  ds[6] = 128;
  ds[9] = 0x02;  // hat right
  const auto p = parse_vendor_report(0x054C, ds);
  ASSERT_TRUE(p);
  EXPECT_FLOAT_EQ(p->lt, 0.502f);
  EXPECT_EQ(p->buttons, pad_buttons()[kDPadRight].mask);
  EXPECT_FALSE(parse_vendor_report(0x054C, std::vector<uint8_t>(11, 0x31))) << "shorter than 12 bytes";
  // The same bytes under another vendor id are not decoded, because the vendor decides the format.
  EXPECT_FALSE(parse_vendor_report(0x1234, ds));
}

TEST(HidValues, NormalisingAndHats) {
  EXPECT_FLOAT_EQ(normalize_hid_axis(255, 0, 255, false), 1);
  EXPECT_FLOAT_EQ(normalize_hid_axis(0, 0, 255, true), 1);
  EXPECT_FLOAT_EQ(normalize_hid_axis(-32767, -32767, 32767, false), -1);
  // An empty range, with minimum equal to maximum, gives 0 instead of a division by zero.
  EXPECT_EQ(normalize_hid_axis(5, 3, 3, false), 0);
  EXPECT_FLOAT_EQ(normalize_hid_trigger(128, 0, 255), 0.502f);
  // The directions are up, down, left, right. With range 0 to 3 a step is a quarter turn, so 1 is
  // right; with 0 to 7 it is an eighth, so 5 is down and left. Values outside the range, and
  // ranges of another length such as 0 to 5, give no direction.
  EXPECT_EQ(decode_hat(1, 0, 3), (HatDirections{false, false, false, true}));
  EXPECT_EQ(decode_hat(5, 0, 7), (HatDirections{false, true, true, false}));
  EXPECT_EQ(decode_hat(8, 0, 7), HatDirections{});
  EXPECT_EQ(decode_hat(2, 0, 5), HatDirections{});
}

// A device list held in memory. Handles come out in sorted order because the list is a map, and
// opening an unknown handle fails without being noted in opened. wait() has nothing to give, since
// the tests call handle() themselves.
class FakeRawHid final : public RawHidSource {
 public:
  bool start() override { return true; }
  std::vector<RawHidHandle> enumerate() override {
    std::vector<RawHidHandle> out;
    for (const auto& [handle, info] : devices) out.push_back(handle);
    return out;
  }
  std::optional<RawHidInfo> open(const RawHidHandle& handle) override {
    auto it = devices.find(handle);
    if (it == devices.end()) return std::nullopt;
    opened.push_back(handle);
    return it->second;
  }
  void close(const RawHidHandle& handle) override { closed.push_back(handle); }
  std::optional<RawHidHappening> wait(std::optional<milliseconds>) override { return std::nullopt; }
  void interrupt() override {}

  std::map<RawHidHandle, RawHidInfo> devices;
  std::vector<RawHidHandle> opened, closed;
};

// The path keeps company with the objects it is built from, so it must stay declared after them:
// members are built in this order and destroyed in reverse.
struct Path {
  GamepadHookState state;
  testing::RecordingPublisher publisher;
  FakeRawHid source;
  FakeClock clock;
  RawHidPath path{state, publisher, source, clock};

  Path() {
    state.enabled.store(true);
    source.devices["/dev/hidraw0"] = {"Generic USB Joystick", 0x1A2B, 0x000C, fx::gamepad()};
    source.devices["/dev/hidraw1"] = {"Keyboard", 0x046D, 0xC31C, fx::keyboard()};
  }
  void report(const RawHidHandle& handle, std::vector<uint8_t> bytes) {
    // 20 ms is more than the 14 ms pacing of axis events, so a report's axis change is not held
    // back for coming too soon.
    clock.advance(milliseconds(20));
    // The size must be read before the bytes are moved into the happening.
    const uint64_t size = bytes.size();
    path.handle({RawHidHappening::Kind::kReport, handle, std::move(bytes), size, 1});
  }
  void plug(const RawHidHandle& handle, RawHidInfo info) {
    // The device is listed before the arrival is handled, so that the path can open it.
    source.devices[handle] = std::move(info);
    path.handle({RawHidHappening::Kind::kArrival, handle, {}, 0, 0});
  }
  void unplug(const RawHidHandle& handle) {
    source.devices.erase(handle);
    path.handle({RawHidHappening::Kind::kRemoval, handle, {}, 0, 0});
  }
};

using Texts = std::vector<std::string>;
const char* kPet = "pet global-gamepad-event ";

// The keyboard is opened to be examined, found not to be a pad and closed again. The announced
// name is made from the vendor and product ids, not from the device's own name.
TEST(RawHidPath, EnumerationNamesPadsAndClosesTheRest) {
  Path p;
  p.path.enumerate();
  EXPECT_EQ(p.path.device_count(), 1u);
  EXPECT_EQ(p.source.closed, (std::vector<RawHidHandle>{"/dev/hidraw1"}));
  EXPECT_EQ(p.state.generation.load(), 1u);
  EXPECT_EQ(p.publisher.take(), (Texts{std::string(kPet) +
                                       R"j({"kind":"connected","layout":"xbox","name":"HID Gamepad (1A2B:000C)","connectedCount":1})j"}));
}

TEST(RawHidPath, GenericReportsButtonsHatTriggerAndPrivacy) {
  Path p;
  p.path.enumerate();
  p.publisher.take();
  // 128 of 0 to 255 normalises to about 0.004, which the dead zone turns into 0, so the left stick
  // stays quiet.
  p.report("/dev/hidraw0", fx::gamepad_report(0x0001, 128, 128, 255, 0, 8));  // South; Z full = LT on xbox; hat null
  EXPECT_EQ(p.publisher.take(), (Texts{std::string(kPet) + R"({"kind":"button_down","button":"South","side":"R","layout":"xbox"})",
                                       std::string(kPet) + R"({"kind":"button_down","button":"LT","side":"L","layout":"xbox"})",
                                       std::string(kPet) + R"({"kind":"axis","lx":0.0,"ly":0.0,"rx":0.0,"ry":0.0,"lt":1.0,"rt":0.0,"layout":"xbox"})"}));
  EXPECT_NE(p.state.raw_input_stamp.load(), 0u);

  p.state.privacy.store(true);
  // South and LT are still held and the axes have not moved, so only the two hat directions send
  // events. Privacy removes their names but keeps the side.
  p.report("/dev/hidraw0", fx::gamepad_report(0x0001, 128, 128, 255, 0, 3));  // hat down-right
  EXPECT_EQ(p.publisher.take(), (Texts{std::string(kPet) + R"({"kind":"button_down","side":"L","layout":"xbox"})",
                                       std::string(kPet) + R"({"kind":"button_down","side":"L","layout":"xbox"})"}));
  p.state.privacy.store(false);
  // 15 is outside the hat's range and counts as centred. The ups have names again with privacy
  // off, which shows the directions were tracked while it was on. Z is still full, so LT gets no
  // up.
  p.report("/dev/hidraw0", fx::gamepad_report(0x0000, 128, 128, 255, 0, 15));  // null hat: all directions up
  EXPECT_EQ(p.publisher.take(), (Texts{std::string(kPet) + R"({"kind":"button_up","button":"South","side":"R","layout":"xbox"})",
                                       std::string(kPet) + R"({"kind":"button_up","button":"DPadDown","side":"L","layout":"xbox"})",
                                       std::string(kPet) + R"({"kind":"button_up","button":"DPadRight","side":"L","layout":"xbox"})"}));
}

TEST(RawHidPath, FamilyDecidesTheZAxisAndFourWayHats) {
  Path p;
  p.source.devices.clear();
  // This descriptor's hat runs from 0 to 3, so the value 1 sent below means right, not up and
  // right.
  p.source.devices["/dev/hidraw5"] = {"Wireless Controller", 0x054C, 0x0CE6, fx::gamepad(3)};
  p.path.enumerate();
  p.publisher.take();
  // On a playstation pad Z is the right stick's x axis, not LT. The 128 on the other axis is
  // slightly off centre and appears as -0.004, because the dead zone looks at the whole stick and
  // x is at full.
  p.report("/dev/hidraw5", fx::gamepad_report(0, 128, 128, 255, 128, 1));
  EXPECT_EQ(p.publisher.take(), (Texts{std::string(kPet) + R"({"kind":"button_down","button":"DPadRight","side":"L","layout":"playstation"})",
                                       std::string(kPet) + R"({"kind":"axis","lx":0.0,"ly":0.0,"rx":1.0,"ry":-0.004,"lt":0.0,"rt":0.0,"layout":"playstation"})"}));
}

TEST(RawHidPath, VendorReportsSendHeldButtonsAndHandOverToTheGenericDecoder) {
  Path p;
  p.source.devices.clear();
  p.source.devices["/dev/hidraw2"] = {"DualSense Wireless Controller", 0x054C, 0x0CE6, fx::gamepad()};
  p.path.enumerate();
  EXPECT_EQ(p.publisher.take(), (Texts{std::string(kPet) +
                                       R"j({"kind":"connected","layout":"playstation","name":"PlayStation Controller (HID)","connectedCount":1})j"}));
  std::vector<uint8_t> ds(78, 128);
  ds[0] = 0x31;
  // The trigger at 128 is 0.502, past the 0.35 press point, so LT goes down with South. Both are
  // sent from the very first report, with no baseline to hide them.
  ds[6] = 128, ds[7] = 0;
  ds[9] = 0x08 | 0x20;  // South held at the first report
  ds[10] = ds[11] = 0;
  p.report("/dev/hidraw2", ds);
  const Texts first = p.publisher.take();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], std::string(kPet) + R"({"kind":"button_down","button":"LT","side":"L","layout":"playstation"})");
  EXPECT_EQ(first[1], std::string(kPet) + R"({"kind":"button_down","button":"South","side":"R","layout":"playstation"})");
  // A generic report now: the vendor decoder's held state is released first.
  p.report("/dev/hidraw2", fx::gamepad_report(0, 128, 128, 0, 128, 8));
  const Texts handed = p.publisher.take();
  // Two ups and the zeroed axes are the least to expect; the generic report may add events of its
  // own.
  ASSERT_GE(handed.size(), 3u);
  EXPECT_EQ(handed[0], std::string(kPet) + R"({"kind":"button_up","button":"South","side":"R","layout":"playstation"})");
  EXPECT_EQ(handed[1], std::string(kPet) + R"({"kind":"button_up","button":"LT","side":"L","layout":"playstation"})");
}

TEST(RawHidPath, XInputPadsYieldToTheLibraryPath) {
  Path p;
  p.source.devices.clear();
  p.state.set_library_summary({"xbox", "Xbox Controller", 1});
  p.plug("/dev/hidraw3", {"Xbox Wireless Controller", 0x045E, 0x0B13, fx::gamepad()});
  EXPECT_TRUE(p.publisher.take().empty()) << "no connected while the library holds pads";
  // The library already counts this pad, so the raw path must not make it two.
  EXPECT_EQ(p.state.status().count, 1u);
  p.report("/dev/hidraw3", fx::gamepad_report(1, 128, 128, 0, 128, 8));
  EXPECT_TRUE(p.publisher.take().empty());
  EXPECT_EQ(p.state.raw_input_stamp.load(), 0u) << "muted reports refresh no stamp";
  p.state.set_library_summary({});
  // The same report now sends South, so the muted one did not record the button as held.
  p.report("/dev/hidraw3", fx::gamepad_report(1, 128, 128, 0, 128, 8));
  EXPECT_EQ(p.publisher.take().front(), std::string(kPet) + R"({"kind":"button_down","button":"South","side":"R","layout":"xbox"})");
}

TEST(RawHidPath, PlugAndUnplugWhileDisabledAndFirstSight) {
  Path p;
  p.source.devices.clear();
  p.state.enabled.store(false);
  // While disabled an arrival still raises the generation, but the device is not registered.
  p.plug("/dev/hidraw4", {"Pad", 0x1A2B, 0x000C, fx::joystick_without_ids()});
  EXPECT_EQ(p.state.generation.load(), 1u);
  EXPECT_EQ(p.path.device_count(), 0u);
  p.state.enabled.store(true);
  // Reports of this joystick carry no id byte; the path puts a 0 in front.
  p.report("/dev/hidraw4", {0x02, 0x00, 0x00, 0xFF, 0x7F});
  const Texts events = p.publisher.take();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], std::string(kPet) + R"j({"kind":"connected","layout":"xbox","name":"HID Gamepad (1A2B:000C)","connectedCount":1})j");
  EXPECT_EQ(events[1], std::string(kPet) + R"({"kind":"button_down","button":"East","side":"R","layout":"xbox"})");
  EXPECT_EQ(events[2], std::string(kPet) + R"({"kind":"axis","lx":0.0,"ly":-1.0,"rx":0.0,"ry":0.0,"lt":0.0,"rt":0.0,"layout":"xbox"})");

  p.state.enabled.store(false);
  // The count must fall even though a disabled hook publishes nothing.
  p.unplug("/dev/hidraw4");
  EXPECT_TRUE(p.publisher.take().empty());
  EXPECT_EQ(p.state.status().count, 0u);

  p.state.enabled.store(true);
  p.plug("/dev/hidraw1", {"Keyboard", 0x046D, 0xC31C, fx::keyboard()});
  p.report("/dev/hidraw1", {0x00, 0x04});
  EXPECT_TRUE(p.publisher.take().empty());
  // The two opens are the joystick's at its first report and the keyboard's at its arrival. The
  // keyboard's report adds none.
  EXPECT_EQ(p.source.opened.size(), 2u) << "an ignored device is not examined again";
}

TEST(RawHidPath, RemovalAnnouncesOnlyWhenTheCountFallsForTheUser) {
  Path p;
  p.source.devices["/dev/hidraw6"] = {"Pro Controller", 0x057E, 0x2009, fx::gamepad()};
  p.path.enumerate();
  p.publisher.take();
  p.state.set_library_summary({"xbox", "Xbox Controller", 1});
  p.unplug("/dev/hidraw6");
  EXPECT_TRUE(p.publisher.take().empty()) << "another raw pad remains and the library holds pads";
  p.state.set_library_summary({});
  // Now the last raw pad goes and the library holds none, so the user's count really reaches 0 and
  // disconnected is sent.
  p.unplug("/dev/hidraw0");
  EXPECT_EQ(p.publisher.take(), (Texts{std::string(kPet) + R"({"kind":"disconnected","layout":"xbox","connectedCount":0})"}));
}

}  // namespace
}  // namespace pawvella
