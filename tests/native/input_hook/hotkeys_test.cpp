#include "input_hook/hotkeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "input_hook/hotkey_matcher.h"
#include "input_hook/key_names.h"

namespace pawvella {
namespace {

nlohmann::json hotkey_cases() {
  const char* root = std::getenv("PAWVELLA_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(root ? root : ".") / "tests/fixtures/hotkeys/hotkey_cases.json");
  return nlohmann::json::parse(in);
}

ModifierKeys held_keys(const nlohmann::json& held) {
  ModifierTracker tracker;
  for (const auto& name : held) tracker.note(*key_code_to_evdev(name.get<std::string>()), true);
  return tracker.keys();
}

// The same table drives the page's hotkeyUtils tests.
TEST(HotkeyCombo, SharedGrammarTable) {
  const nlohmann::json cases = hotkey_cases();
  ASSERT_GE(cases["combos"].size(), 20u);
  for (const auto& row : cases["combos"]) {
    SCOPED_TRACE(row["text"].get<std::string>());
    std::optional<HotkeyParts> expected;
    if (const auto& p = row["parts"]; !p.is_null())
      expected = HotkeyParts{p["trigger"], p["mod"], p["ctrl"], p["alt"], p["shift"]};
    EXPECT_EQ(parse_hotkey_combo(row["text"].get<std::string>()), expected);
  }
}

TEST(HotkeyMatch, SharedMatchTable) {
  for (const auto& row : hotkey_cases()["matches"]) {
    SCOPED_TRACE(row["name"].get<std::string>());
    InputHookState state;
    std::map<std::string, std::string> map;
    if (row.contains("hotkeys")) map = row["hotkeys"].get<std::map<std::string, std::string>>();
    set_global_hotkeys(state, row.value("enabled", true), map);
    const auto action = match_hotkey(state, row["code"].get<std::string>(), hotkey_modifiers(held_keys(row["held"])));
    if (row["native"].is_null())
      EXPECT_EQ(action, std::nullopt);
    else
      EXPECT_EQ(action, row["native"].get<std::string>());
  }
}

TEST(HotkeyMatch, BusyLockIsNoMatch) {
  InputHookState state;
  set_global_hotkeys(state, true, {});
  std::lock_guard held(state.hotkey_mutex);
  EXPECT_EQ(match_hotkey(state, "KeyS", {true, false, true, false}), std::nullopt);
}

TEST(HotkeyMatch, ModifierStateFollowsTheStreamOrder) {
  // A fast chord: by the time the S press is read, the server has released every key already.
  ModifierTracker tracker;
  tracker.note(29, true);   // ControlLeft
  tracker.note(56, true);   // AltLeft
  EXPECT_EQ(hotkey_modifiers(tracker.keys()), (HotkeyModifiers{true, false, true, false}));
  tracker.note(56, false);
  tracker.note(42, true);   // ShiftLeft
  EXPECT_EQ(hotkey_modifiers(tracker.keys()), (HotkeyModifiers{true, false, false, true}));
  tracker.note(29, false);
  tracker.note(42, false);
  EXPECT_EQ(hotkey_modifiers(tracker.keys()), HotkeyModifiers{});
}

TEST(HotkeyCombo, DefaultTableHasThirteenBindingsInOrder) {
  const auto bindings = default_hotkey_bindings();
  const char* expected[][2] = {{"toggleSettings", "KeyS"}, {"alwaysOnTop", "KeyT"},    {"lockClickThrough", "KeyL"},
                               {"privacyMode", "KeyP"},    {"showKeyChips", "KeyK"},   {"muteSound", "KeyM"},
                               {"doNotDisturb", "KeyD"},   {"toggleFishing", "KeyF"},  {"toggleRestaurant", "KeyR"},
                               {"toggleRhythm", "KeyB"},   {"toggleNotes", "KeyN"},    {"toggleRecap", "KeyJ"},
                               {"toggleFileShelf", "KeyG"}};
  ASSERT_EQ(bindings.size(), std::size(expected));
  for (size_t i = 0; i < bindings.size(); ++i) {
    SCOPED_TRACE(expected[i][0]);
    EXPECT_EQ(bindings[i], (HotkeyBinding{expected[i][0], HotkeyParts{expected[i][1], true, false, true, false}}));
  }
}

}  // namespace
}  // namespace pawvella
