// Pad vocabulary and input shaping: families, button numbers, dead zones, hysteresis, the axis rule
// and the diff engine's event sequences.
#include "gamepad_hook/pad_shaping.h"

#include <gtest/gtest.h>

namespace pawvella {
namespace {

using std::chrono::milliseconds;

// These tests check pad shaping with plain numbers and made-up times, so no device or real clock
// is involved. The first ones call the naming and shaping functions directly and compare results.
// The later ones pass snapshots through diff_pad_snapshot, which compares each with a PadEmitState
// kept from call to call, so the order of calls and their times within a test matter. Events are
// compared as JSON text where sequence and content count, and by number where only sending or
// silence does.
PadTime at(int ms) { return PadTime{} + milliseconds(ms); }

// Comparing dumped text also pins the key order, the rounding and which keys are left out.
std::vector<std::string> texts(const std::vector<GamepadEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.to_json().dump());
  return out;
}

TEST(PadVocabulary, FamiliesAndNumberedButtons) {
  // A vendor id settles the family even beside an unhelpful name. Without an id the name is
  // searched, and a name that matches nothing ends as xbox.
  EXPECT_EQ(classify_pad_family(0x054C, "Generic"), "playstation");
  EXPECT_EQ(classify_pad_family(0x057E, ""), "switch");
  EXPECT_EQ(classify_pad_family(std::nullopt, "Wireless Controller DualSense"), "playstation");
  EXPECT_EQ(classify_pad_family(std::nullopt, "Nintendo Switch Pro Controller"), "switch");
  EXPECT_EQ(classify_pad_family(std::nullopt, "Joy-Con (L)"), "switch");
  EXPECT_EQ(classify_pad_family(std::nullopt, "Generic Gamepad"), "xbox");
  // The capitals keep this from matching the playstation layout, so it falls back to xbox.
  EXPECT_EQ(normalize_layout("PlayStation"), "xbox");
  struct Row {
    uint16_t number;
    const char* family;
    const char* name;
  };
  // The same number means different buttons by family: 1 is West on playstation but South on
  // switch, and 7 is LT on playstation but Select on xbox.
  const Row rows[] = {{1, "playstation", "West"}, {2, "playstation", "South"}, {7, "playstation", "LT"},
                      {13, "playstation", "Start"}, {15, "playstation", "North"}, {1, "switch", "South"},
                      {9, "switch", "Select"}, {7, "xbox", "Select"}, {11, "xbox", "LT"}, {13, "xbox", "East"},
                      {14, "xbox", "West"}, {23, "xbox", "DPadDown"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.family << " " << row.number);
    EXPECT_EQ(gamepad_button_name(row.number, row.family)->name, row.name);
  }
  // Button numbers start at 1, so 0 has no name.
  EXPECT_FALSE(gamepad_button_name(0, "xbox"));
}

TEST(PadShaping, DeadZonesAndRounding) {
  EXPECT_EQ(shape_pad_axes(0.13f, 0, 0.09f, 0.09f, 0, 0), (PadAxes{0, 0, 0, 0, 0, 0}));
  // The left dead zone is 0.13 and the rest is stretched back to the full range: (0.565 - 0.13) /
  // 0.87 = 0.5. A value of -3 is held to -1.
  EXPECT_EQ(shape_pad_axes(0.565f, 0, 0, -3, 0, 0), (PadAxes{0.5f, 0, 0, -1, 0, 0}));
  // A stick is limited by its length, not axis by axis: (1, 1) is 1.414 long, so each part becomes
  // 0.707. NAN counts as centred.
  const PadAxes diagonal = shape_pad_axes(1, 1, NAN, 0, 0, 0);
  EXPECT_FLOAT_EQ(diagonal[0], 0.707f);
  EXPECT_EQ(diagonal[2], 0);
  EXPECT_EQ(shape_trigger(0.039f), 0);
  // Triggers are rounded to three decimals without stretching. A finite 7 is held to 1, while
  // infinity gives 0.
  EXPECT_FLOAT_EQ(shape_trigger(0.5004f), 0.5f);
  EXPECT_EQ(shape_trigger(INFINITY), 0);
  EXPECT_EQ(shape_trigger(7), 1);
}

TEST(PadShaping, TriggerHysteresis) {
  float stored = 0;
  bool pressed = false;
  // The rows share stored and pressed, so their order matters. 0.35 presses and 0.2 releases; 0.21
  // lies between and keeps the trigger down, and 0.3 after the release does not press it again.
  const std::pair<float, TriggerEdge> steps[] = {{0.34f, TriggerEdge::kNone}, {0.35f, TriggerEdge::kDown},
                                                 {0.9f, TriggerEdge::kNone},  {0.21f, TriggerEdge::kNone},
                                                 {0.2f, TriggerEdge::kUp},    {0.3f, TriggerEdge::kNone}};
  for (const auto& [value, edge] : steps) EXPECT_EQ(update_analog_trigger(value, stored, pressed), edge) << value;
}

PadSnapshot stick(float lx, uint16_t buttons = 0) {
  PadSnapshot s;
  s.lx = lx;
  s.buttons = buttons;
  return s;
}

TEST(PadDiff, AxisRuleThresholdPacingAndReturnToCentre) {
  PadEmitState state;
  diff_pad_snapshot(state, stick(0.5f), false, true, true, at(0));  // baseline
  // After the dead zone 0.5 is 0.425, 0.52 is 0.448 and 0.545 is 0.477. The 0.023 step stays
  // unsent although 20 ms have passed, and 0.052 from the baseline is enough.
  EXPECT_TRUE(diff_pad_snapshot(state, stick(0.52f), false, true, true, at(20)).empty()) << "0.02 is too little";
  EXPECT_EQ(texts(diff_pad_snapshot(state, stick(0.545f), false, true, true, at(40))),
            (std::vector<std::string>{R"({"kind":"axis","lx":0.477,"ly":0.0,"rx":0.0,"ry":0.0,"lt":0.0,"rt":0.0,"layout":"xbox"})"}));
  EXPECT_TRUE(diff_pad_snapshot(state, stick(0.9f), false, true, true, at(45)).empty()) << "within 14 ms";
  // The same 0.9 was held back at 45 ms, yet it goes out at 54, 14 ms after the event at 40. A
  // paced change is delayed, not lost.
  EXPECT_EQ(diff_pad_snapshot(state, stick(0.9f), false, true, true, at(54)).size(), 1u) << "at the next report after 14 ms";
  EXPECT_EQ(diff_pad_snapshot(state, stick(0.0f), false, true, true, at(55)).size(), 1u) << "back to centre at once";
  EXPECT_FALSE(state.axes_active);
}

TEST(PadDiff, BaselineHidesHeldButtonsAndReleaseSendsUpsThenZeros) {
  PadEmitState state;
  const uint16_t south = pad_buttons()[kSouth].mask;
  // South is already down in the first snapshot, so it becomes part of the baseline without an
  // event.
  EXPECT_TRUE(diff_pad_snapshot(state, stick(0, south), false, true, true, at(0)).empty());
  EXPECT_TRUE(diff_pad_snapshot(state, stick(0), false, true, true, at(10)).empty()) << "never held: no button_up";

  PadSnapshot analog = stick(0.8f, south);
  analog.analog_triggers = true;
  analog.lt = 0.6f;
  EXPECT_EQ(texts(diff_pad_snapshot(state, analog, false, true, true, at(30))),
            (std::vector<std::string>{R"({"kind":"button_down","button":"LT","side":"L","layout":"xbox"})",
                                      R"({"kind":"button_down","button":"South","side":"R","layout":"xbox"})",
                                      R"({"kind":"axis","lx":0.77,"ly":0.0,"rx":0.0,"ry":0.0,"lt":0.6,"rt":0.0,"layout":"xbox"})"}));
  // Ups come in the reverse order of the downs, then the zeroed axes. With true as the last
  // argument they carry the side but no button name.
  EXPECT_EQ(texts(release_pad_state(state, "xbox", true)),
            (std::vector<std::string>{R"({"kind":"button_up","side":"R","layout":"xbox"})",
                                      R"({"kind":"button_up","side":"L","layout":"xbox"})",
                                      R"({"kind":"axis","lx":0.0,"ly":0.0,"rx":0.0,"ry":0.0,"lt":0.0,"rt":0.0,"layout":"xbox"})"}));
  EXPECT_FALSE(state.has_baseline);
}

TEST(PadDiff, DigitalTriggersAndWithoutBaseline) {
  PadEmitState state;
  const uint16_t rt = pad_buttons()[kRT].mask;
  // The fifth argument is false here, so a button held in the first snapshot is sent instead of
  // hidden. Without analog triggers the RT bit also sets the rt axis to 1.0.
  const auto first = texts(diff_pad_snapshot(state, stick(0, rt), false, true, false, at(0)));
  EXPECT_EQ(first, (std::vector<std::string>{R"({"kind":"button_down","button":"RT","side":"R","layout":"xbox"})",
                                             R"({"kind":"axis","lx":0.0,"ly":0.0,"rx":0.0,"ry":0.0,"lt":0.0,"rt":1.0,"layout":"xbox"})"}));
  EXPECT_TRUE(pad_snapshot_changed(state, stick(0)));
  // 0.01 falls inside the dead zone, so it does not count as a change.
  EXPECT_FALSE(pad_snapshot_changed(state, stick(0.01f, rt)));
  const auto up = texts(diff_pad_snapshot(state, stick(0), false, true, false, at(30)));
  EXPECT_EQ(up.front(), R"({"kind":"button_up","button":"RT","side":"R","layout":"xbox"})");
  EXPECT_EQ(diff_pad_snapshot(state, stick(0.7f), false, false, false, at(40)).size(), 0u) << "emit off: a release of nothing";
}

}  // namespace
}  // namespace pawvella
