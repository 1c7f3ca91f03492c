// The menu snapshot record: both JSON forms, defaults, failures and the written field order.
#include "commands/menu_state_snapshot.h"

#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "dispatch_harness.h"

namespace pawvella {
namespace {

using namespace testing_support;

MenuStateSnapshot read_ok(std::string_view text) {
  auto read = read_menu_state_snapshot_text(text);
  if (auto* failure = std::get_if<ArgFailure>(&read)) ADD_FAILURE() << text << ": " << failure->detail;
  return std::get_if<MenuStateSnapshot>(&read) ? std::get<MenuStateSnapshot>(read) : MenuStateSnapshot{};
}

std::string read_failure(std::string_view text) {
  auto read = read_menu_state_snapshot_text(text);
  if (auto* failure = std::get_if<ArgFailure>(&read)) return failure->detail;
  return "read without failure";
}

TEST(MenuStateSnapshot, FillsWhatThePageLeavesOut) {
  MenuStateSnapshot skin_only;
  skin_only.skin = "mint";
  MenuStateSnapshot pair;
  pair.skin = "mint";
  pair.pet_scale = 1.5;
  MenuStateSnapshot whole_scale;
  whole_scale.pet_scale = 2.0;
  MenuStateSnapshot large;
  large.stars = 18446744073709551615ULL;
  large.focus_remaining_sec = 4294967295U;
  MenuStateSnapshot last;
  last.file_recycle_enabled = false;

  struct Row {
    const char* name;
    const char* text;
    MenuStateSnapshot expected;
  };
  const Row rows[] = {
      {"empty object", "{}", MenuStateSnapshot{}},
      {"empty array", "[]", MenuStateSnapshot{}},
      {"only the skin", R"({"skin":"mint"})", skin_only},
      {"unknown keys skipped", R"({"fileShelfHotkey":"Mod+KeyF","skin":"mint","later":[1,{"a":null}]})", skin_only},
      {"two elements", R"(["mint",1.5])", pair},
      {"whole number scale", R"({"petScale":2})", whole_scale},
      {"largest whole numbers", R"({"stars":18446744073709551615,"focusRemainingSec":4294967295})", large},
      {"all 26 in order", R"(["liquid_black",1,"idle","idle",false,0,25,true,true,true,0,"auto",false,false,false,
                              "auto",false,"off",false,false,"",false,0,0,true,false])",
       last},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_ok(row.text), row.expected);
  }
  const MenuStateSnapshot defaults;
  EXPECT_EQ(defaults.pomo_focus_min, 25u);
  EXPECT_TRUE(defaults.key_sound_enabled && defaults.mouse_sound_enabled && defaults.pomo_sound_enabled);
  EXPECT_TRUE(defaults.file_shelf_enabled && defaults.file_recycle_enabled);
  EXPECT_EQ(defaults.mode, "idle");
  EXPECT_EQ(defaults.pomo_phase, "idle");
  EXPECT_EQ(defaults.snow_mode, "off");
}

TEST(MenuStateSnapshot, RefusesValuesOfAnotherKind) {
  struct Row {
    const char* name;
    const char* text;
    std::string detail;
  };
  const Row rows[] = {
      {"negative stars", R"({"stars":-1})", "invalid value: integer `-1`, expected u64"},
      {"fractional stars", R"({"stars":2.5})", "invalid type: floating point `2.5`, expected u64"},
      {"whole fraction for u32", R"({"pomoFocusMin":25.0})", "invalid type: floating point `25.0`, expected u32"},
      {"exponent for u32", R"({"pomoFocusMin":2.5e1})", "invalid type: floating point `25.0`, expected u32"},
      {"u32 above range", R"({"fileShelfCount":4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {"null boolean", R"({"pomoPaused":null})", "invalid type: null, expected a boolean"},
      {"number for text", R"({"skin":5})", "invalid type: integer `5`, expected a string"},
      {"text for scale", R"({"petScale":"big"})", "invalid type: string \"big\", expected f64"},
      {"repeated key", R"({"mode":"idle","skin":"mint","mode":"sleep"})", "duplicate field `mode`"},
      {"array element of another kind", R"(["mint","big"])", "invalid type: string \"big\", expected f64"},
      {"27 elements", R"(["liquid_black",1,"idle","idle",false,0,25,true,true,true,0,"auto",false,false,false,
                          "auto",false,"off",false,false,"",false,0,0,true,true,true])",
       "invalid length 27, expected fewer elements in array"},
      {"a string", R"("liquid_black")", "invalid type: string \"liquid_black\", expected struct MenuStateSnapshot"},
      {"null", "null", "invalid type: null, expected struct MenuStateSnapshot"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_failure(row.text), row.detail);
  }
  // A repeated key the record does not know is skipped like any other unknown key.
  EXPECT_EQ(read_ok(R"({"fileShelfHotkey":1,"fileShelfHotkey":2})"), MenuStateSnapshot{});
}

TEST(MenuStateSnapshot, WritesTheFieldsInOrderAndReadsBack) {
  const std::string written = write_menu_state_snapshot(MenuStateSnapshot{}).dump();
  EXPECT_EQ(written,
            R"({"skin":"liquid_black","petScale":1.0,"mode":"idle","pomoPhase":"idle","pomoPaused":false,)"
            R"("focusRemainingSec":0,"pomoFocusMin":25,"keySoundEnabled":true,"mouseSoundEnabled":true,)"
            R"("pomoSoundEnabled":true,"stars":0,"gamepadMode":"auto","gamepadActive":false,"gamepadConnected":false,)"
            R"("showcaseMode":false,"tabletMode":"auto","tabletActive":false,"snowMode":"off","snowActive":false,)"
            R"("cursorSkinEnabled":false,"cursorSkinLabel":"","fishingIdleMode":false,"todayKeystrokes":0,)"
            R"("fileShelfCount":0,"fileShelfEnabled":true,"fileRecycleEnabled":true})");
  MenuStateSnapshot changed;
  changed.skin = "雪";
  changed.pet_scale = 0.35;
  changed.today_keystrokes = 9007199254740993ULL;  // beyond a double's exact range
  changed.cursor_skin_label = "喵";
  EXPECT_EQ(read_ok(write_menu_state_snapshot(changed).dump()), changed);
}

TEST(MenuStateSnapshot, ArrivesThroughTheDispatcherInBothForms) {
  AppHandle app = make_app(true);
  auto registry = std::make_shared<CommandRegistry>();
  registry->bind<TrayMenuState>("sync_menu_state", [](const CommandInput& in, TrayMenuState&) {
    return CommandOutcome::ok(in.record<MenuStateSnapshot>("snapshot").skin);
  });
  const InvokeHandler dispatch = make_invoke_handler(app, registry);
  EXPECT_EQ(call(dispatch, "sync_menu_state", R"({"snapshot":{"skin":"mint"}})").payload, "\"mint\"");
  EXPECT_EQ(call(dispatch, "sync_menu_state", R"({"snapshot":["mint"]})").payload, "\"mint\"");
  EXPECT_EQ(call(dispatch, "sync_menu_state", R"({"snapshot":{"mode":"a","mode":"b"}})").payload,
            "invalid args `snapshot` for command `sync_menu_state`: duplicate field `mode`");
  // Arguments after the record make the arguments object grow (and move its members): the repeat is
  // still seen, and one inside a repeated, dropped value is not.
  EXPECT_EQ(call(dispatch, "sync_menu_state", R"({"snapshot":{"mode":"a","mode":"b"},"a":1,"b":2,"c":3,"d":4,"e":5})").payload,
            "invalid args `snapshot` for command `sync_menu_state`: duplicate field `mode`");
  EXPECT_EQ(call(dispatch, "sync_menu_state", R"({"pad":[{"x":1}],"snapshot":{"skin":"mint"},"snapshot":{"mode":"a","mode":"b"},"z":1})").payload,
            "\"mint\"");
  EXPECT_EQ(call(dispatch, "show_pet_context_menu", R"({"snapshot":{"stars":-1}})").payload,
            "invalid args `snapshot` for command `show_pet_context_menu`: invalid value: integer `-1`, expected u64");
}

}  // namespace
}  // namespace pawvella
